// "Start Converting" in the window: the samples convert, the bar follows, the window stays live.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/widgets/quennivar_program.h"
#include "base/error_report.h"
#include "fake_word.h"
#include "helper_process.h"
#include "lock_holders.h"
#include "platform/printer_list.h"
#include "platform/settings_store.h"
#include "scripted_prompts.h"
#include "temp_registry.h"

using namespace qn;

namespace {

const bool kHelpers = test::RunHelperIfAsked(test::LockHolders());

// Fixture whose members are rebuilt for each test: the registry, the scripted prompts, the fake
// word processor, an empty temporary output folder and a freshly loaded program.
class StartConvertingTest : public ::testing::Test {
  protected:
    // Runs once per suite. argc and argv are static because QApplication keeps references to them
    // for as long as it lives.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "start_converting_test";
        static char* argv[] = {name, nullptr};
        // A process may hold only one QApplication, so one is made only when none exists; it is
        // never deleted, so it outlives every test.
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    void SetUp() override {
        // The printer is registered before the program is built.
        AddPrinter("Velmarist PDF Writer", "CPW2:");
        program = std::make_unique<QuennivarProgram>(QStringLiteral(QN_PROGRAM_DIR), &prompts);
        // Start-up may show message boxes. Clearing them after Form_Load means the tests' box
        // counts see only what their own clicks produce.
        program->form().Form_Load();
        prompts.boxes.clear();
        // Text1 holds the temporary folder with a trailing slash; the tests look for the .djvu
        // files there.
        program->form().Text1->setText(out.path() + "/");
    }

    test::TempRegistry registry;
    test::ScriptedPrompts prompts;
    test::FakeWord word;
    QTemporaryDir out;
    // Declared last, so it is destroyed first, while the fake word processor, the prompts and the
    // registry it used still exist.
    std::unique_ptr<QuennivarProgram> program;
};

}  // namespace

TEST_F(StartConvertingTest, TheSamplesConvertWhileTheWindowStaysLive) {
    Form1& form = program->form();
    // PushButton2 loads the samples and asks whether to open their folder; the scripted No answers
    // that question.
    prompts.answers = {Answer::No};  // do not open the samples folder
    QTest::mouseClick(form.PushButton2, Qt::LeftButton);
    const int samples = form.list().Count();
    ASSERT_GE(samples, 4);
    prompts.boxes.clear();

    QStringList captionsSeen;
    int busySeen = 0;
    QTimer watcher;
    // mouseClick returns only after the run, so these 5 ms ticks fire only if the window keeps
    // handling events during the conversion.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        captionsSeen << form.progress().text();
        if (form.isBusy()) ++busySeen;
    });
    watcher.start(5);
    // Counted after start-up, so the difference below is one instance per sample.
    const int instancesBefore = word.instancesCreated();  // start-up's check made one
    QTest::mouseClick(form.PushButton3, Qt::LeftButton);
    watcher.stop();

    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, "Done.");
    EXPECT_EQ(word.instancesCreated() - instancesBefore, samples);
    EXPECT_EQ(QDir(out.path()).entryList({"*.djvu"}, QDir::Files).size(), samples);
    // Counting hidden files as well shows that no temporary or hidden file is left beside the
    // .djvu outputs; the message lists them if any are.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), samples)
        << QDir(out.path()).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
    EXPECT_GT(busySeen, 0) << "timers ran during the run and saw the busy pointer";
    EXPECT_TRUE(captionsSeen.filter("Processing: ").size() > 0);
    // After the run, the caption and the pointer are back to their idle values.
    EXPECT_EQ(form.progress().text(), "Progress Bar");
    EXPECT_EQ(form.pointerMode(), 0);
    EXPECT_EQ(form.list().Count(), samples) << "converted items stay in the list";
}

TEST_F(StartConvertingTest, RemovalsAreRefusedWhileARunIsBusy) {
    Form1& form = program->form();
    prompts.answers = {Answer::No};
    QTest::mouseClick(form.PushButton2, Qt::LeftButton);
    const int samples = form.list().Count();
    prompts.boxes.clear();

    int countDuringRun = -1;
    // The hook acts on the first PrintOut call only; countDuringRun >= 0 stops it from running
    // again. At that point the run is busy.
    word.onCall = [&](const test::RecordedCall& call) {
        if (call.name != "PrintOut" || countDuringRun >= 0) return;
        // Clear List, then selecting item 1 and pressing Delete, both try to remove items mid-run;
        // the count must stay at the number of samples.
        QTest::mouseClick(form.PushButton6, Qt::LeftButton);  // "Clear List"
        form.list().SelectItem(1);
        QTest::keyClick(form.ListView1, Qt::Key_Delete);
        countDuringRun = form.list().Count();
    };
    QTest::mouseClick(form.PushButton3, Qt::LeftButton);
    EXPECT_EQ(countDuringRun, samples);
    EXPECT_EQ(prompts.boxes.last().text, "Done.");
}

TEST_F(StartConvertingTest, WhileAnotherConversionUsesThePrinterTheWindowWaitsLiveThenSaysWhy) {
    Form1& form = program->form();
    QFile document(out.path() + "/report.doc");
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.write("a document");
    document.close();
    form.list().Add(document.fileName());
    // With a 2-second lock timeout and the helper holding the print lock, the window waits about 2
    // s and then gives up.
    WriteSetting("PrintLockTimeout", "2");
    test::HelperProcess otherRun("hold-print-lock");
    ASSERT_TRUE(otherRun.waitUntilReady()) << otherRun.output().toStdString();
    bool printed = false;
    word.onPrinted = [&](const QString&) { printed = true; };

    QStringList captionsSeen;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] { captionsSeen << form.progress().text(); });
    // At 20 ms a tick, 2 s is about 100 ticks. Requiring at least 50 showings of the waiting
    // caption leaves room for slow ticks.
    watcher.start(20);
    QTest::mouseClick(form.PushButton3, Qt::LeftButton);
    watcher.stop();

    EXPECT_GE(captionsSeen.count("Waiting for the virtual printer: report.doc"), 50)
        << "the window kept drawing while it waited";
    // Two boxes in order: the error for the document that could not be printed, then "Done." once
    // the batch ends.
    ASSERT_EQ(prompts.boxes.size(), 2);
    EXPECT_EQ(prompts.boxes[0].text,
              ErrorBoxText(document.fileName() +
                               " was not printed: another conversion has been using the virtual "
                               "printer for 2 seconds.",
                           where::kStartConverting, 148));
    EXPECT_EQ(prompts.boxes[1].text, "Done.");
    EXPECT_FALSE(printed);
    EXPECT_EQ(form.progress().text(), "Progress Bar");
    // The helper that held the lock must itself end with status 0.
    EXPECT_EQ(otherRun.finish(), 0);
}
