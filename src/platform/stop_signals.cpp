// The self-pipe behind StopSignals.

#include "platform/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

namespace qn {

namespace {

// g_previous[i] holds the handler that was in place for kSignals[i], so both arrays must keep this
// order.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = int(std::size(kSignals));
// Global because the handler can reach only static state; -1 outside a StopSignals lifetime, so
// only one may exist.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[kCount];

void OnSignal(int signalNumber) {
    // Saved because write may change errno under the code the signal interrupted.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds more signals than anyone needs.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    // Without a pipe no handler is installed and notifier_ stays null, which the destructor
    // checks.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &StopSignals::readPipe);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets calls the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kCount; ++i) ::sigaction(kSignals[i], &action, &g_previous[i]);
}

StopSignals::~StopSignals() {
    if (!notifier_) return;
    // The old handlers come back before the pipe closes, so no handler writes to a closed
    // descriptor.
    for (int i = 0; i < kCount; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    notifier_.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void StopSignals::readPipe() {
    unsigned char bytes[16];
    ssize_t n;
    // The nonblocking read drains every queued byte; two Ctrl-C give stopRequested(SIGINT, 1) and
    // then (SIGINT, 2).
    while ((n = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (first_ == 0) first_ = bytes[i];
            Q_EMIT stopRequested(bytes[i], ++count_);
        }
    }
}

}  // namespace qn
