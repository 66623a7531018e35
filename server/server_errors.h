#pragma once
// Error numbers and texts the word-processor server reports. Failures of its own objects are
// numbered from the automation object base; dispatch faults use the runtime's numbers. A failure
// of LibreOffice itself (it crashed, hung, or could not be started or reached) is numbered in the
// protocol's server-fault range, so the client does not reuse this process; every other error
// failed only the call that reports it.

#include "platform/automation_channel.h"
#include "platform/runtime_error.h"

namespace qn::server::errc {

constexpr int kObjectRequired = 424;
constexpr int kNotSupported = 438;  // "Object doesn't support this property or method"
constexpr int kWrongArguments = 450;
constexpr int kOpenFailed = err::kObjectErrorBase + 1;
constexpr int kEngineFailed = rpc::kServerFaultFirst;
constexpr int kPrinterRefused = err::kObjectErrorBase + 3;
constexpr int kNoOutputFile = err::kObjectErrorBase + 4;
constexpr int kPrintFailed = err::kObjectErrorBase + 5;
constexpr int kNoDocument = err::kObjectErrorBase + 6;
constexpr int kUnknownPrinter = err::kObjectErrorBase + 7;

}  // namespace qn::server::errc
