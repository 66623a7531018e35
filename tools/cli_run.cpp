// Driving the batch engine for the command line.

#include "cli_run.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "cli_printer.h"
#include "cli_signals.h"
#include "cli_tally.h"
#include "convert/conversion_run.h"
#include "convert/render_jobs.h"
#include "convert/run_report.h"
#include "fs/name_bytes.h"
#include "platform/exit_cleanup.h"
#include "platform/registry_session.h"

namespace qn::cli {

namespace {

// Fills the engine's options from the command line. A render-job count or converter timeout of
// zero or less falls back to the default from thread count and physical memory, or to the stored
// timeout setting.
BatchOptions EngineOptions(const CliOptions& options, const QString& programFolder) {
    BatchOptions engine;
    engine.jobs = options.jobs;
    engine.renderJobs = options.renderJobs > 0
                            ? options.renderJobs
                            : DefaultRenderJobs(QThread::idealThreadCount(), PhysicalMemoryBytes());
    engine.programFolder = programFolder;
    engine.converterTimeoutSeconds = options.converterTimeoutSeconds > 0
                                         ? options.converterTimeoutSeconds
                                         : ConverterTimeoutSetting();
    engine.skipExisting = options.skipExisting;
    // Runs side by side may aim at one name: what another made meanwhile is not replaced.
    engine.resultGuard = ResultGuardFromNow();
    return engine;
}

QString StopNote(int signalNumber, int notDone) {
    return QStringLiteral("stopped by %1: %2 document(s) not converted")
        .arg(SignalName(signalNumber))
        .arg(notDone);
}

}  // namespace

// Refused paths are reported first and never reach the engine. The engine and the Qt event loop
// run only when documents remain, and the loop ends on the engine's finished signal or on a second
// stop signal.
int RunConversion(const CliOptions& options, const CollectedDocuments& collected,
                  const QString& programFolder, bool terminal) {
    QElapsedTimer clock;
    clock.start();
    RunTally tally;
    // Refused paths and collected documents both count toward total, so the printer's x/total
    // figure and the stop note's not-done figure include the refused ones.
    const int total = int(collected.refused.size() + collected.documents.size());
    RunPrinter printer({terminal, options.quiet, options.verbose}, tally, total,
                       [&clock] { return clock.elapsed(); });
    // The tally is updated before the printer is told, and the printer was given that tally, so
    // any count it reads already includes this result.
    const auto done = [&](const DocumentResult& result) {
        tally.add(result);
        printer.documentDone(result);
    };
    for (const DocumentResult& result : collected.refused) done(result);

    int stoppedBy = 0;
    if (!collected.documents.isEmpty()) {
        // One registry connection for the run's calls, not one per call.
        const RegistrySession registrySession;
        BatchEngine engine(collected.documents, EngineOptions(options, programFolder));
        StopSignals stopSignals;
        QObject::connect(&engine, &BatchEngine::documentStarted, [&] { printer.refresh(); });
        QObject::connect(&engine, &BatchEngine::documentDone, done);
        QObject::connect(&engine, &BatchEngine::finished, QCoreApplication::instance(),
                         &QCoreApplication::quit);
        // The first signal records which one arrived, for the exit status, and lets the engine
        // wind down. Any later signal quits the loop at once.
        QObject::connect(&stopSignals, &StopSignals::stopRequested, [&](int signal, int count) {
            if (count == 1) {
                stoppedBy = signal;
                std::fprintf(stderr, "quennivar-convert: %s received, stopping\n",
                             qPrintable(SignalName(signal)));
                engine.stop();
            } else {
                QCoreApplication::quit();  // a second one: do not wait for the engine
            }
        });
        // The engine is started from inside the running loop, so a finished signal it sends
        // straight away still reaches a loop whose quit takes effect.
        QTimer::singleShot(0, &engine, [&engine] { engine.start(); });
        QCoreApplication::exec();
    }
    RemovePendingFiles();  // the engine and its converters are gone

    // Say 10 paths in all and 3 results in when SIGINT came: the note reads "stopped by SIGINT: 7
    // document(s) not converted".
    const QString stopNote = stoppedBy ? StopNote(stoppedBy, total - tally.done()) : QString();
    printer.summary(clock.elapsed() / 1000.0, stopNote,
                    LeftOutText(collected.leftOut, options.extension, options.verbose));

    // A stop outranks failures: SIGINT (2) gives 130 and SIGTERM (15) gives 143. A report that
    // cannot be written turns 0 into 1 but leaves a 1 or a 128+N status as it is.
    int status = stoppedBy ? 128 + stoppedBy : tally.exitStatus();
    if (!options.reportFile.isEmpty()) {
        QString error;
        if (!WriteReport(options.reportFile, tally.resultsInDocumentOrder(), &error)) {
            std::fprintf(stderr, "quennivar-convert: could not write the report %s: %s\n",
                         qPrintable(EscapedName(options.reportFile)), qPrintable(error));
            if (status == 0) status = 1;
        }
    }
    return status;
}

}  // namespace qn::cli
