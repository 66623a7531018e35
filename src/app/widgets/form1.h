#pragma once
// The main window: the file list, the buttons, the output-folder options and the progress bar.
// Every action of the user starts here. The window is also a host for the conversion run.

#include <QCursor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/widgets/option_button.h"
#include "app/widgets/progress_bar_display.h"
#include "convert/run_host.h"
#include "filelist/widgets/file_list_view.h"
#include "platform/prompts.h"
#include "platform/runtime_error.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qn {

class QtPrompts;

class Form1 : public QWidget, public RunHost {
    Q_OBJECT
  public:
    // `programFolder` defaults to the folder of the executable; `prompts` to Qt dialogs owned
    // by the window.
    explicit Form1(QString programFolder = {}, Prompts* prompts = nullptr,
                   QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up sequence; run once, before the window is shown.
    void Form_Load();

    // Hooks for the parts that live outside the window. Empty hooks do nothing.
    std::function<void()> startConverting;          // "Start Converting" (PushButton3)
    std::function<void()> checkWordInstalled;       // start-up step 148
    std::function<void()> checkPdfWriterInstalled;  // start-up step 150
    std::function<void()> onClose;                  // the window was closed: end the program

    // Mouse-pointer mode: 0 default, 11 hourglass (the busy marker), 99 hand picture.
    int pointerMode() const { return pointerMode_; }
    void setPointerMode(int mode);
    bool isBusy() const;
    bool hasHandPointer() const { return handPointer_.has_value(); }
    bool skinApplied() const { return skinApplied_; }

    // Option button values as the start-up restore sets them: true selects the button (and
    // runs its click handler when it was not selected), false only unselects it.
    void setOption1Value(bool value);
    void setOption2Value(bool value);

    FileListView& listView() { return *ListView1; }
    ProgressBarDisplay& progress() { return *progress_; }

    // RunHost
    FileList& list() override { return *ListView1; }
    QString outputFolderText() override;
    bool option1() override;
    bool option2() override;
    ProgressDisplay& progressBar() override { return *progress_; }
    void setPointer(int mode) override { setPointerMode(mode); }
    Prompts& prompts() override { return *prompts_; }
    QString programFolder() override { return programFolder_; }

    // Handlers, named after their control and event.
    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton5_Click();
    void PushButton6_Click();
    void PushButton7_Click();
    void Option_Click();
    void Text1_Change();

    static constexpr const char* kHelpTextStart = "Questions? Please contact Team Velmarist at ";
    static constexpr const char* kBrowseTitle = "Please select folder:";

  protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void setTabOrder();
    void watchPointer();
    void setOptionValue(OptionButton* button, OptionButton* other, bool value);
    void reportUntrapped(const RuntimeError& error);
    void wireButtons();

    QString programFolder_;
    std::unique_ptr<QtPrompts> ownPrompts_;
    Prompts* prompts_;
    int pointerMode_ = 0;
    std::optional<QCursor> handPointer_;
    bool skinApplied_ = false;
    QString lastFolderDot_;  // mirror of the setting "LastFolderDot"

  public:
    // The controls, named as the window's objects.
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton5 = nullptr;
    QPushButton* PushButton6 = nullptr;
    QPushButton* PushButton7 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QGroupBox* Frame4 = nullptr;
    OptionButton* Option1 = nullptr;
    OptionButton* Option2 = nullptr;
    QLineEdit* Text1 = nullptr;
    FileListView* ListView1 = nullptr;
    CaptionProgressBar* ProgressBar1 = nullptr;

  private:
    std::unique_ptr<ProgressBarDisplay> progress_;
};

}  // namespace qn
