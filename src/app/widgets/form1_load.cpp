// Form1's start-up sequence.

#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>

#include "app/output_settings.h"
#include "app/widgets/form1.h"
#include "app/widgets/pointer_pictures.h"
#include "app/widgets/skin.h"
#include "base/app_title.h"
#include "base/error_report.h"
#include "base/steps.h"
#include "filelist/sample_files.h"
#include "fs/desktop_folder.h"
#include "fs/file_checks.h"
#include "platform/settings_store.h"

namespace qn {

void Form1::Form_Load() {
    // The setting is read afresh at each test, so the 130 test sees what the 110 build left;
    // returning 130 or 132 skips the build after it.
    const auto snapshotEmpty = [] { return ReadSetting(kSnapshotSetting, QString()).isEmpty(); };
    const QString handFile = programFolder_ + "/HAND-M.CUR";

    Steps steps(*prompts_, where::kFormLoad);
    steps.run({
        {100,
         [&] {
             skinApplied_ = ApplySkin(*this, programFolder_);
             return Steps::kNext;
         }},
        {102,
         [&] {
             setWindowTitle(QString::fromLatin1(kProductName));
             setWindowIcon(QIcon(programFolder_ + "/quennivar.png"));
             SetAppTitle();
             return Steps::kNext;
         }},
        {104, [&] { return ExistsOnDisk(handFile) ? Steps::kNext : 110; }},
        {106,
         [&] {
             // Reached only when the file exists, since 104 jumps to 110 otherwise; without it
             // handPointer_ stays empty and the custom mode shows the default pointer.
             handPointer_ = LoadPointerFile(handFile);
             return Steps::kNext;
         }},
        // Each test and the build it guards carry one label; a failed test goes on with the build.
        {110, [&] { return snapshotEmpty() ? Steps::kNext : 130; }},
        {110,
         [&] {
             BuildSampleList(programFolder_);
             return Steps::kNext;
         }},
        {130, [&] { return snapshotEmpty() ? Steps::kNext : 132; }},
        {130,
         [&] {
             BuildSampleList(programFolder_);
             return Steps::kNext;
         }},
        {132,
         [&] {
             // The default is worked out first, also when the setting exists.
             const QString desktop = SpecialFolderPath();
             // The desktop path is only the fallback for a missing setting; setting the text fires
             // Text1_Change, which writes the value back.
             Text1->setText(ReadSetting(kLocationSetting, desktop));
             return Steps::kNext;
         }},
        {134,
         [&] {
             ListView1->AddColumnHeader();
             return Steps::kNext;
         }},
        {136,
         [&] {
             ListView1->SetColumnWidth();
             return Steps::kNext;
         }},
        {138,
         [&] {
             // A stored True checks the button and unchecks the other; a stored False only
             // unchecks and runs no click handler.
             setOption1Value(SettingToBool(ReadSetting(kOption1Setting, kOption1Default)));
             return Steps::kNext;
         }},
        {140,
         [&] {
             setOption2Value(SettingToBool(ReadSetting(kOption2Setting, kOption2Default)));
             return Steps::kNext;
         }},
        {142, [&] { return Option1->isChecked() ? Steps::kNext : 146; }},
        {144,
         [&] {
             // Frame4 is set again here because a restored False runs no Option_Click to update
             // it.
             Frame4->setEnabled(true);
             return 148;
         }},
        {146,
         [&] {
             Frame4->setEnabled(false);
             return Steps::kNext;
         }},
        {148,
         [&] {
             // Both checks are hooks from outside the window and are skipped when unset.
             if (checkWordInstalled) checkWordInstalled();
             return Steps::kNext;
         }},
        {150,
         [&] {
             if (checkPdfWriterInstalled) checkPdfWriterInstalled();
             return Steps::kNext;
         }},
    });
}

}  // namespace qn
