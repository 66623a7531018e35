// Turning the paths of the command line into documents.

#include "cli_documents.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "cli_folder_walk.h"
#include "fs/file_checks.h"
#include "fs/name_bytes.h"
#include "fs/path_helpers.h"

namespace qn::cli {

namespace {

// "(.doc, .docx, ...)", as the summary and the warnings name the converted types.
QString ConvertedTypesInWords() {
    // With the current list this gives "(.doc, .docx, .docm, .dot, .dotx, .dotm, .rtf)".
    return QStringLiteral("(.") + ConvertedExtensions().join(QLatin1String(", .")) + u')';
}

// Index -1 marks a result that never entered the batch. The failure kind is set only for Failed; a
// Skipped result keeps the default kind.
DocumentResult Refused(const QString& source, DocumentStatus status, const QString& reason,
                       FailureKind kind) {
    DocumentResult result;
    result.index = -1;
    result.source = source;
    result.status = status;
    result.reason = reason;
    if (status == DocumentStatus::Failed) result.kind = kind;
    return result;
}

// A name given with bytes that are not UTF-8 can still be looked at by those bytes.
bool IsFolderByBytes(const QString& path) {
    // stat follows symbolic links, so a link to a folder also counts as a folder.
    struct stat st {};
    return ::stat(NameBytes(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString NotUtf8FolderReason() {
    return QStringLiteral(
        "the folder's name is not valid UTF-8, so the documents in it cannot "
        "be named");
}

// Feeds one CollectedDocuments. A single seen_ set covers both lists, so a source is either added
// or refused, once, and its first appearance wins. It holds a reference to out, which must outlive
// it.
class Collector {
  public:
    Collector(const QString& outputFolder, bool relative, CollectedDocuments& out)
        : outputFolder_(outputFolder), relative_(relative), out_(out) {}

    // `kept`: the path --relative keeps for it.
    void addFile(const QString& source, const QString& kept) {
        if (seen_.contains(source)) return;
        seen_.insert(source);
        // With --relative, the output goes below the output folder along the kept path; otherwise
        // DjvuPathFor places it.
        if (relative_)
            out_.documents.append({source, RelativeDjvuPath(kept, outputFolder_), outputFolder_});
        else
            out_.documents.append({source, DjvuPathFor(source, outputFolder_)});
    }

    void refuse(const QString& source, DocumentStatus status, const QString& reason,
                FailureKind kind = FailureKind::Other) {
        if (seen_.contains(source)) return;
        seen_.insert(source);
        out_.refused.append(Refused(source, status, reason, kind));
    }

  private:
    QString outputFolder_;
    bool relative_;
    CollectedDocuments& out_;
    QSet<QString> seen_;
};

// `file`'s path below `folder`, which holds it.
QString WithinFolder(const QString& file, const QString& folder) {
    // file must start with folder. For "/a/b/c.doc" in "/a": mid gives "/b/c.doc", and the loop
    // strips it to "b/c.doc". For folder "/" the result is the same minus the root.
    QString within = file.mid(folder.size());
    while (within.startsWith(u'/')) within.remove(0, 1);
    return within;
}

// What a folder is searched for, in words.
QString WantedFiles(const QString& extension) {
    if (extension.isEmpty()) return QStringLiteral("Word documents ") + ConvertedTypesInWords();
    if (extension == QLatin1String("*")) return QStringLiteral("files");
    return QStringLiteral("files ending in .%1").arg(extension);
}

}  // namespace

// One block per reason, in the fixed order Filter, Hidden, LockFile, each only when non-empty. The
// first arg fills %1 with the count, then the multi-arg call fills %2 through %5. Two Filter files
// with no extension give "2 files in the folders are not Word documents (.doc, ...) and were left
// out; --extension '*' takes them".
QString LeftOutText(const QList<LeftOutFile>& leftOut, const QString& extension, bool named) {
    QString text;
    for (const LeftOutReason reason :
         {LeftOutReason::Filter, LeftOutReason::Hidden, LeftOutReason::LockFile}) {
        QStringList paths;
        for (const LeftOutFile& file : leftOut)
            if (file.reason == reason) paths.append(file.path);
        if (paths.isEmpty()) continue;
        const bool one = paths.size() == 1;
        const auto pick = [one](const char* single, const char* plural) {
            return QString::fromLatin1(one ? single : plural);
        };
        switch (reason) {
            case LeftOutReason::Filter: {
                const QString what =
                    extension.isEmpty()
                        ? pick("is not a Word document", "are not Word documents") + u' ' +
                              ConvertedTypesInWords()
                        : pick("does", "do") + QStringLiteral(" not end in .") + extension;
                text +=
                    QStringLiteral(
                        "%1 %2 in the folders %3 and %4 left out; --extension '*' takes %5\n")
                        .arg(paths.size())
                        .arg(pick("file", "files"), what, pick("was", "were"), pick("it", "them"));
                break;
            }
            case LeftOutReason::Hidden:
                text += QStringLiteral(
                            "%1 hidden %2 left out (%3, or a folder's on %4 way, %5 with \".\"); a "
                            "hidden file given by name is converted\n")
                            .arg(paths.size())
                            .arg(pick("file was", "files were"), pick("its name", "their names"),
                                 pick("its", "their"), pick("starts", "start"));
                break;
            case LeftOutReason::LockFile:
                text += QStringLiteral(
                            "%1 %2 left out as the word processor's lock %3 (%4 with \"~\")\n")
                            .arg(paths.size())
                            .arg(pick("file was", "files were"), pick("file", "files"),
                                 pick("its name starts", "their names start"));
                break;
        }
        // When named, each path follows on its own line, escaped and indented by two spaces.
        if (named)
            for (const QString& path : paths) text += "  " + EscapedName(path) + "\n";
    }
    return text;
}

QStringList ConvertedExtensions() {
    return {"doc", "docx", "docm", "dot", "dotx", "dotm", "rtf"};
}

QStringList FolderPatterns(const QString& extension) {
    // Any non-empty extension, "*" included, yields a single pattern; "*" gives "*.*".
    if (!extension.isEmpty()) return {QStringLiteral("*.") + extension};
    QStringList patterns;
    for (const QString& each : ConvertedExtensions()) patterns.append(QStringLiteral("*.") + each);
    return patterns;
}

QString DjvuPathFor(const QString& source, const QString& outputFolder) {
    // An empty output folder puts the output beside its source, e.g. "/in/a.doc" becomes
    // "/in/a.djvu"; the joined path goes through NormalizeSlashes.
    const QString folder = outputFolder.isEmpty() ? FolderOf(source) : outputFolder;
    return NormalizeSlashes(folder + u'/' + StripExtension(FileNameOf(source)) + ".djvu");
}

QString KeptRelativePath(const QString& given) {
    QStringList kept;
    // cleanPath first resolves inner ".." parts, so only leading ones are left to drop.
    // "../x/./y.doc" becomes "x/y.doc", "/abs/a.doc" becomes "abs/a.doc", and "." becomes "".
    for (const QString& part : QDir::cleanPath(given).split(u'/', Qt::SkipEmptyParts))
        if (part != u"." && part != u"..") kept.append(part);
    return kept.join(u'/');
}

QString RelativeDjvuPath(const QString& kept, const QString& outputFolder) {
    // Kept "x/y.doc" under "/out" gives "/out/x/y.djvu".
    const QString within = FolderOf(kept);  // "" or ending in "/"
    return NormalizeSlashes(outputFolder + u'/' + within + StripExtension(FileNameOf(kept)) +
                            ".djvu");
}

CollectedDocuments CollectDocuments(const QStringList& paths, const QString& extension,
                                    const QString& outputFolder, Prompts& prompts, bool relative) {
    CollectedDocuments out;
    Collector collector(outputFolder, relative, out);
    const QStringList patterns = FolderPatterns(extension);
    for (const QString& given : paths) {
        // Each argument is resolved against the working folder and cleaned, so the same file given
        // two ways dedups to one entry.
        const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(given));
        // Invalid bytes: a folder is Failed, because nothing inside it can be named; anything else
        // is Skipped.
        if (HasInvalidBytes(path)) {
            if (IsFolderByBytes(path))
                collector.refuse(path, DocumentStatus::Failed, NotUtf8FolderReason());
            else
                collector.refuse(path, DocumentStatus::Skipped, kNotUtf8);
        } else if (IsFolder(path)) {
            const FolderTreeFiles tree = WalkFolderTree(path, patterns, prompts);
            const QString keptFolder = KeptRelativePath(given);
            for (const QString& file : tree.files) {
                const QString within = WithinFolder(file, path);
                // Given "docs" holding ".../docs/sub/a.doc", the kept path is "docs/sub/a.doc";
                // given ".", it is "sub/a.doc".
                collector.addFile(file, keptFolder.isEmpty() ? within : keptFolder + u'/' + within);
            }
            for (const QString& name : tree.invalidNames)
                collector.refuse(name, DocumentStatus::Skipped, kNotUtf8);
            for (const UnreadPath& unread : tree.unread)
                collector.refuse(unread.path, DocumentStatus::Failed, unread.reason, unread.kind);
            out.leftOut += tree.leftOut;
            // Left-out files do not count here, so a folder holding only hidden or non-matching
            // files still draws this warning.
            if (tree.files.isEmpty() && tree.invalidNames.isEmpty() && tree.unread.isEmpty())
                out.warnings.append(QStringLiteral("the folder %1 holds no %2")
                                        .arg(EscapedName(path), WantedFiles(extension)));
        } else if (QFileInfo::exists(path)) {
            // A file named outright is taken whatever its extension, since the patterns apply only
            // to folders' contents.
            collector.addFile(path, KeptRelativePath(given));
        } else {
            collector.refuse(path, DocumentStatus::Failed, kDoesNotExist, FailureKind::Missing);
        }
    }
    // Documents keep the order of the given paths and, within each folder, the walk's order.
    return out;
}

}  // namespace qn::cli
