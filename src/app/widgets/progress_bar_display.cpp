#include "app/widgets/progress_bar_display.h"

#include <algorithm>
#include <cmath>

namespace qn {

ProgressBarDisplay::ProgressBarDisplay(QProgressBar* bar) : bar_(bar) {
    bar_->setRange(0, 100);
    bar_->setTextVisible(true);
    bar_->setAlignment(Qt::AlignCenter);
    setValue(0);
    setText(QString::fromLatin1(kProgressBarCaption));
}

void ProgressBarDisplay::setText(const QString& text) {
    text_ = text;
    // The bar's format gives "%" a meaning of its own; a file named "100%.doc" stays as it is.
    QString format = text;
    format.replace(u'%', QLatin1String("%%"));
    if (bar_) bar_->setFormat(format);
}

void ProgressBarDisplay::setValue(double value) {
    value_ = value;
    if (!bar_) return;
    const double shown = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 100.0);
    bar_->setValue(static_cast<int>(std::lround(shown)));
}

}  // namespace qn
