#include "fs/file_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include "fs/native_path.h"
#include "platform/event_pump.h"

namespace qn {

bool IsFolder(const QString& path) {
    const QByteArray native = NativePath(path);
    struct stat st {};
    return !native.isEmpty() && ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ExistsOnDisk(const QString& path) {
    const QByteArray native = NativePath(path);
    struct stat st {};
    return !native.isEmpty() && ::stat(native.constData(), &st) == 0;
}

void DeleteFileQuiet(const QString& path) {
    LetEventsRun();
    const QByteArray native = NativePath(path);
    struct stat st {};
    if (native.isEmpty() || ::lstat(native.constData(), &st) != 0 || S_ISDIR(st.st_mode)) return;
    if (::unlink(native.constData()) == 0) return;
    // Second attempt as a forced delete: clear the read-only state first. Only the file itself,
    // never a link's target, and its mode is put back when the deletion still fails.
    if (!S_ISREG(st.st_mode)) return;
    const mode_t mode = st.st_mode & 07777;
    if (::chmod(native.constData(), mode | S_IWUSR) != 0) return;
    if (::unlink(native.constData()) != 0) ::chmod(native.constData(), mode);
}

}  // namespace qn
