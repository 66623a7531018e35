#include "private_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstdlib>

#include "platform/runtime_error.h"
#include "server_errors.h"
#include "stale_pipes.h"

namespace qn::server {

namespace {

const QString kPrefix = QStringLiteral("wordserver-");
constexpr char kLockName[] = "/lock";
constexpr char kPipesName[] = "/pipes";
// A folder without its lock file is being made right now, unless it is older than this.
constexpr int kUnlockedGraceSeconds = 60;
// soffice is killed when its server dies, but may take a moment to go.
constexpr int kDyingGraceMs = 3000;

// Where private folders live: the user's cache, else a folder of this user's in the temporary
// folder.
QStringList baseFolders() {
    QStringList bases;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty()) bases << cache + QStringLiteral("/quennivar");
    bases << QDir::tempPath() + QStringLiteral("/quennivar-%1").arg(getuid());
    return bases;
}

// A real folder of ours, not a link or a folder someone else made for us in a shared place.
bool isOwnFolder(const QString& path) {
    struct stat st;
    return lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == getuid();
}

bool makeOwnFolder(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    mkdir(QFile::encodeName(path).constData(), 0700);
    return isOwnFolder(path);
}

QSet<QString> recordedPipes(const QString& folder) {
    QSet<QString> pipes;
    QFile record(folder + QLatin1String(kPipesName));
    if (!record.open(QIODevice::ReadOnly)) return pipes;
    for (const QByteArray& line : record.readAll().split('\n'))
        if (!line.isEmpty()) pipes.insert(QFile::decodeName(line));
    return pipes;
}

void sweep(const QString& base) {
    if (!isOwnFolder(base)) return;
    const QStringList names =
        QDir(base).entryList({kPrefix + QLatin1Char('*')},
                             QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QString folder = base + QLatin1Char('/') + name;
        const int fd = ::open(QFile::encodeName(folder + QLatin1String(kLockName)).constData(),
                              O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            // Its maker ended before it could lock it.
            const QDateTime made = QFileInfo(folder).lastModified();
            if (errno == ENOENT &&
                made.secsTo(QDateTime::currentDateTime()) > kUnlockedGraceSeconds)
                QDir(folder).removeRecursively();
            continue;
        }
        // The lock is free only once its owner has ended: the kernel drops it even on SIGKILL.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            QSet<QString> live = RemoveStalePipes(recordedPipes(folder));
            const QDeadlineTimer deadline(kDyingGraceMs);
            while (!live.isEmpty() && !deadline.hasExpired()) {
                QThread::msleep(50);
                live = RemoveStalePipes(live);
            }
            // Still listened on: the list stays for a later sweep.
            if (live.isEmpty()) QDir(folder).removeRecursively();
        }
        ::close(fd);
    }
}

}  // namespace

PrivateFolder::PrivateFolder() {
    for (const QString& base : baseFolders()) {
        if (!makeOwnFolder(base)) continue;
        QByteArray templ =
            QFile::encodeName(base + QLatin1Char('/') + kPrefix +
                              QStringLiteral("%1-XXXXXX").arg(QCoreApplication::applicationPid()));
        if (!mkdtemp(templ.data())) continue;
        path_ = QFile::decodeName(templ);
        // Locked under another name first and then renamed: a sweeper never finds the lock file
        // unlocked while its server lives.
        const QByteArray lock = QFile::encodeName(path_ + QLatin1String(kLockName));
        lockFd_ = ::open((lock + ".new").constData(),
                         O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd_ >= 0 && flock(lockFd_, LOCK_EX | LOCK_NB) == 0 &&
            ::rename((lock + ".new").constData(), lock.constData()) == 0 &&
            QDir().mkpath(profile()) && QDir().mkpath(temp()) && QDir().mkpath(documents()) &&
            QDir().mkpath(printing()))
            return;
        QDir(path_).removeRecursively();
        if (lockFd_ >= 0) ::close(lockFd_);
        lockFd_ = -1;
        path_.clear();
    }
    throw RuntimeError(errc::kEngineFailed,
                       QStringLiteral("No private folder for LibreOffice could be made."));
}

PrivateFolder::~PrivateFolder() {
    QDir(path_).removeRecursively();
    if (lockFd_ >= 0) ::close(lockFd_);
}

QString PrivateFolder::profile() const {
    return path_ + QStringLiteral("/profile");
}

QString PrivateFolder::temp() const {
    return path_ + QStringLiteral("/tmp");
}

QString PrivateFolder::documents() const {
    return path_ + QStringLiteral("/documents");
}

QString PrivateFolder::printing() const {
    return path_ + QStringLiteral("/print");
}

bool PrivateFolder::exists() const {
    return QFileInfo(printing()).isDir();
}

void PrivateFolder::recordPipes(const QSet<QString>& paths) {
    QSaveFile record(path_ + QLatin1String(kPipesName));
    if (!record.open(QIODevice::WriteOnly)) return;
    for (const QString& path : paths) record.write(QFile::encodeName(path) + '\n');
    record.commit();
}

void SweepAbandonedFolders() {
    for (const QString& base : baseFolders()) sweep(base);
    RemoveOrphanedPipeLinks();
}

}  // namespace qn::server
