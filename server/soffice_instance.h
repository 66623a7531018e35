#pragma once
// One soffice of ours and the UNO connection to it: started in the server's private folder
// under a fresh, random pipe name, in a sandbox where one can be made, started again when it asks
// to (exit code 81), killed on stop with the pipe sockets it leaves. In a sandbox its pipe lies in
// the private folder, reached by path; without one, in the shared /tmp. The private folder stays
// until removeFolder().

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <memory>

#include "private_folder.h"
#include "soffice_process.h"

namespace qn::server {

class Watchdog;

struct SofficeConnection {
    css::uno::Reference<css::uno::XComponentContext> remoteContext;
    css::uno::Reference<css::frame::XDesktop2> desktop;
};

class SofficeInstance {
  public:
    // `watchdog` bounds each attempt to connect.
    explicit SofficeInstance(Watchdog& watchdog);
    ~SofficeInstance();
    SofficeInstance(const SofficeInstance&) = delete;
    SofficeInstance& operator=(const SofficeInstance&) = delete;

    // Stops the running one and starts a new soffice, connected within `timeout`. Throws
    // RuntimeError errc::kEngineFailed when it cannot be started or reached, or when it would
    // have to run without the sandbox the setting Sandbox requires.
    void start(std::chrono::milliseconds timeout);
    // Kills soffice (a no-op when none runs), drops the connection, removes its pipe sockets.
    void stop();
    // stop(), then removes the private folder.
    void removeFolder();

    // The private folder's folder for PDFs, making the private folder when there is none.
    // Throws RuntimeError errc::kEngineFailed when none can be made.
    QString printFolder();

    // The path soffice opens the document `path` by: in a sandbox, a copy of it in the private
    // folder (soffice sees nothing else of the user's); else `path` itself. Throws RuntimeError
    // errc::kOpenFailed, with the reason, when no copy can be made. Only while connected().
    QString admit(const QString& path);
    // Removes a copy admit() made; nothing for anything else.
    void release(const QString& admitted);
    bool sandboxed() const { return sandboxed_; }
    // The private folder, or nothing before it is made.
    QString folderPath() const { return folder_ ? folder_->path() : QString(); }

    // True while soffice runs; reaps it once it has ended.
    bool running() { return process_.running(); }
    bool connected() const { return connection_ != nullptr; }
    // Only while connected().
    const SofficeConnection& connection() const { return *connection_; }
    // Sends SIGKILL only; safe from any thread, for watchdogs.
    void signalKill() const { process_.signalKill(); }

    // The data each soffice started from now on may use (0: no bound).
    void setMemoryLimit(qint64 bytes) { memoryLimit_ = bytes; }
    qint64 memoryLimit() const { return memoryLimit_; }
    // Reads what soffice uses now: true when it took CPU time since the last reading. Keeps
    // the peak. For a watchdog's thread.
    bool sampleProgress();
    // The largest data size any of its processes had since forgetPeak().
    qint64 peakDataBytes() const { return peakData_; }
    void forgetPeak() { peakData_ = 0; }

    // Counts every start attempt: a document opened under an older one is dead.
    int generation() const { return generation_; }
    // How often soffice was started.
    int startCount() const { return startCount_; }

  private:
    void ensureFolder();
    // The bwrap command for the next start, or none without a sandbox.
    QStringList sandboxCommand();
    // Where soffice makes its pipe socket: its own /tmp in a sandbox, else the shared /tmp.
    QString pipeFolder() const;
    // A random pipe name nothing in pipeFolder() holds yet. Throws RuntimeError
    // errc::kEngineFailed when a few tries found none.
    QString freePipeName() const;

    Watchdog& watchdog_;
    SofficeProcess process_;
    std::unique_ptr<SofficeConnection> connection_;
    std::unique_ptr<PrivateFolder> folder_;
    QSet<QString> ownPipes_;
    int generation_ = 0;
    int startCount_ = 0;
    int admitted_ = 0;
    bool sandboxed_ = false;
    qint64 memoryLimit_ = 0;
    std::atomic<qint64> peakData_ = 0;
    std::atomic<qint64> lastCpuTicks_ = 0;
};

}  // namespace qn::server
