#pragma once
// Numbered steps with one error trap, as every user-facing handler runs them.
//
// Each step returns where to go: kNext (the step written after it), kEnd (leave), or the
// label to continue at. A step that throws is reported with its label, and the handler goes
// on with `resumeAt`: the next step by default, or, for a test, the step that the test guards.

#include <functional>
#include <vector>

#include "platform/prompts.h"
#include "platform/runtime_error.h"

namespace qn {

class Steps {
  public:
    static constexpr int kNext = 0;
    static constexpr int kEnd = -1;

    struct Step {
        int label;
        std::function<int()> body;
        int resumeAt = kNext;
    };

    Steps(Prompts& prompts, QString location) : prompts_(prompts), location_(std::move(location)) {}

    void run(const std::vector<Step>& steps);

    // Told of every failure, after its box (if any) was closed.
    void onError(std::function<void(int label, const RuntimeError&)> listener) {
        errorListener_ = std::move(listener);
    }

    // Whether the failure of the step at `label` opens the error box (every one by default);
    // the listener above is told either way.
    void showBoxWhen(std::function<bool(int label)> shows) { showsBox_ = std::move(shows); }

    // The label of the step that ran last; for tests and for callers that report on their own.
    int lastLabel() const { return lastLabel_; }

  private:
    void report(const RuntimeError& error, int label);

    Prompts& prompts_;
    QString location_;
    int lastLabel_ = 0;
    std::function<void(int, const RuntimeError&)> errorListener_;
    std::function<bool(int)> showsBox_;
};

}  // namespace qn
