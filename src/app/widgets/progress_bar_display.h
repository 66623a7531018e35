#pragma once
// ProgressBar1: a bar from 0 to 100 that shows a caption of its own, and the same bar as the
// conversion sees it.

#include <QPointer>
#include <QProgressBar>

#include "convert/progress_display.h"

namespace qn {

inline constexpr const char* kProgressBarCaption = "Progress Bar";

// Shows its caption as it stands: QProgressBar's format would give "%p" and the like in a file
// name a meaning of their own.
class CaptionProgressBar : public QProgressBar {
  public:
    using QProgressBar::QProgressBar;
    QString text() const override { return caption_; }
    void setCaption(const QString& caption);

  private:
    QString caption_;
};

class ProgressBarDisplay : public ProgressDisplay {
  public:
    explicit ProgressBarDisplay(CaptionProgressBar* bar);

    QString text() const override { return text_; }
    void setText(const QString& text) override;
    // Keeps the value as given; the bar shows it held to 0..100.
    double value() const override { return value_; }
    void setValue(double value) override;

  private:
    QPointer<CaptionProgressBar> bar_;
    QString text_;
    double value_ = 0;
};

}  // namespace qn
