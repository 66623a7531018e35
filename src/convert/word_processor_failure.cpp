/*
 * Turns a word-processor RuntimeError into the failure reported for `document`, choosing the
 * wording by the error's kind.
 */
#include "convert/word_processor_failure.h"

#include "fs/output_folder_state.h"
#include "fs/path_helpers.h"
#include "platform/render_bounds.h"

namespace qn {

DocumentFailure WordProcessorFailure(const RuntimeError& error, const QString& document) {
    switch (error.kind()) {
        case FailureKind::None:
        case FailureKind::Other:
            // An error with no kind is reported as Other, keeping the error's own description and
            // details.
            return {FailureKind::Other, error.description(), error.details()};
        case FailureKind::WordProcessorCrashed:
            // Names only the file: "/a/b/report.docx" gives "… while converting report.docx".
            return {error.kind(),
                    FailureKindWords(error.kind()) + " while converting " + FileNameOf(document)};
        case FailureKind::TimedOut:
            // pdf2djvu's bound is ConverterTimeout; this one is LibreOffice's.
            return {error.kind(), "LibreOffice did not finish converting " + FileNameOf(document) +
                                      " in time (RenderTimeout)"};
        case FailureKind::OutOfMemory:
            // Out of memory also states the configured render memory limit.
            return {error.kind(), FailureKindWords(error.kind()) + " (" +
                                      MemoryAmountText(RenderMemoryLimitBytes()) + ")"};
        case FailureKind::NoSpace:
            // NoSpace is worded as a folder failure for the place the error names.
            return FolderFailure(error.kind(), error.place(), error.details());
        default:
            return {error.kind(), FailureKindWords(error.kind()), error.details()};
    }
}

}  // namespace qn
