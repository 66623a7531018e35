/*
 * Supplies one QApplication for the whole test program through a gtest global environment, and a
 * Form1Test fixture in which every test gets a temporary registry, a temporary program folder
 * holding Samples/sample.doc, and scripted prompts. A test copies further resource files in with
 * ship, then builds the window with create, or with load, which also runs Form_Load.
 */
#pragma once
// A main window over a temporary registry and a temporary program folder, with prompts answered
// in advance.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/widgets/form1.h"
#include "platform/settings_store.h"
#include "scripted_prompts.h"
#include "temp_registry.h"

namespace qn::test {

class QtApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "form1_test";
        static char* argv[] = {name, nullptr};
        // argc and argv are static because QApplication keeps them; an application made elsewhere
        // first is left alone.
        if (!QApplication::instance()) app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QApplication> app_;
};

// Being inline, this registers the environment once per program, however many test files include
// the header.
inline const auto* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

class Form1Test : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(programDir.isValid());
        ASSERT_TRUE(QDir(programDir.path()).mkpath("Samples"));
        QFile sample(programDir.filePath("Samples/sample.doc"));
        ASSERT_TRUE(sample.open(QIODevice::WriteOnly));
        sample.write("sample");
    }

    // Puts a file shipped with the program into the temporary program folder.
    void ship(const QString& relativePath) {
        const QString target = programDir.filePath(relativePath);
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(QN_SOURCE_DIR "/resources/") + relativePath, target));
    }

    Form1& create() {
        form = std::make_unique<Form1>(programDir.path(), &prompts);
        return *form;
    }

    Form1& load() {
        create().Form_Load();
        return *form;
    }

    static QString stored(const char* key) { return ReadSetting(key, "<missing>"); }

    TempRegistry registry;
    QTemporaryDir programDir;
    ScriptedPrompts prompts;
    std::unique_ptr<Form1> form;
};

}  // namespace qn::test
