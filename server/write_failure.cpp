/*
 * Turns write failures into short reasons. Errno values map to a full-disk or no-permission
 * sentence about the folder, LibreOffice's failures become RuntimeErrors of kind Other, and
 * MayBeOutOfSpace picks the kinds for which a full disk is not ruled out.
 */
#include "write_failure.h"

#include <cerrno>

namespace qn::server {

namespace {

QString noSpaceIn(const QString& folder) {
    return QStringLiteral("no space left in %1").arg(folder);
}

}  // namespace

QString WriteFailureReason(int error, const QString& folder) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return noSpaceIn(folder);
        case EACCES:
        case EPERM:
        case EROFS:
            return QStringLiteral("cannot write %1").arg(folder);
        default:
            return {};
    }
}

RuntimeError LibreOfficeWriteFailure(int number, const QString& message) {
    return RuntimeError(number, QStringLiteral("LibreOffice could not write it"),
                        FailureKind::Other, message);
}

bool MayBeOutOfSpace(const RuntimeError& error) {
    switch (error.kind()) {
        case FailureKind::None:
        case FailureKind::Damaged:
        case FailureKind::WordProcessorCrashed:
        case FailureKind::Other:
            // Other is the kind LibreOfficeWriteFailure gives, so its failures always qualify.
            return true;
        default:
            return false;
    }
}

}  // namespace qn::server
