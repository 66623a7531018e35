#pragma once
// One PDF becomes one DjVu file, all or nothing, for the window's run: pdf2djvu writes a hidden
// temporary name beside the result, which takes the final name only after a zero exit, a
// complete DjVu structure and as many pages as the PDF has. Whatever goes wrong leaves nothing
// behind, and a file already under the final name stays as it was.

#include <QString>

#include "convert/shell_wait.h"
#include "platform/failure_kind.h"

namespace qn {

class ProgressDisplay;

struct ConverterWait {
    ProgressDisplay* bar = nullptr;  // shows the waiting notice, as ShellWait does
    int startValue = 0;
    int shareCount = 1;
    ShellWaitOptions options;  // its output is captured here, whatever is set
};

// Runs the converter of `programFolder` on `pdf`. No failure when `djvu` now holds the result;
// otherwise its kind and why, in the user's words: "pdf2djvu was stopped after N seconds
// (ConverterTimeout)", "pdf2djvu failed (exit N): <its last line>", "the output folder does not
// exist", and the like.
DocumentFailure ConvertVerified(const QString& programFolder, const QString& pdf,
                                const QString& djvu, const ConverterWait& wait);

}  // namespace qn
