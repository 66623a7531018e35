#pragma once
// Option errors worded as getopt_long words them, for the options a QCommandLineParser is given:
//   unrecognized option '--frobnicate'      invalid option -- 'x'
//   option '--report' requires an argument  option requires an argument -- 'o'
//   option '--quiet' doesn't allow an argument
//   option '--re' is ambiguous; possibilities: '--render-jobs' '--report' ...
// Like getopt_long, a long option may be shortened to any prefix that names one option only.

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

namespace qn::cli {

struct CheckedArguments {
    QString error;          // the first option error, or empty
    QStringList arguments;  // without an error: each long option written in full, for the parser
};

// `arguments` without the program name; nothing after "--" is an option. Short options may be
// bundled ("-qj2"), as the parser takes them.
CheckedArguments CheckOptions(const QStringList& arguments,
                              const QList<QCommandLineOption>& options);

}  // namespace qn::cli
