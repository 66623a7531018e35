/*
 * Implements the "add chosen files" command. OpenDialogResult packs the dialog's chosen paths into
 * one NUL-separated string. The command's numbered steps check that string's length against
 * kOpenDialogResultLimit, split it again and add each path. When several files are chosen, part 0
 * is a shared folder or empty and the rest are names or whole paths. Each is joined to part 0 and
 * slash-normalized before it is added.
 */
#include "filelist/add_word_files.h"

#include <QFileInfo>

#include "base/app_title.h"
#include "base/error_report.h"
#include "base/steps.h"
#include "fs/path_helpers.h"

namespace qn {

namespace {
// The separator between the folder part and each name.
constexpr QChar kNul = QChar(u'\0');

// The folder part of a chosen path as the dialog gives it: no trailing "/" except for "/".
QString folderPart(const QString& path) {
    // Examples: "/a/b.doc" gives "/a", "/b.doc" gives "/", and "b.doc" gives an empty string.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}
}  // namespace

QString OpenDialogResult(const QStringList& chosenPaths) {
    if (chosenPaths.isEmpty()) return {};
    if (chosenPaths.size() == 1) return chosenPaths.first();
    const QString folder = folderPart(chosenPaths.first());
    // Stays true only if every path has the same folder part as the first.
    bool oneFolder = true;
    for (const QString& path : chosenPaths)
        if (folderPart(path) != folder) oneFolder = false;
    QString result = oneFolder ? folder : QString();
    // ["/a/x.doc","/a/y.doc"] gives "/a\0x.doc\0y.doc"; ["/a/x.doc","/b/y.doc"] gives
    // "\0/a/x.doc\0/b/y.doc".
    for (const QString& path : chosenPaths) result += kNul + (oneFolder ? FileNameOf(path) : path);
    return result;
}

void AddWordFiles(Prompts& prompts, FileList& list) {
    OpenFilesRequest request;
    QString fileName;
    QStringList parts;
    QString text;
    // Names are read from index 1, because index 0 holds the folder part.
    qsizetype first = 0, last = 0, i = 0;

    Steps(prompts, where::kAddFiles)
        .run({
            {100,
             [&] {
                 fileName.clear();
                 return Steps::kNext;
             }},
            {102,
             [&] {
                 request.multiSelect = true;
                 return Steps::kNext;
             }},
            {104,
             [&] {
                 request.title = kAddFilesTitle;
                 return Steps::kNext;
             }},
            {106,
             [&] {
                 request.filter = kAddFilesFilter;
                 request.filterIndex = 1;
                 return Steps::kNext;
             }},
            {108,
             [&] {
                 const QString result = OpenDialogResult(prompts.openFiles(request));
                 // The length is measured on the packed string before anything is added; over the
                 // limit, the message is shown and the list is unchanged.
                 if (result.size() > kOpenDialogResultLimit) {
                     prompts.messageBox({kTooManyFilesText, Buttons::Ok, Icon::None, AppTitle()});
                     return Steps::kEnd;
                 }
                 fileName = result;
                 return Steps::kNext;
             }},
            {110, [&] { return fileName.isEmpty() ? Steps::kEnd : Steps::kNext; }},
            {112,
             [&] {
                 // A single path gives one part; a cancelled dialog never gets here because step
                 // 110 ends on an empty result.
                 parts = fileName.split(kNul);
                 return Steps::kNext;
             }},
            {114, [&] { return parts.size() == 1 ? Steps::kNext : 120; }},
            {116,
             [&] {
                 // A single chosen file is added exactly as given, without slash normalization.
                 text = parts[0];
                 return Steps::kNext;
             }},
            {118,
             [&] {
                 list.Add(text);
                 return Steps::kEnd;
             }},
            {120, [&] { return parts.size() > 1 ? Steps::kNext : Steps::kEnd; }},
            {122,
             [&] {
                 first = 1;
                 return Steps::kNext;
             }},
            {124,
             [&] {
                 // The loop runs from part 1 up to and including the last part.
                 last = parts.size() - 1;
                 i = first;
                 return Steps::kNext;
             }},
            {126, [&] { return i <= last ? Steps::kNext : Steps::kEnd; }},
            {128,
             [&] {
                 // With differing folders part 0 is empty, so "/a/x.doc" becomes "//a/x.doc" until
                 // the next step collapses the slashes.
                 text = parts[0] + u'/' + parts[i];
                 return Steps::kNext;
             }},
            {130,
             [&] {
                 text = NormalizeSlashes(text);
                 return Steps::kNext;
             }},
            {132,
             [&] {
                 list.Add(text);
                 return Steps::kNext;
             }},
            {134,
             [&] {
                 ++i;
                 // Goes back to the bound test at step 126.
                 return 126;
             }},
        });
}

}  // namespace qn
