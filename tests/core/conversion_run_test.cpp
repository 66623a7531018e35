// The conversion run with a stand-in word processor and the real pdf2djvu.

#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/app_title.h"
#include "base/error_report.h"
#include "conversion_run_fixture.h"
#include "convert/conversion_run.h"
#include "convert/pdf_writer_record.h"
#include "fs/hidden_temporary_path.h"
#include "platform/printer_list.h"
#include "platform/registry.h"
#include "platform/settings_store.h"
#include "scoped_env.h"

using namespace qn;

using test::boxTexts;
using test::ConversionRunTest;
using test::djvuPages;

TEST_F(ConversionRunTest, EachDocumentBecomesADjvuFileThroughItsOwnInstance) {
    host.files.Add(source("a.doc"));
    host.files.Add(source("Annual.Report.docx"));
    run();

    EXPECT_EQ(outFiles(), (QStringList{"Annual.Report.djvu", "a.djvu"}))
        << "no intermediate PDF is left";
    EXPECT_EQ(djvuPages(out + "/a.djvu"), 1);
    EXPECT_EQ(djvuPages(out + "/Annual.Report.djvu"), 1);
    EXPECT_EQ(word.instancesCreated(), 2);
    EXPECT_EQ(boxTexts(host.answers), QStringList{"Done."});
    EXPECT_EQ(host.answers.boxes[0].caption, AppTitle());
    EXPECT_EQ(host.converted_, (QStringList{sources + "/a.doc", sources + "/Annual.Report.docx"}));

    EXPECT_EQ(host.bar.values.first(), 50);
    EXPECT_EQ(host.bar.texts.first(), "Processing: a.doc");
    EXPECT_EQ(host.bar.value(), 0);
    EXPECT_EQ(host.bar.text(), "Progress Bar");
    EXPECT_EQ(host.pointer, 0);
    EXPECT_TRUE(host.pointers.contains(11));

    Registry reg;
    EXPECT_EQ(reg.queryValue(PdfWriterKeyPath(), "OutputFile")->data, QByteArray());
    EXPECT_EQ(reg.queryValue(PdfWriterKeyPath(), "BypassSaveAs")->data, QByteArray("0"));
}

TEST_F(ConversionRunTest, CallsReachTheWordProcessorInOrderWithTypedNamedArguments) {
    host.files.Add(source("a.doc"));
    bool djvuExistedAtQuit = true;
    word.onCall = [&](const test::RecordedCall& call) {
        if (call.name == "Quit") djvuExistedAtQuit = QFile::exists(out + "/a.djvu");
    };
    run();

    const QString printer = "Velmarist PDF Writer on CPW2:";
    const QStringList expected = {
        "app1.put DisplayAlerts(bool:false)",
        "app1.get Documents()",
        QString("app1.Documents.call Open(str:\"%1\")").arg(sources + "/a.doc"),
        "app1.put DisplayAlerts(bool:false)",
        QString("app1.put ActivePrinter(str:\"%1\")").arg(printer),
        "app1.call PrintOut(fileName:=str:\"\", Range:=i4:0, Item:=i4:0, Copies:=i2:1, "
        "Pages:=str:\"\", PageType:=i4:0, ManualDuplexPrint:=bool:false, Collate:=bool:true, "
        "Background:=bool:true, PrintToFile:=bool:false, PrintZoomColumn:=i2:0, "
        "PrintZoomRow:=i2:0, PrintZoomPaperWidth:=i2:0, PrintZoomPaperHeight:=i2:0)",
        "app1.get Application()",
        "app1.get BackgroundPrintingStatus()",
        "app1.get Application()",
        "app1.get BackgroundPrintingStatus()",
        "app1.call Quit(Savechanges:=i4:0)",
    };
    QStringList calls;
    for (const QString& line : word.lines())
        if (!line.endsWith(".release")) calls << line;
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(djvuExistedAtQuit) << "the instance quits before the converter starts";
}

TEST_F(ConversionRunTest, FourDocumentsShowTheirShareAsEachStarts) {
    for (const char* name : {"1.doc", "2.doc", "3.doc", "4.doc"}) host.files.Add(source(name));
    run();
    QList<double> starts;
    for (double v : host.bar.values)
        if (v == 25 || v == 50 || v == 75 || v == 100) starts << v;
    EXPECT_EQ(starts.mid(0, 4), (QList<double>{25, 50, 75, 100}));
    EXPECT_EQ(outFiles().size(), 4);
}

