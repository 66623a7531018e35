/*
 * Applies the optional skin only when its style-sheet file exists. The window and its labels,
 * check boxes, option buttons and group boxes first get the application palette's button colour as
 * an opaque background. Only then is the sheet set on the window.
 */
#include "app/widgets/skin.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace qn {

namespace {
void paintBackground(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    // Without auto-fill, the palette's Window colour would not be painted behind the widget.
    widget.setAutoFillBackground(true);
}

bool takesFaceColour(const QWidget* widget) {
    return qobject_cast<const QRadioButton*>(widget) || qobject_cast<const QCheckBox*>(widget) ||
           qobject_cast<const QGroupBox*>(widget) || qobject_cast<const QLabel*>(widget);
}
}  // namespace

QString SkinFilePath(const QString& programFolder) {
    return programFolder + "/x/o.cjs";
}

bool ApplySkin(QWidget& window, const QString& programFolder) {
    const QString path = SkinFilePath(programFolder);
    if (!QFileInfo(path).isFile()) return false;

    const QColor face = QApplication::palette().color(QPalette::Button);
    paintBackground(window, face);
    // findChildren searches the whole widget tree, so nested widgets are coloured too, but only
    // those that exist at this moment.
    for (QWidget* child : window.findChildren<QWidget*>())
        if (takesFaceColour(child)) paintBackground(*child, face);

    QFile file(path);
    // A file that exists but cannot be opened still counts as applied: the colours have changed,
    // but no sheet is set.
    if (file.open(QIODevice::ReadOnly)) window.setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

}  // namespace qn
