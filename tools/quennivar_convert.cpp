// quennivar-convert: the conversion run for scripts and batch use.
//   quennivar-convert (-o DIR | --beside-source) [options] PATH...   (see --help)
// Exit status: 0 all converted, 1 some document failed, 2 bad usage, 3 the run did not start,
// 129, 130 or 143 stopped by SIGHUP, SIGINT or SIGTERM. A settings file that cannot be used
// (or any other error no caller handled) ends it with one line and 3.

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <cstdio>

#include "cli_documents.h"
#include "cli_options.h"
#include "cli_run.h"
#include "cli_start_checks.h"
#include "convert/console_host.h"
#include "convert/render_jobs.h"
#include "convert/run_report.h"
#include "fs/name_bytes.h"
#include "platform/child_process.h"
#include "platform/exit_cleanup.h"
#include "platform/guarded_main.h"
#include "platform/render_bounds.h"
#include "platform/sandbox_setting.h"
#include "platform/server_pool.h"

using namespace qn;
using namespace qn::cli;

namespace {

void Print(FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
}

void Refuse(const QString& problem) {
    Print(stderr, "quennivar-convert: " + problem + "\n");
}

void Warn(const QString& warning) {
    Print(stderr, "quennivar-convert: warning: " + warning + "\n");
}

qn::SourceFiles SourcesOf(const CollectedDocuments& collected) {
    QStringList sources;
    for (const qn::BatchDocument& document : collected.documents) sources.append(document.source);
    return qn::SourceFiles(sources);
}

int Run(const QStringList& arguments) {
    ParsedCommandLine parsed = ParseCommandLine(arguments, QThread::idealThreadCount());
    switch (parsed.action) {
        case ParsedCommandLine::Action::Help:
            Print(stdout, HelpText());
            return 0;
        case ParsedCommandLine::Action::Version:
            Print(stdout, VersionText());
            return 0;
        case ParsedCommandLine::Action::BadUsage:
            Print(stderr, "quennivar-convert: " + ShownName(parsed.problem) + "\n" + UsageHint());
            return 2;
        case ParsedCommandLine::Action::Run:
            break;
    }
    CliOptions& options = parsed.options;
    if (!options.besideSource)
        options.outputFolder =
            QDir::cleanPath(QDir::current().absoluteFilePath(options.outputFolder));
    // A report is never written over a file that is not one; said before anything starts.
    if (!options.reportFile.isEmpty())
        if (const QString problem = ReportPathProblem(options.reportFile); !problem.isEmpty()) {
            Refuse(problem);
            return 2;
        }
    // Before the checks start the word processor: the servers this run starts take LibreOffice's
    // bounds from it, the memory shared among its renders.
    if (options.renderJobs <= 0)
        options.renderJobs =
            qn::DefaultRenderJobs(QThread::idealThreadCount(), qn::PhysicalMemoryBytes());
    qn::SetRunRenderTimeout(options.renderTimeoutSeconds);
    qn::SetRunRenderMemory(options.renderMemoryLimitMb, options.renderJobs);
    // Before the checks start the word processor, which runs sandboxed or not by the same probe.
    const qn::SandboxSupport sandbox = qn::ProbeSandbox();
    if (!sandbox.usable() && qn::SandboxRequired()) {
        Refuse(qn::SandboxRefusal(sandbox));
        return 3;
    }
    QString warning;
    if (const QString problem = StartProblem(options, &warning); !problem.isEmpty()) {
        Refuse(problem);
        return 3;
    }
    if (!warning.isEmpty()) Warn(warning);
    if (!sandbox.usable()) Warn(qn::SandboxMissingWarning(sandbox));

    // Errors of the folder scan itself come as plain lines on stderr.
    qn::ConsolePrompts prompts(qn::Answer::No);
    const CollectedDocuments collected = CollectDocuments(
        options.paths, options.extension, options.outputFolder, prompts, options.relative);
    if (!options.reportFile.isEmpty())
        if (const QString problem = ReportPathProblem(options.reportFile, SourcesOf(collected));
            !problem.isEmpty()) {
            Refuse(problem);
            return 2;
        }
    for (const QString& each : collected.warnings) Warn(each);
    return RunConversion(options, collected, QCoreApplication::applicationDirPath(),
                         ::isatty(STDOUT_FILENO) == 1);
}

}  // namespace

int main(int argc, char** argv) {
    // Read before Qt decodes them: a name that is not UTF-8 must keep its bytes.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments.append(NameFromBytes(argv[i]));
    QCoreApplication app(argc, argv);
    const int status = qn::GuardedMain("quennivar-convert", 3, [&] { return Run(arguments); });
    qn::ServerPool::instance().terminateAll();
    qn::KillAllChildren();
    qn::RemovePendingFiles();
    return status;
}
