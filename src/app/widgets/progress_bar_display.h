#pragma once
// ProgressBar1 as the conversion sees it: a bar from 0 to 100 that shows a caption of its own.

#include <QPointer>
#include <QProgressBar>

#include "convert/progress_display.h"

namespace qn {

inline constexpr const char* kProgressBarCaption = "Progress Bar";

class ProgressBarDisplay : public ProgressDisplay {
  public:
    explicit ProgressBarDisplay(QProgressBar* bar);

    QString text() const override { return text_; }
    void setText(const QString& text) override;
    // Keeps the value as given; the bar shows it held to 0..100.
    double value() const override { return value_; }
    void setValue(double value) override;

  private:
    QPointer<QProgressBar> bar_;
    QString text_;
    double value_ = 0;
};

}  // namespace qn
