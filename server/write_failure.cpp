#include "write_failure.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace qn::server {

namespace {
// Enough to need blocks of its own on any file system, so a full one refuses it.
constexpr size_t kProbeBytes = 64 * 1024;
}  // namespace

QString WriteFailureReason(int error, const QString& folder) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("no space left in %1").arg(folder);
        case EACCES:
        case EPERM:
        case EROFS:
            return QStringLiteral("cannot write %1").arg(folder);
        default:
            return {};
    }
}

int ProbeWrite(const QString& folder) {
    QByteArray path = QFile::encodeName(folder + QStringLiteral("/.write-probe-XXXXXX"));
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    static const char zeros[kProbeBytes] = {};
    int error = 0;
    for (size_t done = 0; done < kProbeBytes && !error;) {
        const ssize_t n = ::write(fd, zeros + done, kProbeBytes - done);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno != EINTR)
            error = errno;
    }
    if (!error && fsync(fd) != 0) error = errno;
    ::close(fd);
    unlink(path.constData());
    return error;
}

QString LibreOfficeWriteFailureReason(const QString& message, const QString& folder,
                                      FailureKind* kind) {
    const int error = ProbeWrite(folder);
    if (kind)
        *kind = WriteErrorKind(error) == FailureKind::NoSpace ? FailureKind::NoSpace
                                                              : FailureKind::Other;
    const QString reason = WriteFailureReason(error, folder);
    if (!reason.isEmpty()) return reason;
    return QStringLiteral("LibreOffice could not write it (%1)")
        .arg(message.isEmpty() ? QStringLiteral("no reason given") : message);
}

}  // namespace qn::server
