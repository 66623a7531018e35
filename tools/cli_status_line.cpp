// The status line's text.

#include "cli_status_line.h"

namespace qn::cli {

QString DurationText(qint64 seconds) {
    if (seconds < 60) return QStringLiteral("less than a minute");
    // Rounds to the nearest minute: 89 s gives 119/60 = 1 and 90 s gives 120/60 = 2. Hours keep
    // minutes at two digits, so 125 min reads "2 h 05 min".
    const qint64 minutes = (seconds + 30) / 60;
    if (minutes < 60) return QStringLiteral("%1 min").arg(minutes);
    return QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString StatusLineText(const RunProgress& p) {
    QString rate = QStringLiteral("--");
    QString left = QStringLiteral("--");
    // The pace counts only documents the engine handled, while the time left covers total minus
    // done. For example, 6 handled in 120000 ms gives 3.0/min, and 30 left gives 600 s, shown as
    // "10 min".
    if (p.converterDone > 0 && p.elapsedMs > 0) {
        const double perMinute = p.converterDone * 60000.0 / p.elapsedMs;
        rate = QString::number(perMinute, 'f', 1);
        left = DurationText(qint64((p.total - p.done) * 60.0 / perMinute));
    }
    return QStringLiteral("%1/%2 done, %3 failed, %4 documents/min, %5 left")
        .arg(p.done)
        .arg(p.total)
        .arg(p.failed)
        .arg(rate, left);
}

}  // namespace qn::cli