TEST_F(ConversionRunTest, OutputPathsFollowTheChosenOption) {
    struct Case {
        const char* name;
        bool option1;
        QString folderText;    // relative to the output folder; "<none>" for a missing folder
        QString expectedDjvu;  // relative to the root
    };
    const Case cases[] = {
        {"A/b.c.doc", false, "/", "sources/A/b.c.djvu"},
        {"A/b.c.doc", true, "/", "out/b.c.djvu"},
        {"x.doc", true, "//", "out/x.djvu"},
        {"y.doc", true, "", "out/y.djvu"},  // no trailing separator typed
        {"A/z.doc", false, "<none>", "sources/A/z.djvu"},
    };
    for (const Case& c : cases) {
        host.files.Clear();
        host.answers.boxes.clear();
        host.files.Add(source(c.name));
        host.useOption1 = c.option1;
        host.useOption2 = !c.option1;
        host.folderText = c.folderText == "<none>" ? root.filePath("missing/") : out + c.folderText;
        QString printedTo;
        word.onPrinted = [&](const QString& pdf) { printedTo = pdf; };
        run();
        EXPECT_TRUE(QFile::exists(root.filePath(c.expectedDjvu)))
            << c.name << c.folderText.toStdString();
        EXPECT_EQ(boxTexts(host.answers), QStringList{"Done."}) << c.name;
        EXPECT_FALSE(QFile::exists(printedTo))
            << "intermediate PDF removed: " << printedTo.toStdString();
        if (c.option1) {
            EXPECT_EQ(QFileInfo(printedTo).absolutePath(), out) << c.name;
        }
    }
}

TEST_F(ConversionRunTest, RunsThatCannotStartSayWhyAndTouchNothing) {
    // No sandbox can be made: only the row that requires one minds.
    const test::ScopedEnv noBwrap("QN_BWRAP", "/nonexistent/bwrap");
    struct Case {
        const char* what;
        std::function<void(ConversionRunTest&)> arrange;
        QString message;
    };
    const Case cases[] = {
        {"empty list", [](ConversionRunTest&) {}, "No files added."},
        {"missing folder",
         [](ConversionRunTest& t) {
             t.host.files.Add(t.source("a.doc"));
             t.host.folderText = t.root.filePath("nowhere/");
         },
         "Folder does not exist. Please select another folder."},
        {"no option",
         [](ConversionRunTest& t) {
             t.host.files.Add(t.source("a.doc"));
             t.host.useOption1 = false;
         },
         ConversionRun::kNoOptionText},
        {"no virtual printer",
         [](ConversionRunTest& t) {
             t.host.files.Add(t.source("a.doc"));
             RemovePrinter("Velmarist PDF Writer");
         },
         PdfWriterMissingForRunText(QN_PROGRAM_DIR)},
        {"sandbox required but none can be made",
         [](ConversionRunTest& t) {
             t.host.files.Add(t.source("a.doc"));
             WriteSetting("Sandbox", "required");
         },
         "The setting Sandbox is \"required\", but LibreOffice cannot run in a sandbox here: "
         "bubblewrap (bwrap) is not installed. Nothing was converted."},
    };
    for (const Case& c : cases) {
        test::TempRegistry fresh;
        AddPrinter("Velmarist PDF Writer", "CPW2:");
        host = {};
        host.folderText = out + "/";
        c.arrange(*this);
        run();
        EXPECT_EQ(boxTexts(host.answers), QStringList{c.message}) << c.what;
        EXPECT_EQ(word.instancesCreated(), 0) << c.what;
        EXPECT_FALSE(Registry().keyExists(PdfWriterKeyPath())) << c.what;
    }
}

TEST_F(ConversionRunTest, ARunningWordProcessorIsAskedAbout) {
    host.files.Add(source("a.doc"));
    word.setRunning(true);
    host.answers.answers = {Answer::No};
    run();
    ASSERT_EQ(host.answers.boxes.size(), 1);
    EXPECT_EQ(host.answers.boxes[0].buttons, Buttons::YesNo);
    EXPECT_TRUE(host.answers.boxes[0].text.endsWith("\r\n\r\nWould you like to proceed anyway?"));
    EXPECT_EQ(word.instancesCreated(), 0);

    host.answers.answers = {Answer::Yes};
    run();
    EXPECT_EQ(boxTexts(host.answers).last(), "Done.");
    EXPECT_TRUE(QFile::exists(out + "/a.djvu"));
}

