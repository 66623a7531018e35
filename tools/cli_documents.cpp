// Turning the paths of the command line into documents.

#include "cli_documents.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "cli_folder_walk.h"
#include "cli_names.h"
#include "filelist/add_word_files.h"
#include "fs/file_checks.h"
#include "fs/path_helpers.h"

namespace qn::cli {

namespace {

// The pattern of the dialog's first filter: "Word Documents (*.do*)|*.do*|...".
QString WordDocumentsPattern() {
    return QString::fromLatin1(kAddFilesFilter).section(u'|', 1, 1);
}

DocumentResult Refused(const QString& source, DocumentStatus status, const QString& reason) {
    DocumentResult result;
    result.index = -1;
    result.source = source;
    result.status = status;
    result.reason = reason;
    return result;
}

class Collector {
  public:
    Collector(const QString& outputFolder, CollectedDocuments& out)
        : outputFolder_(outputFolder), out_(out) {}

    void addFile(const QString& source) {
        if (seen_.contains(source)) return;
        seen_.insert(source);
        out_.documents.append({source, DjvuPathFor(source, outputFolder_)});
    }

    void refuse(const QString& source, DocumentStatus status, const QString& reason) {
        if (seen_.contains(source)) return;
        seen_.insert(source);
        out_.refused.append(Refused(source, status, reason));
    }

  private:
    QString outputFolder_;
    CollectedDocuments& out_;
    QSet<QString> seen_;
};

}  // namespace

QString FolderPattern(const QString& extension) {
    return extension.isEmpty() ? WordDocumentsPattern() : QStringLiteral("*.") + extension;
}

QString DjvuPathFor(const QString& source, const QString& outputFolder) {
    const QString folder = outputFolder.isEmpty() ? FolderOf(source) : outputFolder;
    return NormalizeSlashes(folder + u'/' + StripExtension(FileNameOf(source)) + ".djvu");
}

CollectedDocuments CollectDocuments(const QStringList& paths, const QString& extension,
                                    const QString& outputFolder, Prompts& prompts) {
    CollectedDocuments out;
    Collector collector(outputFolder, out);
    const QString pattern = FolderPattern(extension);
    for (const QString& given : paths) {
        const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(given));
        if (HasInvalidBytes(path)) {
            collector.refuse(path, DocumentStatus::Skipped, kNotUtf8);
        } else if (IsFolder(path)) {
            const FolderTreeFiles tree = WalkFolderTree(path, pattern, prompts);
            for (const QString& file : tree.files) collector.addFile(file);
            for (const QString& name : tree.invalidNames)
                collector.refuse(name, DocumentStatus::Skipped, kNotUtf8);
        } else if (QFileInfo::exists(path)) {
            collector.addFile(path);
        } else {
            collector.refuse(path, DocumentStatus::Failed, kDoesNotExist);
        }
    }
    return out;
}

}  // namespace qn::cli
