/*
 * Keeps a process-wide title that starts as the full product name. SetAppTitle replaces it with a
 * shortened form: the name cut at its last space, then cut again while it is over 40 characters
 * and still has a space.
 */
#include "base/app_title.h"

namespace qn {

namespace {
QString& title() {
    static QString value = QString::fromLatin1(kProductName);
    return value;
}

QString cutAtLastSpace(const QString& text) {
    const qsizetype space = text.lastIndexOf(u' ');
    return space < 0 ? text : text.left(space);
}
}  // namespace

QString AppTitleFor(const QString& productName) {
    QString result = cutAtLastSpace(productName);
    while (result.size() > 40 && result.contains(u' ')) result = cutAtLastSpace(result);
    return result;
}

const QString& AppTitle() {
    return title();
}

void SetAppTitle() {
    title() = AppTitleFor(QString::fromLatin1(kProductName));
}

}  // namespace qn