TEST_F(ConversionRunTest, AFailingDocumentIsReportedOnceAndTheRunGoesOn) {
    struct Case {
        const char* member;
        int label;
    };
    for (const Case& c : {Case{"Open", 138}, Case{"BackgroundPrintingStatus", 148}}) {
        SCOPED_TRACE(c.member);
        host.files.Clear();
        host.answers.boxes.clear();
        host.converted_.clear();
        host.failed_.clear();
        host.files.Add(source("bad.doc"));
        host.files.Add(source("good.doc"));
        word.failWhen(
            c.member, [](const QString& doc) { return doc.endsWith("bad.doc"); }, 5,
            "The document could not be opened.");
        run();
        ASSERT_EQ(host.answers.boxes.size(), 2);
        EXPECT_EQ(host.answers.boxes[0].text,
                  ErrorBoxText(sources + "/bad.doc: The document could not be opened.",
                               where::kStartConverting, c.label));
        EXPECT_EQ(host.answers.boxes[1].text, "Done.");
        EXPECT_EQ(host.failed_, QStringList{sources + "/bad.doc"});
        EXPECT_EQ(host.converted_, QStringList{sources + "/good.doc"});
        EXPECT_FALSE(QFile::exists(out + "/bad.djvu"));
        EXPECT_EQ(outFiles(), QStringList{"good.djvu"});
        word.failWhen(c.member, [](const QString&) { return false; });
        QFile::remove(out + "/good.djvu");
    }
}

TEST_F(ConversionRunTest, AConverterThatMakesNoDjvuIsReported) {
    host.files.Add(source("a.doc"));
    word.printedBytes = "not a PDF";
    run();
    ASSERT_EQ(host.answers.boxes.size(), 2);
    // The converter's exit status and its own last word on the matter.
    const QString told = host.answers.boxes[0].text;
    EXPECT_TRUE(
        told.startsWith(sources + "/a.doc: pdf2djvu failed (exit 1): Unable to load document\r\n"))
        << told.toStdString();
    EXPECT_TRUE(told.contains("at line 164"));
    EXPECT_EQ(host.failed_, QStringList{sources + "/a.doc"});
    EXPECT_TRUE(outFiles().isEmpty()) << outFiles().join(", ").toStdString();
}

TEST_F(ConversionRunTest, SameNamedDocumentsOfOneRunKeepTheirOwnResults) {
    // Every result would be x.djvu. The first document fails, so it writes nothing; the file
    // from before the run has no claim.
    for (const char* name : {"a/x.doc", "b/x.doc", "c/x.doc", "x.docx", "d/x.doc"})
        host.files.Add(source(name));
    word.failWhen("Open", [](const QString& doc) { return doc.endsWith("a/x.doc"); });
    QFile before(out + "/x.djvu");
    ASSERT_TRUE(before.open(QIODevice::WriteOnly));
    before.write("an x.djvu from before the run");
    before.close();
    run();

    EXPECT_EQ(host.results, (QStringList{out + "/x.djvu", out + "/x.doc.djvu", out + "/x.docx.djvu",
                                         out + "/x.doc (2).djvu"}));
    EXPECT_EQ(host.converted_, (QStringList{sources + "/b/x.doc", sources + "/c/x.doc",
                                            sources + "/x.docx", sources + "/d/x.doc"}));
    QStringList left = outFiles();
    left.sort();
    EXPECT_EQ(left, (QStringList{"x.djvu", "x.doc (2).djvu", "x.doc.djvu", "x.docx.djvu"}));
    for (const QString& name : left)
        EXPECT_EQ(djvuPages(out + "/" + name), 1) << name.toStdString();
    EXPECT_EQ(boxTexts(host.answers).size(), 2) << "a/x.doc's failure, then Done.";
}

