/*
 * Builds the RuntimeError for each common runtime fault, pairing its number from the err constants
 * with a fixed description and no failure kind.
 */
#include "platform/runtime_error.h"

namespace qn::err {

RuntimeError invalidCall() {
    return {kInvalidCall, "Invalid procedure call or argument"};
}
RuntimeError overflow() {
    return {kOverflow, "Overflow"};
}
RuntimeError typeMismatch() {
    return {kTypeMismatch, "Type mismatch"};
}
RuntimeError fileNotFound() {
    return {kFileNotFound, "File not found"};
}
RuntimeError permissionDenied() {
    return {kPermissionDenied, "Permission denied"};
}
RuntimeError pathNotFound() {
    return {kPathNotFound, "Path not found"};
}

}  // namespace qn::err
