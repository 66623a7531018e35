/*
 * Builds and reads back the stored list of sample documents. BuildSampleList writes
 * SampleListText, scrambled with kSampleKey, to the Snapshot setting. LoadSampleFiles reads that
 * setting and unscrambles it, then adds each path that still exists and is not listed yet, keeping
 * the stored order. After that it asks about opening the folder. LoadSampleFilesCommand runs
 * LoadSampleFiles inside Steps.
 */
#include "filelist/sample_files.h"

#include "base/app_title.h"
#include "base/error_report.h"
#include "base/steps.h"
#include "filelist/scramble_text.h"
#include "fs/file_checks.h"
#include "fs/folder_scan.h"
#include "platform/settings_store.h"

namespace qn {

QString SamplesFolder(const QString& programFolder) {
    return programFolder + QStringLiteral("/Samples/");
}

QString SampleListText(const QString& programFolder) {
    const QString folder = SamplesFolder(programFolder);
    QString text;
    for (const QString& name :
         ListFolderFiles(programFolder + QStringLiteral("/Samples"), QStringLiteral("*.*")))
        text += folder + name + u'|';
    // Drops the final "|"; an empty Samples folder gives the empty text rather than a lone
    // separator.
    if (!text.isEmpty()) text.chop(1);
    return text;
}

void BuildSampleList(const QString& programFolder) {
    WriteSetting(kSnapshotSetting, ScrambleText(SampleListText(programFolder), kSampleKey));
}

void LoadSampleFiles(FileList& list, Prompts& prompts, const QString& programFolder,
                     const std::function<void(QString)>& openFolder) {
    // A missing setting reads as the boolean default, "False"; it unscrambles to nothing
    // that exists.
    const QString stored = ReadSetting(kSnapshotSetting, QStringLiteral("False"));
    const QString plain = UnscrambleText(stored, kSampleKey);
    // Splitting an empty text would give one empty path, so no parts are made instead.
    const QStringList parts = plain.isEmpty() ? QStringList() : plain.split(u'|');
    for (const QString& path : parts)
        if (ExistsOnDisk(path) && !ListContains(list, path)) list.Add(path);

    // The question is asked whether or not any sample was added.
    const Answer answer =
        prompts.messageBox({kOpenSamplesQuestion, Buttons::YesNo, Icon::None, AppTitle()});
    // An empty openFolder is skipped even on Yes.
    if (answer == Answer::Yes && openFolder) openFolder(SamplesFolder(programFolder));
}

void LoadSampleFilesCommand(FileList& list, Prompts& prompts, const QString& programFolder,
                            const std::function<void(QString)>& openFolder) {
    Steps(prompts, where::kLoadSamples)
        .run({
            {100,
             [&] {
                 LoadSampleFiles(list, prompts, programFolder, openFolder);
                 return Steps::kNext;
             }},
        });
}

}  // namespace qn
