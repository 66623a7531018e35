#include "soffice_instance.h"

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <cppuhelper/bootstrap.hxx>

#include <QCoreApplication>
#include <mutex>
#include <thread>

#include "lo_profile.h"
#include "platform/runtime_error.h"
#include "server_errors.h"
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

void SofficeInstance::start(std::chrono::milliseconds timeout) {
    stop();
    ensureFolder();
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
        process_.start(profileUrl, pipe, folder_->temp());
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
                // Its own single-instance pipe too, to clean up should it have to be killed.
                ownPipes_.unite(LibreOfficePipesOf(process_.pid()));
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
        if (restartWanted) continue;
        const int code = process_.exitCode();
        process_.kill();
        throw RuntimeError(
            errc::kEngineFailed,
            code >= 0 ? QStringLiteral("LibreOffice ended at start (exit code %1).").arg(code)
                      : QStringLiteral("LibreOffice did not start in time."));
    }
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
    if (folder_) folder_->recordPipes({});
}

void SofficeInstance::removeFolder() {
    stop();
    folder_.reset();
}

}  // namespace qn::server
