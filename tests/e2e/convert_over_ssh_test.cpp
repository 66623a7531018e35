// The README's recipe for many machines, run for real: GNU parallel hands the documents to
// quennivar-convert on a host reached over SSH that shares no folder with us. The host is an
// OpenSSH server of the test's own on 127.0.0.1, with keys made here and removed at the end.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "convert/djvu_structure.h"
#include "djvu_text.h"
#include "platform/printer_list.h"
#include "temp_registry.h"
#include "word_server_setup.h"

using namespace qn;

namespace {

QString program(const char* name) {
    return QStringLiteral(QN_PROGRAM_DIR "/") + name;
}

bool run(const QString& command, const QStringList& arguments, QString* error = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command, arguments);
    const bool ok = process.waitForFinished(60000) &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok && error) *error = QString::fromLocal8Bit(process.readAll());
    return ok;
}

// A port nobody listens on now; sshd may still lose it to another program, so start() retries.
quint16 freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Entries of the remote user's parallel work folders; --workdir ... makes one per job there.
QSet<QString> remoteWorkFolders() {
    const QStringList names = QDir(QDir::homePath() + "/.parallel/tmp")
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    return QSet<QString>(names.begin(), names.end());
}

QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// An OpenSSH server that listens on 127.0.0.1 only and lets in this user with one key.
class LoopbackSshHost {
  public:
    explicit LoopbackSshHost(const QString& folder) : folder_(folder) {}
    ~LoopbackSshHost() {
        if (sshd_.state() != QProcess::NotRunning) {
            sshd_.terminate();
            if (!sshd_.waitForFinished(10000)) sshd_.kill();
            sshd_.waitForFinished(10000);
        }
    }

    // Empty when the host answers; otherwise why not.
    QString start() {
        QString error;
        for (const char* key : {"host_key", "user_key"})
            if (!run("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", path(key)}, &error))
                return error;
        QFile::copy(path("user_key.pub"), path("authorized_keys"));
        // The privilege-separation folder that a packaged sshd expects; root may make it.
        if (::getuid() == 0) QDir().mkpath("/run/sshd");
        const QString user = qEnvironmentVariable("USER", qgetenv("LOGNAME"));
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = freeLoopbackPort();
            write("sshd_config",
                  QStringList{"ListenAddress 127.0.0.1", QString("Port %1").arg(port_),
                              "HostKey " + path("host_key"),
                              "AuthorizedKeysFile " + path("authorized_keys"), "PidFile none",
                              "StrictModes no", "UsePAM no", "PasswordAuthentication no",
                              "KbdInteractiveAuthentication no",
                              "PermitRootLogin prohibit-password", "X11Forwarding no"});
            write(
                "ssh_config",
                QStringList{"Host qnhost", "  HostName 127.0.0.1", QString("  Port %1").arg(port_),
                            "  IdentityFile " + path("user_key"), "  IdentitiesOnly yes",
                            "  BatchMode yes", "  StrictHostKeyChecking yes",
                            "  UserKnownHostsFile " + path("known_hosts")});
            QFile hostKey(path("host_key.pub"));
            hostKey.open(QIODevice::ReadOnly);
            const QList<QByteArray> fields = hostKey.readAll().split(' ');
            write("known_hosts", QStringList{QString("[127.0.0.1]:%1 %2 %3")
                                                 .arg(port_)
                                                 .arg(QString::fromLatin1(fields.value(0)))
                                                 .arg(QString::fromLatin1(fields.value(1)))});
            sshd_.setProcessChannelMode(QProcess::MergedChannels);
            sshd_.start("/usr/sbin/sshd", {"-D", "-e", "-f", path("sshd_config")});
            if (!sshd_.waitForStarted(10000)) return "sshd did not start: " + sshd_.errorString();
            if (answers()) return {};
            sshd_.kill();
            sshd_.waitForFinished(10000);
            error = QString::fromLocal8Bit(sshd_.readAll());  // the port was taken, say
        }
        return "sshd did not answer: " + error;
    }

    // parallel's --sshlogin for this host.
    QString login() const { return "ssh -F " + path("ssh_config") + " qnhost"; }

  private:
    QString path(const char* name) const { return folder_ + "/" + name; }
    void write(const char* name, const QStringList& lines) const {
        QFile file(path(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write((lines.join('\n') + '\n').toUtf8());
    }
    bool answers() {
        for (int i = 0; i < 50 && sshd_.state() == QProcess::Running; ++i) {
            if (run("ssh", {"-F", path("ssh_config"), "-o", "ConnectTimeout=5", "qnhost", "true"}))
                return true;
            sshd_.waitForFinished(200);
        }
        return false;
    }

    QString folder_;
    quint16 port_ = 0;
    QProcess sshd_;
};

}  // namespace

