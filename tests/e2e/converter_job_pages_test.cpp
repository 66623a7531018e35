// The command line's converter stage takes a result only when it has all of the PDF's pages, and
// a failure says its kind.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "convert/converter_job.h"
#include "convert/djvu_structure.h"
#include "pdf_pages.h"

namespace qn {
namespace {

// The real converter in the program folder; the first-page-only script below runs this same
// program with --pages=1, so it produces a complete, exit-0 DjVu that still has fewer pages than
// the PDF.
const QString kRealConverter = QStringLiteral(QN_PROGRAM_DIR "/pdf2djvu/pdf2djvu");

// pages is set only by the converted signal, and failure and kind only by failed. An Outcome left
// untouched therefore means neither signal arrived before the timer ended the loop.
struct Outcome {
    std::optional<int> pages;  // converted
    QString failure;
    FailureKind kind = FailureKind::None;
};

TEST(ConverterJobPages, AWholeDjvuWithFewerPagesThanThePdfIsNotTaken) {
    // These are static because QCoreApplication keeps references to argc and argv for as long as
    // it lives.
    static int argc = 1;
    static char name[] = "converter_job_pages_test";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Converts only the first page, completely, and exits 0.
    const QString firstPageOnly = dir.filePath("first-page-only");
    QFile script(firstPageOnly);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Single quotes keep the converter's path as one word for the shell; "$@" passes the job's own
    // arguments on unchanged after --pages=1.
    script.write(("#!/bin/sh\nexec '" + kRealConverter + "' --pages=1 \"$@\"\n").toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Takes the output folder away while it converts (its arguments: -o TEMPORARY PDF).
    const QString removesFolder = dir.filePath("removes-folder");
    QFile remover(removesFolder);
    ASSERT_TRUE(remover.open(QIODevice::WriteOnly));
    // $2 is the temporary output path, so its dirname is the output folder itself. The script
    // deletes that folder, then exits 1, and the case expects OutputFolderMissing rather than a
    // plain converter failure.
    remover.write("#!/bin/sh\nrm -rf \"$(dirname \"$2\")\"\necho 'Unable to write' >&2\nexit 1\n");
    remover.close();
    remover.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    struct Case {
        const char* what;
        QString program;
        int pdfPages;
        Outcome expected;
    };
    // Each expected value is {pages, failure, kind}. The first case, {3, {}}, means 3 pages, an
    // empty reason and FailureKind::None. The second case: the script converts page 1 of 3 and
    // exits 0, yet the job must refuse the result as incomplete.
    const Case cases[] = {
        {"all three pages", kRealConverter, 3, {3, {}}},
        {"one page of three",
         firstPageOnly,
         3,
         {std::nullopt, "the result was incomplete", FailureKind::ConverterFailed}},
        {"the one page of one", firstPageOnly, 1, {1, {}}},
        {"the output folder goes away",
         removesFolder,
         1,
         {std::nullopt, "the output folder does not exist", FailureKind::OutputFolderMissing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString pdf = dir.filePath("in.pdf");
        // The folder is made again in every round because the last case deletes it.
        ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
        const QString djvu = dir.filePath("out/out.djvu");
        // Removes the previous case's DjVu so that DjVuPageCount below sees only this run's file.
        QFile::remove(djvu);
        QFile in(pdf);
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
        in.write(test::PdfWithPages(c.pdfPages));
        in.close();

        ConverterJob job(pdf, djvu, {c.program, 60, 1, std::nullopt});
        Outcome outcome;
        QEventLoop loop;
        QObject::connect(&job, &ConverterJob::converted, [&](int pages) {
            outcome.pages = pages;
            loop.quit();
        });
        QObject::connect(&job, &ConverterJob::failed, [&](FailureKind kind, const QString& reason) {
            outcome.failure = reason;
            outcome.kind = kind;
            loop.quit();
        });
        // A 60-second guard quits the loop if neither signal comes, leaving Outcome empty so the
        // expectations fail instead of the test hanging.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        job.start();
        loop.exec();

        EXPECT_EQ(outcome.failure.toStdString(), c.expected.failure.toStdString());
        EXPECT_EQ(outcome.kind, c.expected.kind);
        EXPECT_EQ(outcome.pages, c.expected.pages);
        // The file on disk must agree with the signal: the full page count on success, and nothing
        // readable (nullopt) on failure.
        EXPECT_EQ(DjvuPageCount(djvu), c.expected.pages);
        // No file with ".quennivar-" in its name may stay in the output folder, hidden files
        // included, however the job ended.
        EXPECT_TRUE(QDir(dir.filePath("out"))
                        .entryList(QDir::Files | QDir::Hidden)
                        .filter(".quennivar-")
                        .isEmpty());
        // The input PDF is gone afterwards in every case, converted or failed.
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

}  // namespace
}  // namespace qn
