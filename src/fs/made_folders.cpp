/*
 * Makes a chain of folders below an existing root, one segment at a time, and records each folder
 * it actually created. The destructor tries to remove those folders in reverse order, and rmdir
 * only succeeds on empty ones. A make call retries the whole chain up to four times when a folder
 * on the way vanished (ENOENT). Any other error becomes a DocumentFailure naming the folder where
 * the chain stopped.
 */
#include "fs/made_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fs/native_path.h"

namespace qn {

namespace {

// Another run may remove an empty folder of its own between our steps: start again, a few times.
constexpr int kAttempts = 4;

bool IsDirectory(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

DocumentFailure Failure(int error, const QString& folder) {
    const FailureKind kind = WriteErrorKind(error);
    const QString words =
        kind == FailureKind::Other ? QStringLiteral("failed") : FailureKindWords(kind);
    return {kind, QStringLiteral("%1 (cannot make %2: %3)")
                      .arg(words, folder, QString::fromLocal8Bit(std::strerror(error)))};
}

}  // namespace

// Reverse order removes children before their parents, so a chain of empty folders all goes.
MadeFolders::~MadeFolders() {
    for (auto it = made_.crbegin(); it != made_.crend(); ++it)
        ::rmdir(NativePath(*it).constData());  // refused while anything is in it
}

DocumentFailure MadeFolders::make(const QString& root, const QString& folder) {
    QString base = root;
    while (base.size() > 1 && base.endsWith(u'/')) base.chop(1);
    if (!IsDirectory(NativePath(base))) return Failure(ENOENT, base);
    if (folder == base) return {};
    // The slash in the prefix keeps root /a from accepting /ab; for root "/" the slash itself is
    // the prefix.
    if (!folder.startsWith(base == u"/" ? base : base + u'/'))
        return {FailureKind::Other, QStringLiteral("%1 is not below %2").arg(folder, base)};
    // For example, base "/out" and folder "/out/a//b" give the parts a and b.
    const QStringList parts = folder.mid(base.size()).split(u'/', Qt::SkipEmptyParts);
    int error = 0;
    QString failedAt;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Starting empty for root "/" makes the first part "/a", not "//a".
        QString path = base == u"/" ? QString() : base;
        error = 0;
        for (const QString& part : parts) {
            path += u'/' + part;
            const QByteArray native = NativePath(path);
            if (::mkdir(native.constData(), 0777) == 0) {
                made_.append(path);
                continue;
            }
            error = errno;
            // An existing directory counts as success, for example one another run made meanwhile;
            // it is not recorded, so the destructor never removes it.
            if (error == EEXIST) {
                if (IsDirectory(native)) {
                    error = 0;
                    continue;
                }
                error = ENOTDIR;  // a file has the folder's name
            }
            failedAt = path;
            break;
        }
        if (error == 0) return {};
        // Only a vanished folder on the way is retried; any other error ends the attempts at once.
        if (error != ENOENT) break;  // ENOENT: a folder on the way went meanwhile
    }
    return Failure(error, failedAt);
}

}  // namespace qn
