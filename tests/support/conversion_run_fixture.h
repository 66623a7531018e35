/*
 * Support for conversion-run tests: one QCoreApplication for the whole test program, readers for a
 * DjVu page count and for the texts of scripted message boxes, and a fixture that rebuilds the
 * run's surroundings for each test. The fixture's members are built in declaration order, so the
 * registry exists before the fake word processor and the host, and it outlives them. SetUp
 * installs the printer and makes the source and output folders under the temporary root. Tests
 * write sources with source(), call run(), then inspect outFiles() and the fakes.
 */
#pragma once
// The conversion run over a temporary user, with a stand-in word processor, the virtual
// printer installed, folders for sources and results, and an application object for the
// run's waits.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "convert/conversion_run.h"
#include "fake_word.h"
#include "platform/printer_list.h"
#include "temp_registry.h"
#include "test_run_host.h"

namespace qn::test {

class AppEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // QCoreApplication keeps references to argc and argv, so they are static and stay valid
        // for as long as the application lives.
        static int argc = 1;
        static char name[] = "conversion_run_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QCoreApplication> app_;
};
// The variable is inline, so it has one definition across every file that includes this header,
// and the environment is registered once.
inline const auto* const kAppEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

inline int djvuPages(const QString& path) {
    QProcess djvused;
    djvused.start("djvused", {"-e", "n", path});
    djvused.waitForFinished(30000);
    // Returns -1 when djvused exits with an error; otherwise returns the page count it prints.
    return djvused.exitCode() == 0 ? djvused.readAllStandardOutput().trimmed().toInt() : -1;
}

inline QStringList boxTexts(const ScriptedPrompts& prompts) {
    QStringList texts;
    for (const MessageBoxRequest& box : prompts.boxes) texts << box.text;
    return texts;
}

class ConversionRunTest : public ::testing::Test {
  public:
    void SetUp() override {
        AddPrinter("Velmarist PDF Writer", "CPW2:");
        sources = QDir(root.filePath("sources")).absolutePath();
        out = QDir(root.filePath("out")).absolutePath();
        QDir().mkpath(sources);
        QDir().mkpath(out);
        host.folderText = out + "/";
        // Polls every 10 ms, so tests that wait on the converter stay quick.
        limits.converterPollMs = 10;
    }

    // Creates any subfolders named in the name, so sources can sit in nested folders; every source
    // holds the same short text.
    QString source(const QString& name) {
        const QString path = sources + "/" + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("a document");
        return path;
    }

    // Each call builds a new ConversionRun over the shared host and limits.
    void run() { ConversionRun(host, limits).PushButton3_Click(); }

    QStringList outFiles() const {
        // Hidden files are listed too, sorted by name.
        return QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    TempRegistry registry;
    QTemporaryDir root;
    QString sources;
    QString out;
    FakeWord word;
    TestRunHost host;
    RunLimits limits;
};

}  // namespace qn::test
