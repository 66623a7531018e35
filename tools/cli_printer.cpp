// The lines of a command-line run.

#include "cli_printer.h"

#include <sys/resource.h>

#include "cli_documents.h"
#include "cli_status_line.h"
#include "fs/name_bytes.h"

namespace qn::cli {

namespace {

// Turns converter output into lines of text. It is decoded as UTF-8 and trimmed, CRLF and a lone
// CR become LF, and each line is indented four spaces: "a\r\nb" becomes "    a\n    b\n". Output
// that is empty or only whitespace gives an empty string, which write skips.
QString Indented(const QByteArray& output) {
    QString text = QString::fromUtf8(output).trimmed();
    text.replace("\r\n", "\n").replace(u'\r', u'\n');
    if (text.isEmpty()) return {};
    return "    " + text.replace("\n", "\n    ") + "\n";
}

// A reason shown on the document's one line.
QString OneLine(QString text) {
    // Without this, a reason with a line break would split the document's line in two.
    for (const QChar c : {u'\r', u'\n', u'\t'}) text.replace(c, u' ');
    return text;
}

QString DocumentLine(const DocumentResult& r) {
    const QString source = EscapedName(r.source);
    const QString reason = OneLine(r.reason);
    // Failed falls out of the switch to the return below, as does any status not matched.
    switch (r.status) {
        case DocumentStatus::Converted:
            return "converted " + source + " -> " + EscapedName(r.djvu) +
                   (reason.isEmpty() ? QString() : " (" + reason + ")") + "\n";
        case DocumentStatus::Skipped:
            return "skipped " + source + (reason.isEmpty() ? QString() : ": " + reason) + "\n";
        case DocumentStatus::Failed:
            break;
    }
    return "FAILED " + source + ": " + reason + "\n";
}

bool IsInvalidName(const DocumentResult& r) {
    // An invalid name is told only by a Skipped status whose reason equals kNotUtf8 exactly.
    return r.status == DocumentStatus::Skipped && r.reason == QLatin1String(kNotUtf8);
}

}  // namespace

RunPrinter::RunPrinter(PrinterSettings settings, const RunTally& tally, int total,
                       std::function<qint64()> elapsedMs, FILE* out, FILE* err)
    : settings_(settings),
      tally_(tally),
      total_(total),
      elapsedMs_(std::move(elapsedMs)),
      out_(out),
      err_(err) {}

void RunPrinter::documentDone(const DocumentResult& result) {
    // Refused results are counted whatever their status, and skipped ones only when they have an
    // index. Both are subtracted from the status line's fourth count.
    if (result.index < 0)
        ++refused_;
    else if (result.status == DocumentStatus::Skipped)
        ++engineSkipped_;
    const bool failed = result.status == DocumentStatus::Failed;
    // On a terminal the status line stands for the documents that went well.
    const bool ownLine = failed || (!settings_.quiet && (!statusLineShown() || settings_.verbose));
    if (ownLine) {
        // The status line is erased first so the document's line does not continue it.
        clearStatusLine();
        write(failed ? err_ : out_, DocumentLine(result));
        // For example, "3 pages, 12.4 s"; a single page drops the "s".
        if (settings_.verbose && !failed && result.status == DocumentStatus::Converted)
            write(out_, QStringLiteral("    %1 page%2, %3 s\n")
                            .arg(result.pages)
                            .arg(result.pages == 1 ? "" : "s")
                            .arg(result.seconds, 0, 'f', 1));
        if (failed || settings_.verbose)
            write(failed ? err_ : out_, Indented(result.converterOutput));
        // The details are printed only for a failure under --verbose, after the converter's
        // output.
        if (failed && settings_.verbose) write(err_, Indented(result.details.toUtf8()));
    }
    // The status line is redrawn under whatever was just printed.
    refresh();
}

void RunPrinter::refresh() {
    if (!statusLineShown()) return;
    clearStatusLine();
    drawStatusLine();
}

void RunPrinter::summary(double seconds, const QString& stopNote, const QString& leftOut) {
    clearStatusLine();
    write(out_, SummaryText(tally_, seconds, stopNote));
    write(out_, leftOut);
    if (settings_.verbose) write(out_, CpuText());
}

void RunPrinter::clearStatusLine() {
    // The guard keeps the erase sequence off output where no status line was drawn. "\r\x1b[K"
    // returns to the start of the line and clears it.
    if (!statusDrawn_) return;
    write(out_, QStringLiteral("\r\x1b[K"));
    statusDrawn_ = false;
}

void RunPrinter::drawStatusLine() {
    const int done = tally_.done();
    // The fourth count leaves out refused and skipped results: with 10 done, 2 refused and 3
    // skipped it is 5.
    write(out_, StatusLineText({done, total_, tally_.failed(), done - refused_ - engineSkipped_,
                                elapsedMs_()}));
    statusDrawn_ = true;
}

void RunPrinter::write(FILE* stream, const QString& text) {
    if (text.isEmpty()) return;
    // The status line sits on stdout: stderr may share the terminal.
    if (stream != out_) std::fflush(out_);
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

QString SummaryText(const RunTally& tally, double seconds, const QString& stopNote) {
    // Seconds are printed to one decimal.
    QString text = QStringLiteral("%1 converted, %2 failed, %3 skipped, %4 s\n")
                       .arg(tally.converted())
                       .arg(tally.failed())
                       .arg(tally.skipped())
                       .arg(seconds, 0, 'f', 1);
    QString failures, invalidNames;
    // Failures and invalid names are collected in document order. Each list is printed under its
    // heading only when it is non-empty.
    for (const DocumentResult& r : tally.resultsInDocumentOrder()) {
        if (r.status == DocumentStatus::Failed)
            failures += "  " + EscapedName(r.source) + ": " + OneLine(r.reason) + "\n";
        else if (IsInvalidName(r))
            invalidNames += "  " + EscapedName(r.source) + "\n";
    }
    if (!failures.isEmpty()) text += "failed:\n" + failures;
    if (!invalidNames.isEmpty()) text += "skipped, the name is not valid UTF-8:\n" + invalidNames;
    if (!stopNote.isEmpty()) text += stopNote + "\n";
    return text;
}

QString CpuText() {
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    // Each time is whole seconds plus microseconds divided by 1e6, printed to two decimals.
    return QStringLiteral("cpu: %1 s user, %2 s system (this process)\n")
        .arg(self.ru_utime.tv_sec + self.ru_utime.tv_usec / 1e6, 0, 'f', 2)
        .arg(self.ru_stime.tv_sec + self.ru_stime.tv_usec / 1e6, 0, 'f', 2);
}

}  // namespace qn::cli