TEST(ConvertOverSsh, TransferredDocumentsComeBackAsTheirOwnDjvuAndNothingStaysOnEitherSide) {
    test::TempRegistry registry;
    test::RegisterWordServer();
    AddPrinter("Velmarist PDF Writer", "CPW2:");
    QTemporaryDir dir;
    for (const char* folder : {"keys", "letters/2024", "letters/src1", "letters/src2",
                               "letters/src3", "remote-tmp", "parallel-home"})
        QDir().mkpath(dir.filePath(folder));
    LoopbackSshHost host(dir.filePath("keys"));
    const QString started = host.start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();

    // Each document carries a word of its own, so a swapped or missing result shows; three have
    // one name in three folders, so a result written over another shows too.
    const QStringList names{"doc0.doc", "2024/doc 1.doc", "src1/report.doc", "src2/report.doc",
                            "src3/report.doc"};
    QStringList documents;  // relative to letters/; document i holds "word<i>"
    for (int i = 0; i < names.size(); ++i) {
        const QString name = "letters/" + names[i];
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString("{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 Letter "
                           "word%1 here.\\par }")
                       .arg(i)
                       .toUtf8());
        documents << name.mid(QString("letters/").size());
    }
    const QSet<QString> workFoldersBefore = remoteWorkFolders();

    // The recipe's transfer-and-return form, as the README gives it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", dir.filePath("remote-tmp"));
    environment.insert("PARALLEL_HOME", dir.filePath("parallel-home"));
    // parallel quotes --return paths for the old rsync argument rules; without this a name with a
    // space does not come back, and parallel still exits 0.
    environment.insert("RSYNC_OLD_ARGS", "1");
    QProcess find;
    QProcess parallel;
    find.setWorkingDirectory(dir.filePath("letters"));
    parallel.setWorkingDirectory(dir.filePath("letters"));
    parallel.setProcessEnvironment(environment);
    find.setStandardOutputProcess(&parallel);
    find.start("find", {".", "-name", "*.doc*", "-print0"});
    parallel.start("parallel", {"-0",
                                "--will-cite",
                                "--sshlogin",
                                "2/" + host.login(),
                                "-N2",
                                "--workdir",
                                "...",
                                "--transferfile",
                                "{}",
                                "--return",
                                "{.}.djvu",
                                "--cleanup",
                                "--env",
                                "QUENNIVAR_REGISTRY",
                                "--env",
                                "XDG_RUNTIME_DIR",
                                "--env",
                                "TMPDIR",
                                program("quennivar-convert"),
                                "-q",
                                "-j1",
                                "-R",
                                "-o",
                                ".",
                                "{}"});
    ASSERT_TRUE(find.waitForFinished(60000));
    ASSERT_TRUE(parallel.waitForFinished(600000));
    EXPECT_EQ(parallel.exitCode(), 0) << parallel.readAllStandardError().toStdString();

    QStringList expected;
    for (int i = 0; i < documents.size(); ++i) {
        const QString& document = documents[i];
        const QString djvu = document.chopped(4) + ".djvu";
        expected << document << djvu;
        const QString path = dir.filePath("letters/" + djvu);
        ASSERT_TRUE(DjvuPageCount(path).has_value()) << djvu.toStdString();
        const QString text = test::DjvuText(path);
        EXPECT_TRUE(text.contains(QString("word%1 ").arg(i)))
            << djvu.toStdString() << text.toStdString();
        EXPECT_EQ(text.count(QRegularExpression("word\\d")), 1) << djvu.toStdString();
    }
    expected.sort();
    EXPECT_EQ(filesUnder(dir.filePath("letters")), expected) << "only documents and results here";
    EXPECT_EQ(remoteWorkFolders(), workFoldersBefore) << "the remote work folders went";
    EXPECT_EQ(filesUnder(dir.filePath("remote-tmp")), QStringList{});
}
