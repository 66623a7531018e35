#pragma once
// The LibreOffice engine: a headless soffice of our own, reached over a UNO pipe. Loads a
// document hidden and read-only, exports it with writer_pdf_Export (the code path of
// `soffice --convert-to pdf`), closes it. Every call to LibreOffice is bounded by a watchdog
// that kills soffice on expiry: opening and writing a document by a bound that fits it
// (RenderBound), and sooner when soffice takes no CPU time for the stall time. Each soffice
// runs with a bound on its memory; one that crashes near it failed for want of memory. soffice is
// restarted after a number of documents and after it crashed, hung or stopped answering, and is
// stopped when idle. A document it cannot open or write leaves it running for the next one. It runs
// in the server's private folder, which goes with the engine.
//
// open(), version() and stopIfIdle() belong to the thread that owns the engine (they may start
// soffice);
// exportPdf() and close() may run on a worker thread. Calls are serialised.

#include <QFileInfo>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/runtime_error.h"
#include "watchdog.h"

namespace qn::server {

struct EngineOptions {
    // 0: the document's RenderBound for opening and writing it, kCallTimeout for the rest.
    std::chrono::milliseconds callTimeout{0};
    std::chrono::milliseconds stall{60'000};
    // The data each soffice process may use; 0: no bound.
    qint64 memoryLimitBytes = 0;
    std::chrono::milliseconds startTimeout{60'000};
    std::chrono::milliseconds idleStop{60'000};
    int recycleAfterDocuments = 50;
};

// An open document. Becomes dead when soffice is restarted or the document is closed.
class LoDocument;
class MainThreadSession;
class AbortingInteractionHandler;
class SofficeInstance;

class LoEngine {
  public:
    explicit LoEngine(EngineOptions options = {});
    ~LoEngine();
    LoEngine(const LoEngine&) = delete;
    LoEngine& operator=(const LoEngine&) = delete;

    // Throws RuntimeError 53 for a missing file, errc::kOpenFailed with "The document could not
    // be opened: <reason>" for anything LibreOffice cannot load as a text document, and
    // errc::kEngineFailed with the same beginning when LibreOffice crashed or hung meanwhile.
    std::shared_ptr<LoDocument> open(const QString& path);
    // Writes the PDF to exactly `pdfPath` (overwriting). Throws RuntimeError errc::kPrintFailed
    // with the reason ("no space left in FOLDER", ...) when LibreOffice could not write it, and
    // errc::kEngineFailed when LibreOffice crashed or hung meanwhile.
    void exportPdf(LoDocument& document, const QString& pdfPath);
    // Closes without saving. Never throws.
    void close(LoDocument& document);

    // LibreOffice's version ("7.4"), from soffice itself: starts it when it is not running, so
    // it is ready for the next document. Throws RuntimeError errc::kEngineFailed when it cannot
    // be started or does not answer.
    QString version();

    // Stops soffice when no document is open and nothing happened for the idle time, or it has
    // ended on its own (its pipe sockets go with it). Returns at once while a call is in flight.
    void stopIfIdle();
    // Stops soffice now (documents become dead) and removes the private folder.
    void stop();

    // The folder of the private folder where PDFs are written before they go to their target.
    // Throws RuntimeError errc::kEngineFailed when no private folder can be made.
    QString printFolder();

    bool isRunning();
    // How often soffice was started: lets tests see recycling.
    int startCount() const;

  private:
    struct Load;

    // The steps of open(), in order; a step that fails throws the open error.
    // `bound` is the document's (documentBound()).
    std::shared_ptr<MainThreadSession> beginLoadSession(const QString& path,
                                                        std::chrono::milliseconds bound);
    void runLoad(MainThreadSession& session, const std::shared_ptr<Load>& load, const QString& path,
                 std::chrono::milliseconds bound);
    [[noreturn]] void failUnloaded(MainThreadSession& session, const Load& load,
                                   const AbortingInteractionHandler& handler, const QString& path);
    std::shared_ptr<LoDocument> openedDocument(const Load& load,
                                               std::shared_ptr<MainThreadSession> session,
                                               const QString& path);

    void ensureStarted();
    void startLocked();
    void stopLocked();
    void closeLocked(LoDocument& document);
    // soffice crashed, hung or stopped answering while doing `what` under `bound`: it is
    // stopped, and the failure is reported as errc::kEngineFailed.
    [[noreturn]] void failEngine(const QString& what, bool timedOut,
                                 std::chrono::milliseconds bound);
    // Whether soffice came near its memory bound during this document.
    bool nearMemoryLimit() const;
    std::shared_ptr<LoDocument> load(const QFileInfo& info, const QString& path);
    // A full disk's failure in place of `error`, when LibreOffice's private folder ran short.
    std::optional<RuntimeError> outOfRoom(const RuntimeError& error);
    // After the connection broke: whether soffice ends within a moment (it crashed).
    bool endsWithin(std::chrono::milliseconds grace);
    // Runs `work` on soffice's main thread, bounded by the watchdog with `bound` and the stall
    // time. False when it did not run to its end.
    bool runBounded(MainThreadSession& session, std::function<void()> work,
                    std::chrono::milliseconds bound, bool* timedOut);
    // For calls that do not depend on the document.
    std::chrono::milliseconds timeout() const;
    std::chrono::milliseconds documentBound(const QString& path) const;
    // `bound`, the stall time, and soffice's progress to tell a stall by.
    WatchdogBound boundOf(std::chrono::milliseconds bound);

    EngineOptions options_;
    std::mutex mutex_;
    Watchdog watchdog_;
    // After the watchdog, which it uses.
    std::unique_ptr<SofficeInstance> soffice_;
    std::vector<std::weak_ptr<MainThreadSession>> sessions_;
    int loadsSinceStart_ = 0;
    int openDocuments_ = 0;
    bool needsRestart_ = false;
    std::chrono::steady_clock::time_point lastUse_;
};

}  // namespace qn::server
