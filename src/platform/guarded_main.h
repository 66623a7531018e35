#pragma once
// The top of every program: an error that no caller handled ends the program with one line on
// stderr, "PROGRAM: CAUSE", and a documented exit status, never with abort() and its 134. A
// registry fault names the settings file and the cause.

#include <QString>
#include <exception>
#include <functional>

namespace qn {

// The line's cause for `error`: a registry fault's cause (naming the file), a runtime error's
// description, or what() of anything else.
QString TopLevelCause(const std::exception& error);

// `text` (a registry fault) followed by the way out of a damaged file: quennivar-reg recover,
// named by its path beside this program.
QString WithRecoverHint(QString text);

// Runs `body` and gives its status; when anything escapes it, prints "PROGRAM: CAUSE", calls
// `afterFailure` when given (a program that keeps children ends them there) and gives
// `failureStatus`.
int GuardedMain(const char* program, int failureStatus, const std::function<int()>& body,
                const std::function<void(int)>& afterFailure = {});

// True when `error` says the registry file cannot be read as a registry (not a database, another
// database, or damaged), which `quennivar-reg recover` moves aside.
bool IsDamagedRegistry(const std::exception& error);

}  // namespace qn
