// Form1's command handlers: the buttons, the output-folder options and the folder text.

#include <QDesktopServices>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include "app/output_settings.h"
#include "app/widgets/form1.h"
#include "base/app_title.h"
#include "base/error_report.h"
#include "base/steps.h"
#include "filelist/add_folder.h"
#include "filelist/add_word_files.h"
#include "filelist/list_removal.h"
#include "filelist/sample_files.h"
#include "fs/browse_for_folder.h"
#include "platform/settings_store.h"

namespace qn {

// Called from the constructor after buildControls, since each button pointer must already be set.
void Form1::wireButtons() {
    const std::pair<QPushButton*, void (Form1::*)()> handlers[] = {
        {PushButton1, &Form1::PushButton1_Click}, {PushButton2, &Form1::PushButton2_Click},
        {PushButton3, &Form1::PushButton3_Click}, {PushButton4, &Form1::PushButton4_Click},
        {PushButton5, &Form1::PushButton5_Click}, {PushButton6, &Form1::PushButton6_Click},
        {PushButton7, &Form1::PushButton7_Click},
    };
    for (const auto& [button, handler] : handlers)
        connect(button, &QPushButton::clicked, this, handler);
}

void Form1::PushButton1_Click() {
    AddWordFiles(*prompts_, *ListView1);
}

// The sample command gets a callback that opens a folder with the desktop's default handler.
void Form1::PushButton2_Click() {
    LoadSampleFilesCommand(*ListView1, *prompts_, programFolder_, [](const QString& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });
}

void Form1::PushButton3_Click() {
    if (startConverting) startConverting();
}

void Form1::PushButton4_Click() {
    // The folder command gets the pointer setter, so it can change the pointer mode while it
    // works.
    AddAllWordFilesInFolder(*ListView1, *prompts_, [this](int mode) { setPointerMode(mode); });
}

void Form1::PushButton5_Click() {
    Steps steps(*prompts_, where::kHelp);
    steps.run({{100, [this] {
                    prompts_->messageBox({QString::fromLatin1(kHelpTextStart) + kContactPage,
                                          Buttons::Ok, Icon::None, AppTitle()});
                    return Steps::kNext;
                }}});
}

void Form1::PushButton6_Click() {
    ClearList(*ListView1, *prompts_, [this] { return isBusy(); });
}

void Form1::PushButton7_Click() {
    QString chosen;
    Steps steps(*prompts_, where::kBrowseOutput);
    // The folder text ends in one '/': a choice without it goes on to 106, which adds it, and one
    // with it jumps to 108. Example: "/home/u/out" becomes "/home/u/out/", "/" stays "/". A
    // cancelled dialog leaves the choice empty and 102 ends before anything is stored.
    steps.run({
        {100,
         [&] {
             // The last chosen folder is read afresh each time and passed to the dialog.
             lastFolderDot_ = ReadSetting(kLastFolderDotSetting, QString());
             chosen = BrowseForFolder(*prompts_, kBrowseTitle, lastFolderDot_);
             return Steps::kNext;
         }},
        {102, [&] { return chosen.isEmpty() ? Steps::kEnd : Steps::kNext; }},
        {104,
         [&] {
             lastFolderDot_ = chosen;
             WriteSetting(kLastFolderDotSetting, chosen);
             return Steps::kNext;
         }},
        {104, [&] { return chosen.endsWith(u'/') ? 108 : Steps::kNext; }},
        {106,
         [&] {
             Text1->setText(chosen + u'/');
             return Steps::kEnd;
         }},
        {108,
         [&] {
             Text1->setText(chosen);
             return Steps::kEnd;
         }},
    });
}

// Both settings are written from the checked states, then Frame4 is enabled only while Option1 is
// selected; a failed write shows a box and the frame is still updated.
void Form1::Option_Click() {
    try {
        WriteSetting(kOption1Setting, BoolSettingText(Option1->isChecked()));
        WriteSetting(kOption2Setting, BoolSettingText(Option2->isChecked()));
    } catch (const RuntimeError& error) {
        reportUntrapped(error);
    }
    Frame4->setEnabled(Option1->isChecked());
}

// A failed write only shows a box; the text keeps the change.
void Form1::Text1_Change() {
    try {
        WriteSetting(kLocationSetting, Text1->text());
    } catch (const RuntimeError& error) {
        reportUntrapped(error);
    }
}

}  // namespace qn
