#pragma once
// Option errors worded as getopt_long words them, for the options a QCommandLineParser is given:
//   unrecognized option '--frobnicate'      invalid option -- 'x'
//   option '--report' requires an argument  option requires an argument -- 'o'
//   option '--quiet' doesn't allow an argument

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

namespace qn::cli {

// The first option error in `arguments` (without the program name; nothing after "--"), or
// empty. Short options may be bundled ("-qj2"), as the parser takes them.
QString OptionError(const QStringList& arguments, const QList<QCommandLineOption>& options);

}  // namespace qn::cli
