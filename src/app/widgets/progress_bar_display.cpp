/*
 * Drives a CaptionProgressBar through the ProgressDisplay interface: the display keeps the text
 * and raw value it was given and forwards them to the bar, which shows the caption as given and a
 * whole number held to 0..100.
 */
#include "app/widgets/progress_bar_display.h"

#include <algorithm>
#include <cmath>

namespace qn {

void CaptionProgressBar::setCaption(const QString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    update();
}

ProgressBarDisplay::ProgressBarDisplay(CaptionProgressBar* bar) : bar_(bar) {
    bar_->setRange(0, 100);
    bar_->setTextVisible(true);
    bar_->setAlignment(Qt::AlignCenter);
    setValue(0);
    setText(QString::fromLatin1(kProgressBarCaption));
}

void ProgressBarDisplay::setText(const QString& text) {
    text_ = text;
    if (bar_) bar_->setCaption(text);
}

void ProgressBarDisplay::setValue(double value) {
    value_ = value;
    if (!bar_) return;
    // NaN shows as 0 and out-of-range values are clamped, so 150.4 shows as 100; lround rounds
    // halves away from zero, so 42.5 shows as 43. Once the bar is destroyed, the value is still
    // kept but nothing is shown.
    const double shown = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 100.0);
    bar_->setValue(static_cast<int>(std::lround(shown)));
}

}  // namespace qn
