/*
 * Terminal side of a conversion run. Message boxes become printed lines, errors are counted, and
 * questions get the answer chosen up front. Each finished document becomes one numbered progress
 * line.
 */
#include "convert/console_host.h"

#include <cstdio>

#include "base/error_report.h"

namespace qn {

namespace {
void printLine(FILE* stream, const QString& text) {
    QString shown = text;
    // "\r\n" is replaced before a lone '\r', so a Windows line break prints as one newline rather
    // than two.
    shown.replace("\r\n", "\n").replace('\r', '\n');
    std::fprintf(stream, "%s\n", shown.toUtf8().constData());
    // Flushing after every line keeps standard output and standard error in the order they were
    // written, even when both go to one place.
    std::fflush(stream);
}
}  // namespace

Answer ConsolePrompts::messageBox(const MessageBoxRequest& request) {
    // A box counts as an error only by its caption.
    const bool isError = request.caption == kErrorCaption;
    if (isError) ++errors_;
    // Errors and questions go to standard error. Plain information goes to standard output.
    printLine(isError || request.buttons == Buttons::YesNo ? stderr : stdout, request.text);
    if (request.buttons == Buttons::Ok) return Answer::Ok;
    // The preset answer is echoed, so the log shows what the run assumed.
    printLine(stderr, questionAnswer_ == Answer::Yes ? "(answered Yes)" : "(answered No)");
    return questionAnswer_;
}

ConsoleHost::ConsoleHost(QStringList documents, QString outputFolder, bool besideSource,
                         QString programFolder, Prompts& prompts)
    : list_(std::move(documents)),
      outputFolder_(std::move(outputFolder)),
      besideSource_(besideSource),
      programFolder_(std::move(programFolder)),
      prompts_(prompts) {}

void ConsoleHost::documentDone(const QString& source, const QString& djvu, bool converted) {
    ++done_;
    (converted ? converted_ : failed_)++;
    // Example: "[3/10] converted C:/a.doc -> D:/out/a.djvu". "FAILED   " is padded to the nine
    // letters of "converted", so the paths line up.
    printLine(stdout, QString("[%1/%2] %3 %4%5")
                          .arg(done_)
                          .arg(list_.Count())
                          .arg(converted ? "converted" : "FAILED   ")
                          .arg(source)
                          .arg(converted ? " -> " + djvu : QString()));
}

}  // namespace qn
