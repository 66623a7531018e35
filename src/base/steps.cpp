/*
 * Runs a table of labelled steps in order and jumps by label when a step returns one. Any
 * exception from a step is reported against its label, and the run then goes on at that step's
 * resumeAt target.
 */
#include "base/steps.h"

#include "base/error_report.h"

namespace qn {

namespace {
std::size_t indexOf(const std::vector<Steps::Step>& steps, int label) {
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].label == label) return i;
    // A jump to a label that is not in the table aborts the program through qFatal instead of
    // running on.
    qFatal("step label %d is not in the table", label);
}
}  // namespace

void Steps::report(const RuntimeError& error, int label) {
    if (!showsBox_ || showsBox_(label)) ReportError(prompts_, error, location_, label);
    if (errorListener_) errorListener_(label, error);
}

void Steps::run(const std::vector<Step>& steps) {
    std::size_t at = 0;
    while (at < steps.size()) {
        const Step& step = steps[at];
        // Recorded before the body runs, so after a failure lastLabel names the step that failed.
        lastLabel_ = step.label;
        int next = kNext;
        try {
            next = step.body();
        } catch (const RuntimeError& error) {
            report(error, step.label);
            next = step.resumeAt;
        } catch (const std::exception& error) {
            // Any other standard exception is reported as an invalid-call error carrying its
            // what() message.
            report(RuntimeError(err::kInvalidCall, QString::fromUtf8(error.what())), step.label);
            next = step.resumeAt;
        }
        if (next == kEnd) return;
        // Labels are searched from the start of the table, so with duplicate labels the first one
        // wins; a step that returns its own label runs again.
        at = next == kNext ? at + 1 : indexOf(steps, next);
    }
}

}  // namespace qn
