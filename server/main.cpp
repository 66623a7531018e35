// quennivar-wordserver: the word processor's automation server. Started by the program with
// "--channel-fd=N"; speaks the automation protocol on that descriptor only (LibreOffice writes
// to the standard streams) and ends when it closes.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>

#include "lo_engine.h"
#include "object_model.h"
#include "platform/guarded_main.h"
#include "platform/render_bounds.h"
#include "private_folder.h"
#include "request_loop.h"
#include "soffice_process.h"

namespace {

void onTerminate(int) {
    // LibreOffice goes at once, so a call blocked on it returns and the loop can end.
    qn::server::SofficeProcess::killAllFromSignalHandler();
    qn::server::RequestLoop::stop();
}

int channelFdFrom(const QStringList& args) {
    for (const QString& arg : args)
        if (arg.startsWith(QLatin1String("--channel-fd="))) {
            bool ok = false;
            const int fd = arg.mid(13).toInt(&ok);
            if (ok && fd >= 0) return fd;
        }
    return -1;
}

// Bounds can be tightened from the environment, for tests of hangs and recycling. The memory
// bound is the run's (RenderMemoryLimit), read once: it applies to every soffice started.
qn::server::EngineOptions engineOptions() {
    qn::server::EngineOptions options;
    const auto ms = [](const char* name, std::chrono::milliseconds fallback) {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue(name, &ok);
        return ok && value > 0 ? std::chrono::milliseconds(value) : fallback;
    };
    options.callTimeout = ms("QN_WORDSERVER_CALL_TIMEOUT_MS", options.callTimeout);
    options.idleStop = ms("QN_WORDSERVER_IDLE_STOP_MS", options.idleStop);
    options.stall = ms("QN_WORDSERVER_STALL_MS", options.stall);
    options.memoryLimitBytes = qn::RenderMemoryLimitBytes();
    bool ok = false;
    const int recycle = qEnvironmentVariableIntValue("QN_WORDSERVER_RECYCLE_AFTER", &ok);
    if (ok && recycle > 0) options.recycleAfterDocuments = recycle;
    return options;
}

int Serve(QCoreApplication& app) {
    const int channel = channelFdFrom(app.arguments());
    struct stat st;
    if (channel < 0 || fstat(channel, &st) != 0) {
        std::fprintf(stderr,
                     "quennivar-wordserver: the automation server of Quennivar; it is started by "
                     "the program.\nUsage: quennivar-wordserver --channel-fd=N\n");
        return 2;
    }
    // Writes to a peer that has gone must fail, not kill us.
    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa = {};
    sa.sa_handler = onTerminate;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    // What servers that were killed left behind: their folders and LibreOffice's pipes.
    qn::server::SweepAbandonedFolders();

    int code = 0;
    {
        qn::server::LoEngine engine(engineOptions());
        qn::server::ObjectModel model(engine);
        qn::server::RequestLoop loop(channel, engine, model);
        code = loop.run();
        // Stop LibreOffice first, so a job still running fails at once instead of being waited
        // for; then end the instance.
        engine.stop();
        model.endInstance();
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The program that started us sees the server end and says why the document failed.
    return qn::GuardedMain("quennivar-wordserver", 1, [&] { return Serve(app); });
}
