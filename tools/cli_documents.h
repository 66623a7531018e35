#pragma once
// The documents of a command-line run, from the paths given: files as they are, folders
// walked, and the paths that cannot be converted at all with the reason why.

#include <QList>
#include <QString>
#include <QStringList>

#include "cli_folder_walk.h"
#include "convert/batch_engine.h"
#include "platform/prompts.h"

namespace qn::cli {

inline constexpr const char* kDoesNotExist = "does not exist";
inline constexpr const char* kNotUtf8 = "the name is not valid UTF-8";

struct CollectedDocuments {
    QList<BatchDocument> documents;  // each source once, in the order found
    // Missing paths and what the folders could not give (failed), and file names that are not
    // valid UTF-8 (skipped); index -1.
    QList<DocumentResult> refused;
    QList<LeftOutFile> leftOut;  // files in the folders not taken, with the reason
    QStringList warnings;        // one line each, e.g. a folder that holds no document
};

// The extensions of the documents the program converts, which a folder yields by default.
QStringList ConvertedExtensions();

// The wildcards a folder's files must match, one of them: "*.doc", "*.docx" and the rest of
// ConvertedExtensions() for an empty extension, "*.EXT" otherwise ("*" gives "*.*": every file).
QStringList FolderPatterns(const QString& extension);

// The summary's lines about `leftOut`, one per reason, e.g. "N files in the folders are not Word
// documents (.doc, .docx, ...) and were left out; --extension '*' takes them", each followed by
// its paths
// when `named`. Empty when nothing was left out.
QString LeftOutText(const QList<LeftOutFile>& leftOut, const QString& extension, bool named);

// `<outputFolder>/<name without extension>.djvu`, or beside the source for an empty folder.
QString DjvuPathFor(const QString& source, const QString& outputFolder);

// What --relative keeps of a path as it was given: the path cleaned, without a leading "/" and
// without ".." parts, so that it stays below the output folder ("" for "." or "/").
QString KeptRelativePath(const QString& given);

// `<outputFolder>/<kept without its extension>.djvu`, `kept` being a document's path as
// KeptRelativePath gives it.
QString RelativeDjvuPath(const QString& kept, const QString& outputFolder);

// `paths` as given (relative to the working folder, invalid bytes kept). With `relative`, each
// result keeps the path its document was given by (a folder's files: the folder's path as given,
// then theirs within it) under `outputFolder`, and its folders are made as needed.
CollectedDocuments CollectDocuments(const QStringList& paths, const QString& extension,
                                    const QString& outputFolder, Prompts& prompts,
                                    bool relative = false);

}  // namespace qn::cli
