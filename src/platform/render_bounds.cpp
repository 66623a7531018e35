/*
 * Works out the time and memory LibreOffice may take on one render. Each bound comes first from a
 * positive environment variable, then from the stored setting. Failing both, time is fitted to the
 * document's size and memory is shared from the machine's physical memory. The Set functions write
 * a run's choice into the environment variable, so servers started later inherit it.
 */
#include "platform/render_bounds.h"

#include <unistd.h>

#include <algorithm>

#include "platform/document_content_size.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"

namespace qn {

namespace {
constexpr char kTimeoutVariable[] = "QN_RENDER_TIMEOUT";
constexpr char kMemoryVariable[] = "QN_RENDER_MEMORY_LIMIT_MB";
constexpr qint64 kMb = 1024 * 1024;
// Time for the server to end the call and answer after its bound.
constexpr std::chrono::seconds kWaitMargin{60};

// A positive whole number from the environment, else from the settings, else 0.
int positiveValue(const char* variable, const QString& setting) {
    bool ok = false;
    // ok is false when the variable is unset or not a number, and then the setting is tried.
    const int fromRun = qEnvironmentVariableIntValue(variable, &ok);
    if (ok && fromRun > 0) return fromRun;
    try {
        const int stored = ReadSetting(setting, QString()).trimmed().toInt(&ok);
        return ok && stored > 0 ? stored : 0;
    } catch (const RuntimeError&) {
        return 0;  // an unreadable store is reported where the run writes to it
    }
}

qint64 physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
}
}  // namespace

int RenderTimeoutSeconds() {
    return positiveValue(kTimeoutVariable, QStringLiteral("RenderTimeout"));
}

void SetRunRenderTimeout(int seconds) {
    if (seconds > 0) qputenv(kTimeoutVariable, QByteArray::number(seconds));
}

std::chrono::milliseconds RenderBound(const QString& document) {
    if (const int seconds = RenderTimeoutSeconds(); seconds > 0)
        return std::chrono::seconds(seconds);
    // The size is rounded up to whole MB: 1 byte gives 1 MB, and 3 MB plus 1 byte gives 4 MB.
    const qint64 mb = (DocumentContentBytes(document) + kMb - 1) / kMb;
    // For 3 MB: 120 + 3 × 120 = 480 seconds. For 200 MB: 120 + 200 × 120 = 24120 seconds, which
    // the next line cuts to 21600. Capping mb first keeps the product small.
    const qint64 seconds =
        kRenderBaseSeconds + std::min<qint64>(mb, kRenderMaxSeconds) * kRenderSecondsPerMb;
    return std::chrono::seconds(std::min<qint64>(seconds, kRenderMaxSeconds));
}

std::chrono::milliseconds RenderWaitBound(const QString& document) {
    return RenderBound(document) + kWaitMargin;
}

int DefaultRenderMemoryMb(qint64 physicalBytes, int renderJobs) {
    // 16384 MB of memory and 4 jobs give 16384 / 2 / 4 = 2048 MB each. 1024 MB and 1 job give 512,
    // which is raised to the floor of 1024. A job count of 0 or less is treated as 1.
    const qint64 share = physicalBytes / 2 / std::max(1, renderJobs) / kMb;
    return int(std::clamp<qint64>(share, kRenderMemoryFloorMb, 1 << 30));
}

qint64 RenderMemoryLimitBytes() {
    const int mb = positiveValue(kMemoryVariable, QStringLiteral("RenderMemoryLimit"));
    // mb is widened to qint64 by the multiplication, so large limits do not overflow int.
    if (mb > 0) return mb * kMb;
    return DefaultRenderMemoryMb(physicalMemoryBytes(), 1) * kMb;
}

void SetRunRenderMemory(int limitMb, int renderJobs) {
    // Without this, a value inherited from an earlier run would win over the setting in
    // positiveValue.
    qunsetenv(kMemoryVariable);  // the setting, read afresh, unless the run gives its own
    int mb =
        limitMb > 0 ? limitMb : positiveValue(kMemoryVariable, QStringLiteral("RenderMemoryLimit"));
    if (mb <= 0) mb = DefaultRenderMemoryMb(physicalMemoryBytes(), renderJobs);
    qputenv(kMemoryVariable, QByteArray::number(mb));
}

QString MemoryAmountText(qint64 bytes) {
    // 1536 MB reads "1.5 GB". Below 1 GB the MB count is rounded up, so 1 byte reads "1 MB".
    if (bytes >= 1024 * kMb)
        return QStringLiteral("%1 GB").arg(double(bytes) / (1024 * kMb), 0, 'f', 1);
    return QStringLiteral("%1 MB").arg((bytes + kMb - 1) / kMb);
}

}  // namespace qn
