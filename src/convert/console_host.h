#pragma once
// The conversion run without a window: messages and progress go to the terminal.

#include <QElapsedTimer>
#include <QTextStream>

#include "convert/run_host.h"

namespace qn {

// Message boxes become lines on standard error; questions get the answer chosen up front.
class ConsolePrompts : public Prompts {
  public:
    explicit ConsolePrompts(Answer questionAnswer) : questionAnswer_(questionAnswer) {}
    Answer messageBox(const MessageBoxRequest& request) override;
    QStringList openFiles(const OpenFilesRequest&) override { return {}; }
    QString pickFolder(const QString&, const QString&) override { return {}; }
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }

    int errorCount() const { return errors_; }

  private:
    Answer questionAnswer_;
    int errors_ = 0;
};

// Keeps the bar's state for the run's own arithmetic; shows nothing by itself.
class SilentProgress : public ProgressDisplay {
  public:
    QString text() const override { return text_; }
    void setText(const QString& text) override { text_ = text; }
    double value() const override { return value_; }
    void setValue(double value) override { value_ = value; }

  private:
    QString text_ = "Progress Bar";
    double value_ = 0;
};

class ConsoleHost : public RunHost {
  public:
    ConsoleHost(QStringList documents, QString outputFolder, bool besideSource,
                QString programFolder, Prompts& prompts);

    FileList& list() override { return list_; }
    QString outputFolderText() override { return outputFolder_; }
    bool option1() override { return !besideSource_; }
    bool option2() override { return besideSource_; }
    ProgressDisplay& progressBar() override { return progress_; }
    void setPointer(int) override {}
    Prompts& prompts() override { return prompts_; }
    QString programFolder() override { return programFolder_; }
    void documentDone(const QString& source, const QString& djvu, bool converted) override;

    int converted() const { return converted_; }
    int failed() const { return failed_; }

  private:
    MemoryFileList list_;
    QString outputFolder_;
    bool besideSource_;
    QString programFolder_;
    Prompts& prompts_;
    SilentProgress progress_;
    int done_ = 0;
    int converted_ = 0;
    int failed_ = 0;
};

}  // namespace qn
