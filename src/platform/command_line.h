#pragma once
// Command-line texts in the Windows form, as the converter call is written: arguments separated
// by blanks, double quotes group, backslashes escape a quote only when they stand before one.

#include <QString>
#include <QStringList>

namespace qn {

// Splits a command line into its arguments by the Windows rules (those of CommandLineToArgvW):
// - blanks (space, tab) outside quotes separate arguments;
// - 2n backslashes before a quote give n backslashes and the quote opens or closes a group;
// - 2n+1 backslashes before a quote give n backslashes and a literal quote;
// - backslashes anywhere else are literal;
// - within a run of quotes every third quote is a literal one.
// The program name follows the same rules as the other arguments. Windows reads it up to the next
// quote without escapes, which agrees for every name a Windows file can have; on Linux a
// program path may hold a quote, and this way it still comes back exactly.
QStringList SplitCommandLine(const QString& commandLine);

// Quotes one argument so that SplitCommandLine gives it back exactly. The result is always
// enclosed in double quotes; inside them a quote becomes \" and the backslashes before a quote or
// at the end are doubled. Other characters pass unchanged, so an ordinary path P becomes "P".
QString QuoteCommandLineArgument(const QString& argument);

}  // namespace qn
