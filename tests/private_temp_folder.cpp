// Every test program keeps its temporary files in a folder of its own, removed whole at its
// end. The death tests' copies of the program end with _exit, past their own clean-up; they
// inherit the folder through TMPDIR, so what they leave goes with it.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <string>

namespace {

constexpr char kOwnerVariable[] = "QN_TEST_TEMP_OWNER";

class PrivateTempFolder : public ::testing::Environment {
  public:
    void SetUp() override {
        if (qEnvironmentVariableIsSet(kOwnerVariable)) return;  // a copy of the owner
        std::string pattern = QDir::tempPath().toStdString() + "/quennivar-test-XXXXXX";
        if (!::mkdtemp(pattern.data())) return;
        // Tests that rerun themselves as another user keep their files in here too.
        ::chmod(pattern.c_str(), 0711);
        folder_ = QString::fromStdString(pattern);
        qputenv("TMPDIR", folder_.toUtf8());
        qputenv(kOwnerVariable, QByteArray::number(::getpid()));
    }
    void TearDown() override {
        if (folder_.isEmpty()) return;
        QDir(folder_).removeRecursively();
        qunsetenv(kOwnerVariable);
    }

  private:
    QString folder_;
};

const auto* const kPrivateTempFolder = ::testing::AddGlobalTestEnvironment(new PrivateTempFolder);

}  // namespace
