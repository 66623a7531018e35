// The documents a command-line run takes from the paths it is given, on real folders.

#include "cli_documents.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>

#include "cli_names.h"
#include "scripted_prompts.h"

namespace qn::cli {
namespace {

class CliDocuments : public ::testing::Test {
  protected:
    // Creates files below the root, and folders for entries ending in "/"; names are bytes,
    // not always UTF-8.
    void make(std::initializer_list<QByteArray> entries) {
        for (const QByteArray& entry : entries) {
            const QByteArray path = QFile::encodeName(root()) + "/" + entry;
            for (qsizetype slash = path.indexOf('/', 1); slash > 0;
                 slash = path.indexOf('/', slash + 1))
                ::mkdir(path.left(slash).constData(), 0755);
            if (entry.endsWith('/')) continue;
            FILE* file = std::fopen(path.constData(), "w");
            ASSERT_NE(file, nullptr) << path.constData();
            std::fputs("x", file);
            std::fclose(file);
        }
    }

    // QTemporaryDir cannot remove names that are not UTF-8.
    void TearDown() override {
        std::filesystem::remove_all(QFile::encodeName(root()).toStdString());
    }

    QString root() const { return dir.path(); }
    QString at(const QString& relative) const { return root() + "/" + relative; }

    QStringList sources(const CollectedDocuments& c) const {
        QStringList out;
        for (const BatchDocument& d : c.documents) out.append(d.source.mid(root().size() + 1));
        return out;
    }

    CollectedDocuments collect(const QStringList& paths, const QString& extension = {},
                               const QString& outputFolder = "/out") {
        return CollectDocuments(paths, extension, outputFolder, prompts);
    }

    QTemporaryDir dir;
    test::ScriptedPrompts prompts;
};

TEST_F(CliDocuments, AFolderYieldsItsWordDocumentsAsTheOpenDialogShowsThem) {
    make({"README.md", "notes.txt", "a.docx", "B.DOC", "c.dot", "d.docm", "~$a.docx",
          ".hidden.docx", "sub/e.doc", "sub/deeper/f.docx", "sub/g.pdf", "no-extension"});
    const CollectedDocuments c = collect({root()});
    EXPECT_EQ(sources(c), (QStringList{"a.docx", "B.DOC", "c.dot", "d.docm", "sub/e.doc",
                                       "sub/deeper/f.docx"}));
    EXPECT_TRUE(c.refused.isEmpty());
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(CliDocuments, AnExtensionTakesItsFilesAndAStarTakesEveryFile) {
    make({"README.md", "notes.txt", "a.docx", "sub/more.txt", "no-extension"});
    EXPECT_EQ(sources(collect({root()}, "txt")), (QStringList{"notes.txt", "sub/more.txt"}));
    EXPECT_EQ(sources(collect({root()}, "*")),
              (QStringList{"a.docx", "no-extension", "notes.txt", "README.md", "sub/more.txt"}));
}

TEST_F(CliDocuments, AFileGivenIsTakenAsItIsWhateverItsExtension) {
    make({"README.md", "a.docx"});
    const CollectedDocuments c = collect({at("README.md"), at("a.docx")}, "txt");
    EXPECT_EQ(sources(c), (QStringList{"README.md", "a.docx"}));
    EXPECT_EQ(c.documents[0].djvu, "/out/README.djvu");
}

TEST_F(CliDocuments, RelativePathsBecomeAbsoluteAndEachSourceIsTakenOnce) {
    make({"a.docx", "sub/b.doc"});
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root()));
    const CollectedDocuments c = collect({"a.docx", "./sub/../a.docx", ".", "sub/"});
    QDir::setCurrent(previous);
    EXPECT_EQ(sources(c), (QStringList{"a.docx", "sub/b.doc"}));
    for (const BatchDocument& d : c.documents) EXPECT_TRUE(d.source.startsWith(root()));
}

TEST_F(CliDocuments, AMissingPathFailsAsMissing) {
    const CollectedDocuments c = collect({at("gone.docx"), at("gone-folder/")});
    ASSERT_EQ(c.refused.size(), 2);
    EXPECT_EQ(c.refused[0].source, at("gone.docx"));
    EXPECT_EQ(c.refused[0].status, DocumentStatus::Failed);
    EXPECT_EQ(c.refused[0].reason, "does not exist");
    EXPECT_EQ(c.refused[0].index, -1);
    EXPECT_EQ(c.refused[1].source, at("gone-folder"));
    EXPECT_TRUE(c.documents.isEmpty());
}

TEST_F(CliDocuments, ANameThatIsNotUtf8IsSkippedNotMissing) {
    // Given on the command line (whether or not it exists), and met in a scanned folder: a
    // matching file and a folder are reported; a file the pattern does not take is not.
    make({"x\xff.docx", "in/ok.docx", "in/bad\xfe.doc", "in/other\xfe.txt", "in/dir\xfd/"});
    const CollectedDocuments c =
        collect({NameFromBytes(QFile::encodeName(root()) + "/x\xff.docx"),
                 NameFromBytes(QFile::encodeName(root()) + "/never\xff.docx"), at("in")});
    EXPECT_EQ(sources(c), (QStringList{"in/ok.docx"}));
    QStringList shown;
    for (const DocumentResult& r : c.refused) {
        EXPECT_EQ(r.status, DocumentStatus::Skipped) << r.source.toStdString();
        EXPECT_EQ(r.reason, "the name is not valid UTF-8");
        shown.append(ShownName(r.source).mid(root().size() + 1));
    }
    EXPECT_EQ(shown,
              (QStringList{"x\\xff.docx", "never\\xff.docx", "in/bad\\xfe.doc", "in/dir\\xfd"}));
}

TEST_F(CliDocuments, TheDjvuGoesToTheOutputFolderOrBesideTheSource) {
    const struct {
        const char* source;
        const char* folder;
        const char* djvu;
    } cases[] = {
        {"/in/a.docx", "/out", "/out/a.djvu"},
        {"/in/a.b.doc", "/out", "/out/a.b.djvu"},
        {"/in/noext", "/out", "/out/noext.djvu"},
        {"/in/.profile", "/out", "/out/.profile.djvu"},
        {"/in/a.docx", "/", "/a.djvu"},
        {"/in/sub/a.docx", "", "/in/sub/a.djvu"},
        {"/a.doc", "", "/a.djvu"},
    };
    for (const auto& c : cases) EXPECT_EQ(DjvuPathFor(c.source, c.folder), c.djvu) << c.source;
}

TEST(CliFolderPattern, TheDefaultIsTheOpenDialogsWordDocumentsFilter) {
    EXPECT_EQ(FolderPattern(""), "*.do*");
    EXPECT_EQ(FolderPattern("*"), "*.*");
    EXPECT_EQ(FolderPattern("rtf"), "*.rtf");
}

}  // namespace
}  // namespace qn::cli
