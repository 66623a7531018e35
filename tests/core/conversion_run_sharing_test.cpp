// The conversion run beside other runs and programs: the print lock that keeps two runs from
// swapping PDFs, and a registry that another program holds or that cannot be written.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <functional>
#include <memory>

#include "base/error_report.h"
#include "conversion_run_fixture.h"
#include "convert/pdf_writer_record.h"
#include "file_modes.h"
#include "fs/path_helpers.h"
#include "helper_process.h"
#include "lock_holders.h"
#include "platform/print_lock.h"
#include "platform/registry.h"
#include "unprivileged_rerun.h"

using namespace qn;
using test::boxTexts;
using test::ConversionRunTest;

namespace {

const bool kHelpers = test::RunHelperIfAsked(test::LockHolders());

// Whether another process could take the print lock right now.
bool freeForAnotherProcess() {
    test::HelperProcess other("try-print-lock");
    return other.finish() == 0;
}

// Whether another holder, in this process, could take the print lock right now.
bool freeHere() {
    PrintLock probe;
    return probe.tryLock();
}

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QString printedCalls(const test::FakeWord& word) {
    return word.lines().filter("PrintOut").join("\n");
}

QString busyText(const QString& document, int seconds) {
    return ErrorBoxText(QString("%1 was not printed: another conversion has been using the "
                                "virtual printer for %2 seconds.")
                            .arg(document, QString::number(seconds)),
                        where::kStartConverting, 148);
}

QString recordText(const QString& document, const QString& cause) {
    return ErrorBoxText(QString("The virtual printer could not be set to print %1: %2. Nothing "
                                "was printed.")
                            .arg(document, cause),
                        where::kStartConverting, 148);
}

}  // namespace

TEST_F(ConversionRunTest, ThePrintLockIsHeldFromTheRecordUntilThePdfIsComplete) {
    host.files.Add(source("a.doc"));
    host.files.Add(source("bad.doc"));
    host.files.Add(source("c.doc"));
    word.failWhen("BackgroundPrintingStatus",
                  [](const QString& doc) { return doc.endsWith("bad.doc"); });
    QStringList seen;  // "<call> <document>: free|held"
    bool otherProcessAtPrintOut = true;
    QString document;
    word.onCall = [&](const test::RecordedCall& call) {
        if (call.name == "Open") document = FileNameOf(call.args.value(0).toString());
        if (call.name != "Open" && call.name != "PrintOut" && call.name != "Quit") return;
        seen << QString("%1 %2: %3").arg(call.name, document, freeHere() ? "free" : "held");
        if (call.name == "PrintOut" && document == "a.doc")
            otherProcessAtPrintOut = freeForAnotherProcess();
    };
    run();

    EXPECT_EQ(seen,
              (QStringList{"Open a.doc: free", "PrintOut a.doc: held", "Quit a.doc: free",
                           "Open bad.doc: free", "PrintOut bad.doc: held", "Quit bad.doc: free",
                           "Open c.doc: free", "PrintOut c.doc: held", "Quit c.doc: free"}));
    EXPECT_FALSE(otherProcessAtPrintOut) << "another process cannot take it while a PDF is made";
    EXPECT_EQ(host.converted_, (QStringList{sources + "/a.doc", sources + "/c.doc"}));
    EXPECT_TRUE(freeForAnotherProcess()) << "released after the run";
    Registry reg;
    EXPECT_EQ(reg.queryValue(PdfWriterKeyPath(), "OutputFile")->data, QByteArray());
    EXPECT_EQ(reg.queryValue(PdfWriterKeyPath(), "BypassSaveAs")->data, QByteArray("0"));
}

TEST_F(ConversionRunTest, ADocumentWaitsWhileAnotherRunHoldsThePrinterAndGoesOnWhenItsHolderDies) {
    host.files.Add(source("a.doc"));
    test::HelperProcess holder("hold-print-lock");
    ASSERT_TRUE(holder.waitUntilReady()) << holder.output().toStdString();
    limits.lockWaitSeconds = 60;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    QTimer::singleShot(600, [&] { holder.kill(); });
    QElapsedTimer clock;
    clock.start();
    run();

    EXPECT_GE(clock.elapsed(), 550) << "it waited for the holder";
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_GE(ticks, 10) << "the window's events ran while it waited";
    EXPECT_TRUE(host.bar.texts.contains("Waiting for the virtual printer: a.doc"));
    EXPECT_EQ(boxTexts(host.answers), QStringList{"Done."});
    EXPECT_EQ(test::djvuPages(out + "/a.djvu"), 1);
}

