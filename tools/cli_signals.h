#pragma once
// The stop signals of quennivar-convert (SIGINT, SIGTERM, SIGHUP) and their names in its lines.

#include <QString>

#include "platform/stop_signals.h"

namespace qn::cli {

using qn::StopSignals;

// "SIGINT", "SIGTERM", "SIGHUP", or "signal N".
QString SignalName(int signalNumber);

}  // namespace qn::cli
