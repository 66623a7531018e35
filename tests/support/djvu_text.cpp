/*
 * Runs djvutxt on the file, waits up to a minute, and returns whatever it printed, read as UTF-8.
 */
#include "djvu_text.h"

#include <QProcess>

namespace qn::test {

QString DjvuText(const QString& path) {
    QProcess process;
    process.start("djvutxt", {path});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace qn::test