TEST_F(ConversionRunTest, ADocumentThatWaitsTooLongForThePrinterFailsWithoutPrinting) {
    host.files.Add(source("a.doc"));
    host.files.Add(source("b.doc"));
    test::HelperProcess holder("hold-print-lock");
    ASSERT_TRUE(holder.waitUntilReady()) << holder.output().toStdString();
    limits.lockWaitSeconds = 2;
    bool printed = false;
    word.onPrinted = [&](const QString&) { printed = true; };
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds();
    run();
    const double wall = double(clock.elapsed()) / 1000;
    const double cpu = cpuSeconds() - cpuBefore;

    EXPECT_EQ(boxTexts(host.answers), (QStringList{busyText(sources + "/a.doc", 2),
                                                   busyText(sources + "/b.doc", 2), "Done."}));
    EXPECT_EQ(host.failed_, (QStringList{sources + "/a.doc", sources + "/b.doc"}));
    EXPECT_TRUE(printedCalls(word).isEmpty()) << printedCalls(word).toStdString();
    EXPECT_FALSE(printed);
    EXPECT_TRUE(outFiles().isEmpty()) << outFiles().join(", ").toStdString();
    EXPECT_EQ(word.lines().filter("call Quit").size(), 2) << "each instance still quits";
    EXPECT_GE(wall, 4.0);
    EXPECT_LT(cpu, wall * 0.25) << "waiting polls on a timer, it does not spin";
    EXPECT_EQ(holder.finish(), 0) << "the holder kept its lock throughout";
}

namespace {

struct RegistryFault {
    const char* what;
    // Makes the fault; may start a process that holds the registry.
    std::function<std::unique_ptr<test::HelperProcess>(const QString& registry)> make;
    int label;      // the step that tells it
    QString cause;  // "%1" is the registry file
};

void makeFile(const QString& path, mode_t mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.close();
    test::SetMode(path, mode);
}

}  // namespace

TEST_F(ConversionRunTest, RegistryFaultsAreToldWhereTheyHappenAndNothingIsPrinted) {
    // File permissions do not bite root: as root this runs again as an unprivileged user.
    if (test::RerunUnprivilegedWhenRoot()) return;
    const RegistryFault faults[] = {
        {"locked by another program",
         [](const QString&) {
             auto holder = std::make_unique<test::HelperProcess>("hold-registry-write");
             EXPECT_TRUE(holder->waitUntilReady()) << holder->output().toStdString();
             return holder;
         },
         148, "the settings file \"%1\" is locked by another program"},
        {"read-only",
         [](const QString& reg) {
             test::SetMode(reg, 0400);
             return nullptr;
         },
         148, "the settings file \"%1\" is read-only"},
        {"-shm left read-only",
         [](const QString& reg) {
             // What a read of the read-only registry used to leave: SQLite gives the files it
             // makes the registry's own mode.
             test::SetMode(reg, 0400);
             test::ReadWithSqliteAlone(reg);
             test::SetMode(reg, 0600);
             QFile::remove(reg + "-wal");
             EXPECT_EQ(test::ModeOf(reg + "-shm"), 0400u);
             return nullptr;
         },
         148, "the file \"%1-shm\" beside the settings file is read-only"},
        {"unreadable -shm",
         [](const QString& reg) {
             makeFile(reg + "-shm", 0);
             return nullptr;
         },
         108, "the file \"%1-shm\" beside the settings file cannot be used (Permission denied)"},
        {"folder for -wal",
         [](const QString& reg) {
             QDir().mkdir(reg + "-wal");
             return nullptr;
         },
         108, "the file \"%1-wal\" beside the settings file is not a regular file"},
    };
    for (const RegistryFault& fault : faults) {
        SCOPED_TRACE(fault.what);
        test::TempRegistry fresh;
        AddPrinter("Velmarist PDF Writer", "CPW2:");
        for (const QString& name : outFiles()) QFile::remove(out + "/" + name);
        host = {};
        host.folderText = out + "/";
        host.files.Add(source("a.doc"));
        const int printOutsBefore = word.lines().filter("PrintOut").size();
        bool printed = false;
        word.onPrinted = [&](const QString&) { printed = true; };
        const auto holder = fault.make(fresh.path());
        QElapsedTimer clock;
        clock.start();
        run();

        const QString cause = fault.cause.arg(fresh.path());
        ASSERT_FALSE(host.answers.boxes.isEmpty());
        if (fault.label == 148) {
            EXPECT_EQ(boxTexts(host.answers),
                      (QStringList{recordText(sources + "/a.doc", cause), "Done."}));
            EXPECT_EQ(host.failed_, QStringList{sources + "/a.doc"});
        } else {
            ASSERT_EQ(host.answers.boxes.size(), 1);
            const QString told = host.answers.boxes[0].text;
            EXPECT_TRUE(told.contains(cause)) << told.toStdString();
            EXPECT_TRUE(told.contains(QString(where::kStartConverting) + "at line 108"))
                << told.toStdString();
        }
        EXPECT_EQ(word.lines().filter("PrintOut").size(), printOutsBefore);
        EXPECT_FALSE(printed);
        EXPECT_TRUE(outFiles().isEmpty()) << outFiles().join(", ").toStdString();
        EXPECT_LT(clock.elapsed(), 15000) << "a locked registry is waited for a few seconds";
    }
}

