// The real converter through the program folder's link: one PDF page becomes one DjVu page.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "convert/converter_command.h"
#include "convert/shell_wait.h"
#include "platform/runtime_error.h"

namespace qn {
namespace {

// Runs a tool and returns its standard output. A timeout or a nonzero exit is recorded as a test
// failure, but whatever output there is still comes back.
QString ToolOutput(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class Pdf2DjvuRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "pdf2djvu_test";
        static char* argv[] = {name, nullptr};
        // One application for the whole suite, created only if none exists yet and never deleted,
        // so later suites in the same process reuse it.
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }

    // A copy of the fixture in a folder whose name a shell or a naive split would break.
    QString nastyPdf() {
        // Spaces, double quotes, backslashes, a word starting with a dash and a non-ASCII emoji,
        // all in one folder name.
        const QString folder = dir_.filePath(QString::fromUtf8("a \"b\" \\c\\ -d 😀"));
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString pdf = folder + "/one page.pdf";
        EXPECT_TRUE(QFile::copy(QN_SOURCE_DIR "/tests/fixtures/one_page.pdf", pdf));
        return pdf;
    }

    QTemporaryDir dir_;
};

TEST_F(Pdf2DjvuRun, MakesAOnePageDjvuFromAOnePagePdf) {
    const QString pdf = nastyPdf();
    const QString djvu = QFileInfo(pdf).absolutePath() + "/one page.djvu";
    const int code =
        ShellWait(ConverterCommandLine(QN_PROGRAM_DIR, djvu, pdf), 0, nullptr, "", 100, 1);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(QFileInfo(djvu).isFile());
    // djvused -e n prints the document's page count.
    EXPECT_EQ(ToolOutput("djvused", {"-e", "n", djvu}).trimmed(), "1");
    // pdf2djvu bundles even one page with its shared annotations: a DJVM holding one DJVU page.
    const QString dump = ToolOutput("djvudump", {djvu});
    EXPECT_TRUE(dump.trimmed().startsWith("FORM:DJVM") || dump.trimmed().startsWith("FORM:DJVU"))
        << dump.toStdString();
    // The trailing space makes this count page forms only, whether or not they sit inside a DJVM
    // bundle.
    EXPECT_EQ(dump.count("FORM:DJVU "), 1) << dump.toStdString();
    // The fixture's text must come through into the DjVu text layer.
    EXPECT_TRUE(ToolOutput("djvutxt", {djvu}).contains("Hello DjVu"));
    EXPECT_TRUE(QFileInfo::exists(pdf));  // deleting the PDF is the run's business
}

TEST_F(Pdf2DjvuRun, RelativePathsStartingWithADashAreFilesNotOptions) {
    const QString previous = QDir::currentPath();
    // Makes dir_ the working folder so the dash-led names are relative paths; the previous folder
    // is restored right after the run, before any check.
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    ASSERT_TRUE(QFile::copy(QN_SOURCE_DIR "/tests/fixtures/one_page.pdf", "-in.pdf"));
    const int code = ShellWait(ConverterCommandLine(QN_PROGRAM_DIR, "-out.djvu", "-in.pdf"), 0,
                               nullptr, "", 0, 1);
    QDir::setCurrent(previous);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ToolOutput("djvused", {"-e", "n", dir_.filePath("-out.djvu")}).trimmed(), "1");
}

TEST_F(Pdf2DjvuRun, ConverterFailureShowsInTheExitCode) {
    const QString djvu = dir_.filePath("out.djvu");
    const int code = ShellWait(ConverterCommandLine(QN_PROGRAM_DIR, djvu, dir_.filePath("no.pdf")),
                               0, nullptr, "", 100, 1);
    EXPECT_GT(code, 0);
    // Passes when there is no output file, or when there is one but it is empty.
    EXPECT_FALSE(QFileInfo(djvu).isFile() && QFileInfo(djvu).size() > 0);
}

TEST_F(Pdf2DjvuRun, MissingConverterReturnsTheStartFailureAtOnce) {
    const QString pdf = nastyPdf();
    const int code = ShellWait(
        ConverterCommandLine(dir_.filePath("no program folder"), dir_.filePath("out.djvu"), pdf), 0,
        nullptr, "", 100, 1);
    // A missing program folder gives kFileNotFound offset by kObjectErrorBase straight away, not
    // an exit code from the converter.
    EXPECT_EQ(code, err::kFileNotFound + err::kObjectErrorBase);
    // The code must be negative and far below zero, so it can never equal a converter's exit
    // status, which is 0 or more.
    EXPECT_LT(code, -2147221400);
}

}  // namespace
}  // namespace qn
