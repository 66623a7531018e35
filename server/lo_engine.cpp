#include "lo_engine.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <rtl/ref.hxx>

#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <optional>
#include <thread>
#include <vector>

#include "aborting_interaction_handler.h"
#include "file_name_fields.h"
#include "lo_product_version.h"
#include "main_thread_session.h"
#include "ole2_container.h"
#include "platform/free_space.h"
#include "platform/render_bounds.h"
#include "platform/runtime_error.h"
#include "server_errors.h"
#include "soffice_instance.h"
#include "uno_strings.h"
#include "write_failure.h"

namespace qn::server {

using namespace css;
using rtl::OUString;

namespace {

// How long soffice may take to end once its connection broke, to be told a crash.
constexpr std::chrono::milliseconds kCrashGrace{2000};
// The bound of calls that do not depend on the document.
constexpr std::chrono::milliseconds kCallTimeout{120'000};
// A crash with this share of the memory bound in use is one for want of memory: the allocation
// that failed came on top of it, and samples are a tick apart.
constexpr double kNearMemoryLimit = 0.75;

beans::PropertyValue prop(const char* name, const uno::Any& value) {
    beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

RuntimeError openError(const QString& reason, const QString& path, FailureKind kind,
                       int number = errc::kOpenFailed) {
    return RuntimeError(
        number, QStringLiteral("The document could not be opened: %1 (%2)").arg(reason, path),
        kind);
}

void requireReadableFile(const QFileInfo& info, const QString& path) {
    if (path.isEmpty() || !info.exists())
        throw RuntimeError(err::kFileNotFound,
                           QStringLiteral("The document could not be opened: the file does not "
                                          "exist (%1)")
                               .arg(path),
                           FailureKind::Missing);
    if (!info.isFile())
        throw openError(QStringLiteral("it is not a file"), path, FailureKind::NotAFile);
    if (!info.isReadable())
        throw openError(QStringLiteral("the file cannot be read"), path, FailureKind::Unreadable);
    if (info.size() == 0)
        throw openError(QStringLiteral("the file is empty"), path, FailureKind::Empty);
}

// As --convert-to loads for conversion, plus: no questions, no macros, no link updates.
uno::Sequence<beans::PropertyValue> loadProperties(
    const rtl::Reference<AbortingInteractionHandler>& handler) {
    const std::vector<beans::PropertyValue> props{
        prop("Referer", uno::Any(OUString("private:OpenEvent"))),
        prop("ReadOnly", uno::Any(true)),
        prop("Hidden", uno::Any(true)),
        prop("Silent", uno::Any(true)),
        prop("UpdateDocMode", uno::Any(document::UpdateDocMode::NO_UPDATE)),
        prop("MacroExecutionMode", uno::Any(document::MacroExecMode::NEVER_EXECUTE)),
        prop("InteractionHandler",
             uno::Any(uno::Reference<task::XInteractionHandler>(handler.get()))),
    };
    return uno::Sequence<beans::PropertyValue>(props.data(), props.size());
}

// Why a load gave no text document: another kind of document, an encrypted OOXML package,
// what LibreOffice asked for (a password, say), or else a file it cannot read.
RuntimeError whyNotLoaded(bool loadedOtherKind, const QString& failure,
                          const AbortingInteractionHandler& handler, const QString& path) {
    if (qEnvironmentVariableIsSet("QN_WORDSERVER_DEBUG"))
        qWarning("load failed: %s; asked: %s", qPrintable(failure),
                 qPrintable(handler.requests().join(u',')));
    if (loadedOtherKind)
        return openError(QStringLiteral("it is not a text document"), path, FailureKind::Damaged);
    // LibreOffice takes some of them for broken packages and never asks for the password. (One
    // it opens, with the default password, never comes here.) Worded as the handler words it.
    if (IsEncryptedOoxmlPackage(path))
        return openError(QStringLiteral("the document is password-protected"), path,
                         FailureKind::PasswordProtected);
    const RuntimeError why =
        handler.kind() != FailureKind::None
            ? openError(handler.reason(), path, handler.kind())
            : openError(
                  QStringLiteral("LibreOffice cannot read it (damaged, or not a Word document)"),
                  path, FailureKind::Damaged);
    return RuntimeError(why.number(), why.description(), why.kind(), failure);
}

}  // namespace

class LoDocument {
  public:
    QString path;
    std::chrono::milliseconds bound{0};  // of each call on it
    QString admitted;  // what LibreOffice opened: the path, or a copy of it in its sandbox
    uno::Reference<lang::XComponent> component;
    std::shared_ptr<MainThreadSession> session;
    int generation = 0;
    bool closed = false;
};

// Shared with the call on soffice's main thread, which may outlive open() when it times out.
struct LoEngine::Load {
    OUString url;
    QString path;  // the document's own path: its file-name fields show it, not the copy's
    uno::Sequence<beans::PropertyValue> args;
    uno::Reference<lang::XComponent> component;
    QString failure;
    bool isText = false;
    bool bridgeGone = false;     // the connection to soffice broke during the call
    bool strayDocument = false;  // loaded, not ours, and it could not be closed

    void run(const uno::Reference<frame::XDesktop2>& desktop) {
        try {
            uno::Reference<lang::XComponent> loaded =
                desktop->loadComponentFromURL(url, OUString("_blank"), 0, args);
            uno::Reference<lang::XServiceInfo> service(loaded, uno::UNO_QUERY);
            isText = service.is() &&
                     service->supportsService(OUString("com.sun.star.text.TextDocument"));
            if (isText) {
                // Before it counts as opened: never printed showing the private folder. One
                // whose fields cannot be set stays behind, and soffice is restarted.
                strayDocument = true;
                ShowOwnFileName(loaded, path);
                strayDocument = false;
            }
            component = loaded;
            if (loaded.is() && !isText) {
                // A spreadsheet or drawing behind a Word name is not ours to print.
                strayDocument = true;
                uno::Reference<util::XCloseable> closeable(loaded, uno::UNO_QUERY);
                if (closeable.is())
                    closeable->close(true);
                else
                    loaded->dispose();
                strayDocument = false;
            }
        } catch (const lang::DisposedException& e) {
            failure = toQ(e.Message);
            bridgeGone = true;
        } catch (const uno::Exception& e) {
            failure = toQ(e.Message);
        }
    }
};

LoEngine::LoEngine(EngineOptions options)
    : options_(options),
      soffice_(std::make_unique<SofficeInstance>(watchdog_)),
      lastUse_(std::chrono::steady_clock::now()) {
    soffice_->setMemoryLimit(options_.memoryLimitBytes);
}

std::chrono::milliseconds LoEngine::timeout() const {
    return options_.callTimeout.count() > 0 ? options_.callTimeout : kCallTimeout;
}

std::chrono::milliseconds LoEngine::documentBound(const QString& path) const {
    return options_.callTimeout.count() > 0 ? options_.callTimeout : RenderBound(path);
}

WatchdogBound LoEngine::boundOf(std::chrono::milliseconds bound) {
    return {bound, options_.stall, [this] { return soffice_->sampleProgress(); }};
}

bool LoEngine::nearMemoryLimit() const {
    const qint64 limit = soffice_->memoryLimit();
    return limit > 0 && soffice_->peakDataBytes() >= qint64(double(limit) * kNearMemoryLimit);
}

LoEngine::~LoEngine() {
    stop();
}

bool LoEngine::isRunning() {
    std::lock_guard lock(mutex_);
    return soffice_->connected() && soffice_->running();
}

QString LoEngine::printFolder() {
    std::lock_guard lock(mutex_);
    return soffice_->printFolder();
}

int LoEngine::startCount() const {
    return soffice_->startCount();
}

void LoEngine::startLocked() {
    stopLocked();
    soffice_->start(options_.startTimeout);
    loadsSinceStart_ = 0;
    needsRestart_ = false;
}

void LoEngine::stopLocked() {
    for (const auto& weak : sessions_)
        if (auto session = weak.lock()) session->end();
    sessions_.clear();
    soffice_->stop();
    openDocuments_ = 0;
}

void LoEngine::stop() {
    // A call in flight holds the lock until LibreOffice answers: kill rather than wait.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        soffice_->signalKill();
        lock.lock();
    }
    stopLocked();
    soffice_->removeFolder();
}

void LoEngine::stopIfIdle() {
    // A call in flight: not idle, and the request loop must not wait for it.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || !soffice_->connected() || openDocuments_ > 0) return;
    // One that ended on its own: its pipes go now, not at the next document. (With documents
    // open, their next call tells the crash.)
    if (!soffice_->running() || std::chrono::steady_clock::now() - lastUse_ >= options_.idleStop)
        stopLocked();
}

void LoEngine::ensureStarted() {
    const bool alive = soffice_->connected() && soffice_->running();
    const bool recycle = loadsSinceStart_ >= options_.recycleAfterDocuments || needsRestart_;
    if (alive && !(recycle && openDocuments_ == 0)) return;
    startLocked();
}

void LoEngine::failEngine(const QString& what, bool timedOut, std::chrono::milliseconds bound) {
    // Whatever state LibreOffice is in now, the next document gets a fresh one.
    needsRestart_ = true;
    const bool ended = !soffice_->running();
    const bool stalled = timedOut && watchdog_.stalled();
    stopLocked();
    // Out of memory, it aborts, or it hangs in its crash handling; a spinning one is a timeout.
    if ((!timedOut || stalled) && nearMemoryLimit())
        throw RuntimeError(errc::kEngineFailed,
                           QStringLiteral("LibreOffice needed more memory than allowed (%1) while "
                                          "%2; it was stopped.")
                               .arg(MemoryAmountText(soffice_->memoryLimit()), what),
                           FailureKind::OutOfMemory);
    if (stalled)
        throw RuntimeError(errc::kEngineFailed,
                           QStringLiteral("LibreOffice made no progress for %1 seconds while %2; "
                                          "it was stopped.")
                               .arg(options_.stall.count() / 1000)
                               .arg(what),
                           FailureKind::TimedOut);
    if (timedOut)
        throw RuntimeError(errc::kEngineFailed,
                           QStringLiteral("LibreOffice did not answer within %1 seconds "
                                          "(RenderTimeout) while %2; it was stopped.")
                               .arg(bound.count() / 1000)
                               .arg(what),
                           FailureKind::TimedOut);
    if (ended)
        throw RuntimeError(errc::kEngineFailed,
                           QStringLiteral("LibreOffice ended unexpectedly while %1.").arg(what),
                           FailureKind::WordProcessorCrashed);
    throw RuntimeError(
        errc::kEngineFailed,
        QStringLiteral("LibreOffice stopped answering while %1; it was stopped.").arg(what),
        FailureKind::WordProcessorCrashed);
}

bool LoEngine::endsWithin(std::chrono::milliseconds grace) {
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (soffice_->running()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool LoEngine::runBounded(MainThreadSession& session, std::function<void()> work,
                          std::chrono::milliseconds bound, bool* timedOut) {
    // On expiry the session ends too, so the wait below returns at once.
    WatchdogScope guard(watchdog_, boundOf(bound), [this, &session] {
        soffice_->signalKill();
        session.end();
    });
    // A little longer than the watchdog: once soffice is killed, the call returns at once.
    const auto outcome = session.run(std::move(work), bound + std::chrono::seconds(15));
    *timedOut = guard.expired();
    return outcome == MainThreadSession::Outcome::Done;
}

std::shared_ptr<LoDocument> LoEngine::open(const QString& path) {
    const QFileInfo info(path);
    requireReadableFile(info, path);

    std::lock_guard lock(mutex_);
    lastUse_ = std::chrono::steady_clock::now();
    // LibreOffice starts, copies and unpacks the document in its private folder: on a full disk
    // it says only that it cannot read the document, or it ends.
    try {
        try {
            ensureStarted();
        } catch (const RuntimeError& e) {
            // A LibreOffice that will not start for this document stopped it, as far as it knows.
            if (e.kind() != FailureKind::None) throw;
            throw RuntimeError(e.number(), e.description(), FailureKind::WordProcessorCrashed);
        }
        ++loadsSinceStart_;
        soffice_->forgetPeak();
        return load(info, path);
    } catch (const RuntimeError& e) {
        const auto full = outOfRoom(e);
        if (!full) throw;
        throw RuntimeError(full->number(),
                           openError(full->description(), path, FailureKind::NoSpace).description(),
                           FailureKind::NoSpace, full->details())
            .setPlace(full->place());
    }
}

std::shared_ptr<LoDocument> LoEngine::load(const QFileInfo& info, const QString& path) {
    const QString admitted = soffice_->admit(info.absoluteFilePath());
    auto release = qScopeGuard([&] { soffice_->release(admitted); });
    auto load = std::make_shared<Load>();
    load->url = toOU(fileUrl(admitted));
    load->path = info.absoluteFilePath();
    rtl::Reference<AbortingInteractionHandler> handler(new AbortingInteractionHandler);
    load->args = loadProperties(handler);
    // Read once: the setting may change meanwhile, the document's bound does not.
    const auto bound = documentBound(path);
    const auto session = beginLoadSession(path, bound);
    runLoad(*session, load, path, bound);
    if (!load->component.is() || !load->isText) failUnloaded(*session, *load, *handler, path);
    auto document = openedDocument(*load, session, info.absoluteFilePath());
    document->bound = bound;
    document->admitted = admitted;  // goes when the document is closed
    release.dismiss();
    return document;
}

std::optional<RuntimeError> LoEngine::outOfRoom(const RuntimeError& error) {
    const QString folder = soffice_->folderPath();
    if (folder.isEmpty() || !MayBeOutOfSpace(error) || !OwnFolderRunsShort(folder))
        return std::nullopt;
    // The cache folder it lies in is the one the user knows.
    const QString shown = QFileInfo(folder).absolutePath();
    QString details = error.description();
    if (!error.details().isEmpty()) details += QLatin1Char('\n') + error.details();
    return RuntimeError(error.number(), WriteFailureReason(ENOSPC, shown), FailureKind::NoSpace,
                        details)
        .setPlace(shown);
}

std::shared_ptr<MainThreadSession> LoEngine::beginLoadSession(const QString& path,
                                                              std::chrono::milliseconds bound) {
    std::shared_ptr<MainThreadSession> session;
    // Part of opening the document: no longer than its bound, and stopped when soffice stalls.
    bound = std::min(timeout(), bound);
    WatchdogScope guard(watchdog_, boundOf(bound), [this] { soffice_->signalKill(); });
    try {
        session = MainThreadSession::begin(soffice_->connection().remoteContext);
    } catch (const uno::Exception& e) {
        if (guard.expired()) {
            try {
                failEngine(QStringLiteral("opening the document"), true, bound);
            } catch (const RuntimeError& failure) {
                throw openError(failure.description(), path, failure.kind(), failure.number());
            }
        }
        needsRestart_ = true;
        if (!soffice_->running()) stopLocked();
        throw openError(QStringLiteral("LibreOffice is not answering (%1)").arg(toQ(e.Message)),
                        path, FailureKind::WordProcessorCrashed, errc::kEngineFailed);
    }
    guard.expired();  // disarmed: the load has a bound of its own
    sessions_.push_back(session);
    return session;
}

void LoEngine::runLoad(MainThreadSession& session, const std::shared_ptr<Load>& load,
                       const QString& path, std::chrono::milliseconds bound) {
    auto desktop = soffice_->connection().desktop;
    bool timedOut = false;
    const bool ran = runBounded(
        session, [load, desktop] { load->run(desktop); }, bound, &timedOut);
    lastUse_ = std::chrono::steady_clock::now();
    // Only a call that ran to its end may be read: one given up on may still be writing.
    const bool broken = ran && load->bridgeGone;
    if (!ran || timedOut || broken || !soffice_->running()) {
        session.end();
        if (broken) endsWithin(kCrashGrace);
        try {
            failEngine(QStringLiteral("opening the document"), timedOut || !ran, bound);
        } catch (const RuntimeError& e) {
            throw openError(e.description(), path, e.kind(), e.number());
        }
    }
}

void LoEngine::failUnloaded(MainThreadSession& session, const Load& load,
                            const AbortingInteractionHandler& handler, const QString& path) {
    session.end();
    // A document LibreOffice cannot read leaves it as it was; one it could not close does not.
    if (load.strayDocument) needsRestart_ = true;
    // It gave up for want of memory and lives on: the kind is that, and it starts afresh.
    if (nearMemoryLimit()) {
        needsRestart_ = true;
        throw openError(QStringLiteral("LibreOffice needed more memory than allowed (%1)")
                            .arg(MemoryAmountText(soffice_->memoryLimit())),
                        path, FailureKind::OutOfMemory, errc::kEngineFailed);
    }
    throw whyNotLoaded(load.component.is(), load.failure, handler, path);
}

std::shared_ptr<LoDocument> LoEngine::openedDocument(const Load& load,
                                                     std::shared_ptr<MainThreadSession> session,
                                                     const QString& path) {
    auto document = std::make_shared<LoDocument>();
    document->path = path;
    document->component = load.component;
    document->session = std::move(session);
    document->generation = soffice_->generation();
    ++openDocuments_;
    return document;
}

void LoEngine::exportPdf(LoDocument& document, const QString& pdfPath) {
    std::lock_guard lock(mutex_);
    lastUse_ = std::chrono::steady_clock::now();
    if (document.closed || document.generation != soffice_->generation() || !soffice_->connected())
        throw RuntimeError(
            errc::kPrintFailed, QStringLiteral("the document is no longer open in LibreOffice"),
            // The LibreOffice that had it open has gone since.
            document.closed ? FailureKind::Other : FailureKind::WordProcessorCrashed);
    // What --convert-to passes for a PDF.
    const std::vector<beans::PropertyValue> props{
        prop("Overwrite", uno::Any(true)),
        prop("FilterName", uno::Any(OUString("writer_pdf_Export"))),
    };
    const uno::Sequence<beans::PropertyValue> args(props.data(), props.size());
    const OUString url = toOU(fileUrl(pdfPath));
    struct Store {
        bool stored = false;
        bool bridgeGone = false;
        QString failure;
    };
    auto store = std::make_shared<Store>();
    bool timedOut = false;
    const bool ran = runBounded(
        *document.session,
        [component = document.component, url, args, store] {
            try {
                // Even a query is a call into soffice: everything runs bounded, in the session.
                uno::Reference<frame::XStorable> storable(component, uno::UNO_QUERY_THROW);
                storable->storeToURL(url, args);
                store->stored = true;
            } catch (const lang::DisposedException& e) {
                store->failure = toQ(e.Message);
                store->bridgeGone = true;
            } catch (const uno::Exception& e) {
                store->failure = toQ(e.Message);
            }
        },
        document.bound, &timedOut);
    lastUse_ = std::chrono::steady_clock::now();
    const bool broken = ran && store->bridgeGone;
    if (!ran || timedOut || broken || !soffice_->running()) {
        if (broken) endsWithin(kCrashGrace);
        try {
            failEngine(QStringLiteral("writing the PDF of %1").arg(document.path), timedOut || !ran,
                       document.bound);
        } catch (const RuntimeError& e) {
            if (const auto full = outOfRoom(e)) throw *full;
            throw;
        }
    }
    // LibreOffice is fine; only this file could not be written.
    if (!store->stored) {
        const RuntimeError why = LibreOfficeWriteFailure(errc::kPrintFailed, store->failure);
        if (const auto full = outOfRoom(why)) throw *full;
        throw why;
    }
}

QString LoEngine::version() {
    std::lock_guard lock(mutex_);
    lastUse_ = std::chrono::steady_clock::now();
    try {
        ensureStarted();
    } catch (const RuntimeError& e) {
        const auto full = outOfRoom(e);
        // A program that is missing or will not start is LibreOffice failing, too.
        throw RuntimeError(errc::kEngineFailed, full ? full->description() : e.description(),
                           FailureKind::None, full ? full->details() : e.details());
    }
    QString version;
    try {
        WatchdogScope guard(watchdog_, timeout(), [this] { soffice_->signalKill(); });
        version = LibreOfficeVersion(soffice_->connection().remoteContext);
    } catch (const uno::Exception& e) {
        needsRestart_ = true;
        stopLocked();
        throw RuntimeError(errc::kEngineFailed,
                           QStringLiteral("LibreOffice is not answering (%1)").arg(toQ(e.Message)));
    }
    lastUse_ = std::chrono::steady_clock::now();
    return version;
}

void LoEngine::close(LoDocument& document) {
    std::lock_guard lock(mutex_);
    closeLocked(document);
}

void LoEngine::closeLocked(LoDocument& document) {
    if (document.closed) return;
    document.closed = true;
    auto session = std::move(document.session);
    auto component = std::move(document.component);
    const auto release = qScopeGuard([&] { soffice_->release(document.admitted); });
    const bool live = document.generation == soffice_->generation() && soffice_->connected();
    if (!live) return;
    --openDocuments_;
    bool timedOut = false;
    auto failed = std::make_shared<bool>(false);
    const bool ran = runBounded(
        *session,
        [component, failed] {
            try {
                uno::Reference<util::XCloseable> closeable(component, uno::UNO_QUERY);
                if (closeable.is())
                    closeable->close(true);
                else if (component.is())
                    component->dispose();
            } catch (const uno::Exception&) {
                *failed = true;
            }
        },
        document.bound, &timedOut);
    session->end();
    if (!ran || *failed) needsRestart_ = true;
    if (timedOut) stopLocked();
    lastUse_ = std::chrono::steady_clock::now();
}

}  // namespace qn::server