TEST_F(ConversionRunTest, AReadOnlyRegistryLeavesNothingThatBreaksLaterRuns) {
    if (test::RerunUnprivilegedWhenRoot()) return;
    host.files.Add(source("a.doc"));
    test::SetMode(registry.path(), 0400);
    run();
    ASSERT_EQ(host.answers.boxes.size(), 2);
    EXPECT_TRUE(host.answers.boxes[0].text.contains("is read-only"));
    for (const char* companion : {"-wal", "-shm"}) {
        const QString path = registry.path() + companion;
        if (QFileInfo::exists(path)) {
            EXPECT_EQ(test::ModeOf(path), 0600u) << path.toStdString();
        }
    }

    test::SetMode(registry.path(), 0600);
    host.answers.boxes.clear();
    run();
    EXPECT_EQ(boxTexts(host.answers), QStringList{"Done."});
    EXPECT_EQ(test::djvuPages(out + "/a.djvu"), 1);
}

TEST_F(ConversionRunTest, ARecordThatCannotBeWrittenNeverLetsADocumentPrintIntoAnOldPath) {
    host.files.Add(source("a.doc"));
    host.files.Add(source("b.doc"));
    QStringList printedTo;
    word.onPrinted = [&](const QString& pdf) { printedTo << pdf; };
    std::unique_ptr<test::HelperProcess> holder;
    word.onCall = [&](const test::RecordedCall& call) {
        // Another program holds the registry while b.doc is printed.
        if (call.name == "Open" && call.args.value(0).toString().endsWith("b.doc")) {
            holder = std::make_unique<test::HelperProcess>("hold-registry-write");
            EXPECT_TRUE(holder->waitUntilReady()) << holder->output().toStdString();
        }
        if (call.name == "Quit" && holder) {
            EXPECT_EQ(holder->finish(), 0);
        }
    };
    run();

    ASSERT_EQ(printedTo.size(), 1);
    EXPECT_EQ(word.lines().filter("PrintOut").size(), 1) << "b.doc is not printed at all";
    EXPECT_FALSE(QFile::exists(printedTo[0])) << "a.doc's old PDF is not written again";
    EXPECT_EQ(boxTexts(host.answers),
              (QStringList{recordText(sources + "/b.doc",
                                      QString("the settings file \"%1\" is locked by another "
                                              "program")
                                          .arg(registry.path())),
                           "Done."}));
    EXPECT_EQ(host.converted_, QStringList{sources + "/a.doc"});
    EXPECT_EQ(outFiles(), QStringList{"a.djvu"});
    Registry reg;
    EXPECT_EQ(reg.queryValue(PdfWriterKeyPath(), "OutputFile")->data, QByteArray())
        << "the record no longer names a.doc's PDF";
}
