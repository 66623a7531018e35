#pragma once
// What a command-line run prints while it goes and at its end. On a terminal one status line
// is redrawn in place; elsewhere each document gets a line. Failures always go to stderr.
//   converted SRC -> DJVU          (stdout; " (REASON)" added when the engine gives one)
//   skipped SRC                    (stdout; ": REASON" added when there is one)
//   FAILED SRC: REASON             (stderr)
// pdf2djvu's output follows, indented, for a failure, and with --verbose for every document.

#include <QString>
#include <cstdio>
#include <functional>

#include "cli_tally.h"

namespace qn::cli {

struct PrinterSettings {
    bool terminal = false;  // stdout is a terminal
    bool quiet = false;
    bool verbose = false;
};

class RunPrinter {
  public:
    RunPrinter(PrinterSettings settings, const RunTally& tally, int total,
               std::function<qint64()> elapsedMs, FILE* out = stdout, FILE* err = stderr);

    // `result` has just been added to the tally.
    void documentDone(const DocumentResult& result);
    // Redraws the status line (a document started, or time passed).
    void refresh();
    // Clears the status line and prints the summary; `stopNote` says why the run ended early,
    // `leftOut` what the folders left out (see LeftOutText). With --verbose the CPU time follows.
    void summary(double seconds, const QString& stopNote = {}, const QString& leftOut = {});

  private:
    bool statusLineShown() const { return settings_.terminal && !settings_.quiet; }
    void clearStatusLine();
    void drawStatusLine();
    void write(FILE* stream, const QString& text);

    PrinterSettings settings_;
    const RunTally& tally_;
    int total_;
    std::function<qint64()> elapsedMs_;
    FILE* out_;
    FILE* err_;
    int refused_ = 0;        // results given before the run (index -1)
    int engineSkipped_ = 0;  // left as they were: they tell nothing of the pace
    bool statusDrawn_ = false;
};

// The summary: counts and seconds, every failed document with its reason, every name passed
// over for not being valid UTF-8, and `stopNote` when given.
QString SummaryText(const RunTally& tally, double seconds, const QString& stopNote = {});

// This process's own CPU time (the word processor and pdf2djvu are not in it).
QString CpuText();

}  // namespace qn::cli
