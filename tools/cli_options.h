#pragma once
// The command line of quennivar-convert: its options, their checks and the help text.

#include <QString>
#include <QStringList>

namespace qn::cli {

struct CliOptions {
    int jobs = 1;
    int renderJobs = 0;    // 0: DefaultRenderJobs() for this machine
    QString outputFolder;  // empty with --beside-source
    bool besideSource = false;
    bool relative = false;  // results keep the documents' paths as given, under outputFolder
    QString extension;      // empty: every type converted; "*": every file
    bool skipExisting = false;
    bool quiet = false;
    bool verbose = false;
    QString reportFile;
    int converterTimeoutSeconds = 0;  // 0: the stored ConverterTimeout
    int renderTimeoutSeconds = 0;     // 0: the stored RenderTimeout, else fit to each document
    int renderMemoryLimitMb = 0;      // 0: the stored RenderMemoryLimit, else a share of memory
    QStringList paths;                // as given, invalid bytes kept (see fs/name_bytes.h)
};

struct ParsedCommandLine {
    enum class Action { Run, Help, Version, BadUsage };
    Action action = Action::BadUsage;
    CliOptions options;
    QString problem;  // with BadUsage: what is wrong, in one line
};

// `arguments` without the program name. `cpus` is the default for --jobs. As with getopt_long,
// the last of a repeated option wins.
ParsedCommandLine ParseCommandLine(const QStringList& arguments, int cpus);

QString HelpText();
QString VersionText();
// The line printed after a usage problem.
QString UsageHint();

}  // namespace qn::cli
