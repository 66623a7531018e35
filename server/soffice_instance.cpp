#include "soffice_instance.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <cppuhelper/bootstrap.hxx>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <mutex>
#include <thread>

#include "lo_profile.h"
#include "platform/runtime_error.h"
#include "platform/sandbox.h"
#include "platform/sandbox_setting.h"
#include "process_tree_usage.h"
#include "server_errors.h"
#include "socket_connection.h"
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

// Fresh names, each checked free, before giving up: a name someone else holds is no error.
constexpr int kPipeNameTries = 8;

// "quennivar-wordserver-<pid>-<128 random bits>": the pid tells a sweep that its maker lives;
// the random part makes it unguessable.
QString randomPipeName() {
    quint32 bits[4];
    QRandomGenerator::system()->fillRange(bits);
    QString random;
    for (quint32 word : bits) random += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return QStringLiteral("quennivar-wordserver-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(random);
}

bool nameIsFree(const QString& folder, const QString& file) {
    struct stat st;
    return lstat(QFile::encodeName(folder + QLatin1Char('/') + file).constData(), &st) != 0 &&
           errno == ENOENT;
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

QString SofficeInstance::pipeFolder() const {
    // A sandboxed soffice's /tmp is the private folder's: its pipe never lies in the shared one.
    return sandboxed_ ? folder_->temp() : LibreOfficePipeFolder();
}

QString SofficeInstance::freePipeName() const {
    for (int i = 0; i < kPipeNameTries; ++i) {
        const QString name = randomPipeName();
        if (nameIsFree(pipeFolder(), LibreOfficePipeFileName(name))) return name;
    }
    throw RuntimeError(
        errc::kEngineFailed,
        QStringLiteral("No free name for LibreOffice's pipe was found in %1.").arg(pipeFolder()));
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
        const QString pipe = freePipeName();
        const QString socket = LibreOfficePipeFileName(pipe);
        // Listed before it exists, so even a server killed now leaves nothing unlisted.
        if (!sandboxed_) {
            ownPipes_.insert(LibreOfficePipePath(pipe));
            folder_->recordPipes(ownPipes_);
        }
        process_.start(profileUrl, pipe, folder_->temp(), sandbox, memoryLimit_);
        ++startCount_;
        bool restartWanted = false;
        while (std::chrono::steady_clock::now() < deadline) {
            try {
                // Our own connection to the socket's path: LibreOffice's pipe connector would
                // look for it in the shared /tmp.
                const uno::Reference<connection::XConnection> link =
                    ConnectToSocket(pipeFolder(), socket);
                if (link.is()) {
                    WatchdogScope guard(watchdog_, timeout, [this] { process_.signalKill(); });
                    const uno::Reference<bridge::XBridge> bridge =
                        bridge::BridgeFactory::create(context)->createBridge(
                            rtl::OUString(), rtl::OUString("urp"), link, nullptr);
                    uno::Reference<uno::XComponentContext> remote(
                        bridge->getInstance(rtl::OUString("StarOffice.ComponentContext")),
                        uno::UNO_QUERY_THROW);
                    auto connection = std::make_unique<SofficeConnection>();
                    connection->remoteContext = remote;
                    connection->desktop = frame::Desktop::create(remote);
                    connection_ = std::move(connection);
                    // Its own single-instance pipe too, to clean up should it have to be
                    // killed. (A sandboxed one keeps it in its own /tmp.)
                    if (!sandboxed_) ownPipes_.unite(LibreOfficePipesOf(process_.pid()));
                    folder_->recordPipes(ownPipes_);
                    return;
                }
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
        if (restartWanted) continue;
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