TEST_F(ConversionRunTest, AUsersOwnPdfIsNeverConvertedNorDeleted) {
    for (const QString& folder : {out, sources}) {
        QFile user(folder + "/a.pdf");
        ASSERT_TRUE(user.open(QIODevice::WriteOnly));
        user.write("the user's own PDF");
    }
    host.files.Add(source("a.doc"));
    run();
    for (const QString& folder : {out, sources}) {
        QFile user(folder + "/a.pdf");
        ASSERT_TRUE(user.open(QIODevice::ReadOnly)) << folder.toStdString();
        EXPECT_EQ(user.readAll(), "the user's own PDF");
    }
    EXPECT_EQ(djvuPages(out + "/a.djvu"), 1);
}

TEST_F(ConversionRunTest, ASecondClickDuringARunDoesNothing) {
    host.files.Add(source("a.doc"));
    ConversionRun run(host, limits);
    int nestedBoxes = -1;
    word.onCall = [&](const test::RecordedCall& call) {
        if (call.name != "PrintOut") return;
        const qsizetype before = host.answers.boxes.size();
        run.PushButton3_Click();
        nestedBoxes = int(host.answers.boxes.size() - before);
        EXPECT_TRUE(run.converting());
    };
    run.PushButton3_Click();
    EXPECT_EQ(nestedBoxes, 0);
    EXPECT_EQ(word.instancesCreated(), 1);
    EXPECT_FALSE(run.converting());
}

TEST_F(ConversionRunTest, AResultThatWouldReplaceADocumentOfTheListFailsAndTouchesNothing) {
    const struct {
        const char* name;
        bool beside;
        const char* link;  // made in the output folder as a hard link to the document
    } cases[] = {
        {"trap.djvu", true, nullptr},       // beside itself, under its own name
        {"hard.doc", false, "hard.djvu"},   // another name for the same file
        {"soft.docx", false, "soft.djvu"},  // a symbolic link to it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.files.Clear();
        host.answers.boxes.clear();
        host.failed_.clear();
        host.converted_.clear();
        host.useOption1 = !c.beside;
        host.useOption2 = c.beside;
        const QString doc = source(c.name);
        if (c.link) {
            const QByteArray from = QFile::encodeName(doc);
            const QByteArray to = QFile::encodeName(out + "/" + c.link);
            ASSERT_EQ(QString(c.name).startsWith("hard") ? ::link(from, to) : ::symlink(from, to),
                      0);
        }
        host.files.Add(doc);
        host.files.Add(source("fine.doc"));
        const int instancesBefore = word.instancesCreated();
        run();

        ASSERT_EQ(host.answers.boxes.size(), 2);
        EXPECT_EQ(host.answers.boxes[0].text,
                  ErrorBoxText(doc + ": its result would replace the document itself",
                               where::kStartConverting, 134));
        EXPECT_EQ(host.failed_, QStringList{doc});
        EXPECT_EQ(host.converted_, QStringList{sources + "/fine.doc"});
        EXPECT_EQ(word.instancesCreated(), instancesBefore + 1) << "it was never opened";
        QFile kept(doc);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "a document");
        if (c.link) {
            EXPECT_TRUE(QFileInfo(out + "/" + c.link).exists());
        }
        for (const QString& folder : {sources, out})
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                EXPECT_FALSE(name.startsWith(".quennivar-")) << name.toStdString();
    }
}

// What a killed run left in the output folder and the temporary folder goes before the run
// writes there; a live run's temporary file, and its mark, stay.
TEST_F(ConversionRunTest, WhatAKilledRunLeftGoesAndALiveRunsFilesStay) {
    const auto write = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    write(out + "/.quennivar-0000000000abc.pdf");   // no mark: its owner has ended
    write(out + "/.quennivar-0000000000def.lock");  // a mark nobody holds
    write(out + "/.quennivar-0000000000def.djvu");
    const QString scratch = QDir::tempPath() + "/quennivar-pdf2djvu-Ab12Cd";
    ASSERT_TRUE(QDir().mkpath(scratch));
    const HiddenTemporary live(out, ".pdf");  // held by this process, so alive
    write(live.path());
    const QString liveName = QFileInfo(live.path()).fileName();

    host.files.Add(source("a.doc"));
    run();

    EXPECT_EQ(outFiles(), (QStringList{liveName.chopped(4) + ".lock", liveName, "a.djvu"}));
    EXPECT_FALSE(QFileInfo::exists(scratch));
}
