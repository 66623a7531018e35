#pragma once
// How many word-processor instances the batch engine renders on by default: enough to keep the
// converter workers fed, bounded by memory.

#include <QtGlobal>

namespace qn {

// What one document costs each stage in CPU seconds, measured on the test documents: LibreOffice
// renders one in about 0.17 s, pdf2djvu converts it in about 0.9 s.
inline constexpr double kRenderCpuSeconds = 0.17;
inline constexpr double kConvertCpuSeconds = 0.9;
// What one LibreOffice process holds; all of them together stay under a quarter of the memory.
inline constexpr qint64 kRenderProcessBytes = 200LL * 1024 * 1024;

// The render stage's share of the cores, rounded up, plus one so that a long document in one
// instance does not starve the converters; no more than the cores, no more than a quarter of
// `memoryBytes` holds, and at least 1. `memoryBytes` 0 (unknown) sets no memory bound.
int DefaultRenderJobs(int cpus, qint64 memoryBytes);

// The machine's physical memory in bytes, 0 when unknown.
qint64 PhysicalMemoryBytes();

}  // namespace qn
