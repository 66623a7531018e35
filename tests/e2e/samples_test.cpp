// The shipped sample documents open in LibreOffice and carry what they promise: pages,
// headings and a table, a picture, and text in several scripts.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// On timeout the process is killed and waited for before returning, so it does not outlive the
// QProcess. The empty string returned then makes pages() give 0 and the text checks fail.
QString RunTool(const QString& program, const QStringList& arguments, int timeoutMs = 60000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class ShippedSamples : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Kept for the whole suite and deleted in TearDownTestSuite; every test reads the PDFs
        // made here.
        work = new QTemporaryDir;
        const QDir samples(QStringLiteral(QN_PROGRAM_DIR) + "/Samples");
        // A profile inside the work folder, so the conversion neither reads nor changes the user's
        // own LibreOffice profile.
        QStringList arguments{"-env:UserInstallation=file://" + work->path() + "/profile",
                              "--headless",
                              "--convert-to",
                              "pdf",
                              "--outdir",
                              work->path()};
        for (const QString& name : samples.entryList(QDir::Files, QDir::Name))
            arguments.append(samples.filePath(name));
        // A single soffice run converts every sample into the work folder, each named after its
        // source with .pdf, with up to four minutes allowed.
        RunTool("soffice", arguments, 240000);
    }
    static void TearDownTestSuite() { delete work; }

    static QString pdf(const QString& name) { return work->path() + "/" + name + ".pdf"; }
    // Finds pdfinfo's "Pages:" line; mid(6) skips those six characters, so "Pages:          3"
    // gives 3. It returns 0 when there is no such line.
    static int pages(const QString& name) {
        const QString info = RunTool("pdfinfo", {pdf(name)});
        for (const QString& line : info.split('\n'))
            if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
        return 0;
    }
    // The "-" makes pdftotext write to standard output instead of a file.
    static QString text(const QString& name) { return RunTool("pdftotext", {pdf(name), "-"}); }

    static QTemporaryDir* work;
};

QTemporaryDir* ShippedSamples::work = nullptr;

}  // namespace

TEST_F(ShippedSamples, TheReportHasSeveralPagesHeadingsAndATable) {
    EXPECT_GE(pages("Annual Report 2023"), 3);
    const QString body = text("Annual Report 2023");
    EXPECT_TRUE(body.contains("2. Sales by Region"));
    EXPECT_TRUE(body.contains("Online"));
    EXPECT_TRUE(body.contains("+28.3%"));
}

TEST_F(ShippedSamples, TheMemoCarriesAPicture) {
    EXPECT_EQ(pages("Illustrated Memo"), 1);
    const QStringList images =
        RunTool("pdfimages", {"-list", pdf("Illustrated Memo")}).split('\n', Qt::SkipEmptyParts);
    // pdfimages -list prints two header lines and then one line per image, so 3 non-empty lines
    // mean exactly one image.
    EXPECT_EQ(images.size(), 3);  // two header lines, one image
}

TEST_F(ShippedSamples, TheLetterKeepsGreekRussianAndChinese) {
    const QString body = text("Greetings in Many Languages");
    for (const char* words : {"Καλημέρα", "Доброе утро", "早上好", "Добрий ранок", "Grüße"})
        EXPECT_TRUE(body.contains(QString::fromUtf8(words))) << words;
}

TEST_F(ShippedSamples, TheMinutesAreOnePage) {
    EXPECT_EQ(pages("Meeting Minutes"), 1);
    EXPECT_TRUE(text("Meeting Minutes").contains("Garden Committee"));
}
