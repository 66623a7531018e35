// A failure's kind decides what the user reads: a word-processor error's reason comes from its
// kind alone (its description names the path, whose words must not matter), a write error's errno
// and the state of a folder give the kind of an output failure.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "convert/word_processor_failure.h"
#include "fs/output_folder_state.h"
#include "platform/failure_kind.h"

namespace qn {
namespace {

// Walks every kind after None up to Other, which assumes the kinds are numbered one after another.
// Each kind needs non-empty words and a token that maps back to the same kind.
TEST(FailureKind, EveryKindHasWordsAndATokenThatNamesItAgain) {
    for (int k = int(FailureKind::None) + 1; k <= int(FailureKind::Other); ++k) {
        const auto kind = FailureKind(k);
        SCOPED_TRACE(k);
        EXPECT_FALSE(FailureKindWords(kind).isEmpty());
        EXPECT_EQ(FailureKindFromToken(FailureKindToken(kind)), kind);
    }
    // An unknown or empty token gives nullopt rather than some default kind.
    EXPECT_EQ(FailureKindFromToken("struck-by-lightning"), std::nullopt);
    EXPECT_EQ(FailureKindFromToken(""), std::nullopt);
}

TEST(FailureKind, AWordProcessorErrorIsToldByItsKindWhateverItsDescriptionSays) {
    // The path holds phrases that also appear in reasons, such as "password" and "does not exist".
    // A reason found by searching this text would be wrong, so only the kind may decide it.
    const QString document = "/in/password does not exist (damaged).docx";
    const QString description =
        "The document could not be opened: the file is empty (" + document + ")";
    struct Row {
        FailureKind kind;
        FailureKind told;
        QString reason;
    };
    // "told" is the kind expected back: None comes back as Other. For crashes and timeouts, the
    // reason names the document by file name only, without its folder.
    const Row rows[] = {
        {FailureKind::Empty, FailureKind::Empty, "the file is empty"},
        {FailureKind::Damaged, FailureKind::Damaged, "damaged or not a Word document"},
        {FailureKind::PasswordProtected, FailureKind::PasswordProtected, "password-protected"},
        {FailureKind::Missing, FailureKind::Missing, "does not exist"},
        {FailureKind::OutputFolderMissing, FailureKind::OutputFolderMissing,
         "the output folder does not exist"},
        {FailureKind::WordProcessorCrashed, FailureKind::WordProcessorCrashed,
         "the word-processor server stopped unexpectedly while converting "
         "password does not exist (damaged).docx"},
        {FailureKind::TimedOut, FailureKind::TimedOut,
         "LibreOffice did not finish converting password does not exist (damaged).docx "
         "in time (RenderTimeout)"},
        // Of no known kind: its own words are all there is.
        {FailureKind::None, FailureKind::Other, description},
        {FailureKind::Other, FailureKind::Other, description},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(FailureKindToken(row.kind).toStdString());
        // The error number stays the same in every row; only the kind changes against the one
        // description.
        const DocumentFailure failure =
            WordProcessorFailure(RuntimeError(-2147221503, description, row.kind), document);
        EXPECT_EQ(failure.kind, row.told);
        EXPECT_EQ(failure.reason.toStdString(), row.reason.toStdString());
        // Every failure converts to true, even one of no known kind.
        EXPECT_TRUE(bool(failure));
    }
}

TEST(FailureKind, AWriteErrorAndAFolderSayWhyAnOutputFailed) {
    // ENOENT and ENOTDIR both map to a missing output folder. An errno with no mapping, EIO here,
    // becomes Other.
    EXPECT_EQ(WriteErrorKind(ENOENT), FailureKind::OutputFolderMissing);
    EXPECT_EQ(WriteErrorKind(ENOTDIR), FailureKind::OutputFolderMissing);
    EXPECT_EQ(WriteErrorKind(EACCES), FailureKind::OutputFolderNotWritable);
    EXPECT_EQ(WriteErrorKind(EROFS), FailureKind::OutputFolderNotWritable);
    EXPECT_EQ(WriteErrorKind(ENOSPC), FailureKind::NoSpace);
    EXPECT_EQ(WriteErrorKind(EDQUOT), FailureKind::NoSpace);
    EXPECT_EQ(WriteErrorKind(EIO), FailureKind::Other);

    QTemporaryDir dir;
    EXPECT_EQ(OutputFolderProblem(dir.path()), FailureKind::None);
    EXPECT_EQ(OutputFolderProblem(dir.filePath("gone")), FailureKind::OutputFolderMissing);
    // A regular file standing where the folder should be counts as a missing folder, not as a
    // separate kind.
    QFile file(dir.filePath("a file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(OutputFolderProblem(file.fileName()), FailureKind::OutputFolderMissing);
    // QTemporaryDir::remove deletes the folder now, so the same path then names nothing.
    ASSERT_TRUE(dir.remove());
    EXPECT_EQ(OutputFolderProblem(dir.path()), FailureKind::OutputFolderMissing);
}

}  // namespace
}  // namespace qn
