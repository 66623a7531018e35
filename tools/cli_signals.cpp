/*
 * Turns a signal number into the name the run's stop lines use: the three stop signals by name,
 * any other as "signal N".
 */
#include "cli_signals.h"

#include <csignal>

namespace qn::cli {

QString SignalName(int signalNumber) {
    switch (signalNumber) {
        case SIGINT:
            return QStringLiteral("SIGINT");
        case SIGTERM:
            return QStringLiteral("SIGTERM");
        case SIGHUP:
            return QStringLiteral("SIGHUP");
        default:
            return QStringLiteral("signal %1").arg(signalNumber);
    }
}

}  // namespace qn::cli
