#pragma once
// A conversion-run host for tests: a list in memory, options set directly, and a bar that
// records every value and text it is given.

#include "convert/run_host.h"
#include "scripted_prompts.h"

namespace qn::test {

class RecordingBar : public ProgressDisplay {
  public:
    QString text() const override { return text_; }
    void setText(const QString& text) override { texts.append(text_ = text); }
    double value() const override { return value_; }
    void setValue(double value) override { values.append(value_ = value); }

    QStringList texts;
    QList<double> values;

  private:
    QString text_ = "Progress Bar";
    double value_ = 0;
};

class TestRunHost : public RunHost {
  public:
    FileList& list() override { return files; }
    QString outputFolderText() override { return folderText; }
    bool option1() override { return useOption1; }
    bool option2() override { return useOption2; }
    ProgressDisplay& progressBar() override { return bar; }
    void setPointer(int mode) override {
        pointer = mode;
        pointers.append(mode);
    }
    Prompts& prompts() override { return answers; }
    QString programFolder() override { return programDir; }
    void documentDone(const QString& source, const QString& djvu, bool converted) override {
        (converted ? converted_ : failed_).append(source);
        if (converted) results.append(djvu);
    }

    MemoryFileList files;
    QString folderText;
    bool useOption1 = true;
    bool useOption2 = false;
    RecordingBar bar;
    int pointer = 0;
    QList<int> pointers;
    ScriptedPrompts answers;
    QStringList converted_;
    QStringList failed_;
    QStringList results;  // the DjVu file of each converted document, in order
    QString programDir = QStringLiteral(QN_PROGRAM_DIR);
};

}  // namespace qn::test
