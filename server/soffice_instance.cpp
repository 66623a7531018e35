#include "soffice_instance.h"

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <cppuhelper/bootstrap.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <thread>

#include "lo_profile.h"
#include "platform/runtime_error.h"
#include "platform/sandbox.h"
#include "platform/sandbox_setting.h"
#include "process_tree_usage.h"
#include "server_errors.h"
#include "soffice_sandbox.h"
#include "stale_pipes.h"
#include "uno_strings.h"
#include "watchdog.h"

namespace qn::server {

using namespace css;

namespace {

// The URE of the installed LibreOffice, bootstrapped once for this process.
uno::Reference<uno::XComponentContext> localContext() {
    static std::once_flag once;
    static uno::Reference<uno::XComponentContext> context;
    static QString failure;
    std::call_once(once, [] {
        // Without it the bootstrap looks for an ini beside our own executable.
        setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc",
               0);
        try {
            context = cppu::defaultBootstrap_InitialComponentContext();
        } catch (const uno::Exception& e) {
            failure = toQ(e.Message);
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
    });
    if (!context.is())
        throw RuntimeError(errc::kEngineFailed,
                           QStringLiteral("LibreOffice's runtime could not be loaded: %1")
                               .arg(failure.isEmpty() ? QStringLiteral("unknown error") : failure));
    return context;
}

}  // namespace

SofficeInstance::SofficeInstance(Watchdog& watchdog) : watchdog_(watchdog) {}

SofficeInstance::~SofficeInstance() {
    removeFolder();
}

void SofficeInstance::ensureFolder() {
    if (folder_ && folder_->exists()) return;
    folder_.reset();
    folder_ = std::make_unique<PrivateFolder>();
    WriteLibreOfficeProfile(folder_->profile());
}

QString SofficeInstance::printFolder() {
    ensureFolder();
    return folder_->printing();
}

QStringList SofficeInstance::sandboxCommand() {
    const SandboxSupport& support = ProbeSandbox();
    if (!support.usable()) {
        // Its own words, not a crash: it was never started.
        if (SandboxRequired())
            throw RuntimeError(errc::kEngineFailed, SandboxRefusal(support), FailureKind::Other);
        return {};
    }
    return SofficeSandboxCommand(support.program, folder_->path(), folder_->temp(),
                                 SofficeProcess::program());
}

void SofficeInstance::linkPipe(const QString& name) {
    // One a killed server of this pid left, or nothing of ours.
    RemoveStalePipes({LibreOfficePipePath(name)});
    if (!LinkPipe(name, folder_->temp()))
        throw RuntimeError(errc::kEngineFailed,
                           QStringLiteral("LibreOffice's pipe %1 could not be made.")
                               .arg(LibreOfficePipePath(name)));
}

void SofficeInstance::start(std::chrono::milliseconds timeout) {
    stop();
    ensureFolder();
    const QStringList sandbox = sandboxCommand();
    sandboxed_ = !sandbox.isEmpty();
    const auto context = localContext();
    const QString profileUrl = fileUrl(folder_->profile());
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int restarts = 0;
    for (;;) {
        ++generation_;
        const QString pipe = QStringLiteral("quennivar-wordserver-%1-%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(generation_);
        // Listed before it exists, so even a server killed now leaves nothing unlisted.
        ownPipes_.insert(LibreOfficePipePath(pipe));
        folder_->recordPipes(ownPipes_);
        if (sandboxed_) linkPipe(pipe);
        process_.start(profileUrl, pipe, folder_->temp(), sandbox, memoryLimit_);
        ++startCount_;
        const rtl::OUString url =
            toOU(QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe));
        bool restartWanted = false;
        while (std::chrono::steady_clock::now() < deadline) {
            try {
                auto resolver = bridge::UnoUrlResolver::create(context);
                WatchdogScope guard(watchdog_, timeout, [this] { process_.signalKill(); });
                uno::Reference<uno::XComponentContext> remote(resolver->resolve(url),
                                                              uno::UNO_QUERY_THROW);
                auto connection = std::make_unique<SofficeConnection>();
                connection->remoteContext = remote;
                connection->desktop = frame::Desktop::create(remote);
                connection_ = std::move(connection);
                // Its own single-instance pipe too, to clean up should it have to be killed. (A
                // sandboxed one keeps it in its own /tmp.)
                if (!sandboxed_) ownPipes_.unite(LibreOfficePipesOf(process_.pid()));
                folder_->recordPipes(ownPipes_);
                return;
            } catch (const connection::NoConnectException&) {
            } catch (const uno::Exception& e) {
                if (!process_.running()) break;
                throw RuntimeError(
                    errc::kEngineFailed,
                    QStringLiteral("LibreOffice could not be reached: %1").arg(toQ(e.Message)));
            }
            if (!process_.running()) {
                // 81: soffice asks to be started again (it does so after making a profile).
                restartWanted = process_.exitCode() == 81 && restarts++ < 3;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (restartWanted) {
            // That soffice is gone: its link need not wait for the stop.
            if (sandboxed_) {
                RemovePipeLinks({LibreOfficePipePath(pipe)});
                ownPipes_.remove(LibreOfficePipePath(pipe));
            }
            continue;
        }
        const int code = process_.exitCode();
        process_.kill();
        throw RuntimeError(
            errc::kEngineFailed,
            code >= 0 ? QStringLiteral("LibreOffice ended at start (exit code %1).").arg(code)
                      : QStringLiteral("LibreOffice did not start in time."));
    }
}

bool SofficeInstance::sampleProgress() {
    const ProcessTreeUsage usage = ReadProcessTreeUsage(process_.pid());
    if (usage.processes == 0) return false;
    qint64 peak = peakData_;
    while (usage.largestDataBytes > peak &&
           !peakData_.compare_exchange_weak(peak, usage.largestDataBytes)) {
    }
    return lastCpuTicks_.exchange(usage.cpuTicks) != usage.cpuTicks;
}

void SofficeInstance::stop() {
    // Killing is quick and sure: the profile is ours and holds nothing to save; the pipes a
    // killed soffice leaves are removed below.
    process_.kill();
    try {
        connection_.reset();
    } catch (...) {
    }
    if (sandboxed_) RemovePipeLinks(ownPipes_);
    RemoveStalePipes(ownPipes_);
    ownPipes_.clear();
    if (!folder_) return;
    folder_->recordPipes({});
    // What the killed soffice left in its /tmp, and the copies it had open.
    for (const QString& inner : {folder_->temp(), folder_->documents()}) {
        QDir dir(inner);
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot))
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
    }
}

QString SofficeInstance::admit(const QString& path) {
    if (!sandboxed_) return path;
    // A folder per copy keeps its name: LibreOffice tells some formats by it.
    const QString folder = folder_->documents() + QLatin1Char('/') + QString::number(++admitted_);
    const QString copy = folder + QLatin1Char('/') + QFileInfo(path).fileName();
    QFile source(path);
    if (QDir().mkdir(folder) && source.copy(copy)) return copy;
    const QString why = source.errorString();
    QDir(folder).removeRecursively();
    throw RuntimeError(errc::kOpenFailed,
                       QStringLiteral("The document could not be opened: it could not be copied "
                                      "for LibreOffice's sandbox (%1) (%2)")
                           .arg(why, path),
                       FailureKind::Other);
}

void SofficeInstance::release(const QString& admitted) {
    if (!folder_ || !admitted.startsWith(folder_->documents() + QLatin1Char('/'))) return;
    QDir(QFileInfo(admitted).absolutePath()).removeRecursively();
}

void SofficeInstance::removeFolder() {
    stop();
    folder_.reset();
}

}  // namespace qn::server
