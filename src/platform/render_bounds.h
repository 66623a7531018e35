#pragma once
// How long and how much memory LibreOffice may take on one document. The program and its
// automation server both read the bounds here, so the server's bound and the program's wait on
// it agree. A run's own choices (quennivar-convert's options, its number of renders) reach the
// servers it starts through their environment.
//
// RenderTimeout (seconds): unset or 0 fits the bound to the document, kRenderBaseSeconds and
// kRenderSecondsPerMb more for each MB it holds, at most kRenderMaxSeconds. Either way the
// server ends a LibreOffice that makes no progress sooner.
// RenderMemoryLimit (MB): unset or 0 shares half the machine's memory among the renders that
// run at once, at least kRenderMemoryFloorMb each.

#include <QString>
#include <chrono>

namespace qn {

inline constexpr int kRenderBaseSeconds = 120;
inline constexpr int kRenderSecondsPerMb = 120;
inline constexpr int kRenderMaxSeconds = 6 * 3600;
inline constexpr int kRenderMemoryFloorMb = 1024;

// The setting RenderTimeout, or this run's --render-timeout; 0: fit the document.
int RenderTimeoutSeconds();
// This run's --render-timeout, for the servers it starts from now on.
void SetRunRenderTimeout(int seconds);
// How long LibreOffice may work on `document` in one call (open, or write its PDF).
std::chrono::milliseconds RenderBound(const QString& document);
// How long the program waits for such a call: the server's bound and a margin, so the server
// always ends the call first and says why.
std::chrono::milliseconds RenderWaitBound(const QString& document);

// The memory each LibreOffice may use, in bytes.
qint64 RenderMemoryLimitBytes();
// This run's limit for the servers it starts from now on: `limitMb` when given (> 0), else the
// setting, else half the machine's memory shared among `renderJobs`.
void SetRunRenderMemory(int limitMb, int renderJobs);
// The default share for `renderJobs` renders at once, in MB.
int DefaultRenderMemoryMb(qint64 physicalBytes, int renderJobs);

// An amount in plain units: "2.0 GB", "512 MB".
QString MemoryAmountText(qint64 bytes);

}  // namespace qn
