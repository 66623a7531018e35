#pragma once
// The optional skin: "x/o.cjs" in the program folder is a Qt style sheet for the main window.

#include <QString>
#include <QWidget>

namespace qn {

QString SkinFilePath(const QString& programFolder);

// Without the skin file nothing changes. With it, the window and its option buttons, check
// boxes, frames and labels take the button-face colour as background, then the style sheet is
// applied to the window. True when the skin was applied.
bool ApplySkin(QWidget& window, const QString& programFolder);

}  // namespace qn
