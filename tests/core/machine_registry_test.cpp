// The machine-wide registry: found beside the executable or through QUENNIVAR_MACHINE_REGISTRY,
// it names the word-processor server and adds printers wherever this user's registry is silent,
// and this user's entries win over it.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "listed_word_server.h"
#include "platform/automation_client.h"
#include "platform/machine_registry.h"
#include "platform/printer_list.h"
#include "platform/registry.h"
#include "platform/runtime_error.h"
#include "platform/server_pool.h"
#include "temp_registry.h"

using namespace qn;

namespace {

const bool kServes = test::RunListedWordServerIfAsked();

const QString kLocalServer = QStringLiteral("Software\\Classes\\Word.Application\\LocalServer");

QString SelfPath() {
    // Resolves the /proc/self/exe link to the running test executable's absolute path, which is
    // Linux-specific; the server tests register this path so the executable itself is started as
    // the word-processor server.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

// A fresh user (an empty registry of their own) on a machine whose registry is `machine()`.
class MachineRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The variable names a file inside the fresh temporary folder that does not exist yet, so
        // each test starts with no machine-wide registry until it writes one.
        qputenv("QUENNIVAR_MACHINE_REGISTRY", machine().toLocal8Bit());
    }
    void TearDown() override {
        // Ends any server that CreateObject started, so no process outlives the test that launched
        // it.
        ServerPool::instance().terminateAll();
        qunsetenv("QUENNIVAR_MACHINE_REGISTRY");
    }

    QString machine() const { return dir.filePath("machine-registry.sqlite3"); }

    // Adds printers to the machine-wide registry with the call the install's
    // `quennivar-printers add` makes, pointed at that file.
    void addMachinePrinters(const QList<Printer>& printers) {
        // Points QUENNIVAR_REGISTRY at the machine file so that AddPrinter writes there, then puts
        // the user's value back. Each printer is added by a separate call, in the order given.
        const QByteArray user = qgetenv("QUENNIVAR_REGISTRY");
        qputenv("QUENNIVAR_REGISTRY", machine().toLocal8Bit());
        for (const Printer& p : printers) AddPrinter(p.deviceName, p.port);
        qputenv("QUENNIVAR_REGISTRY", user);
    }

    test::TempRegistry user;
    QTemporaryDir dir;
};

}  // namespace

TEST(MachineRegistryPath, BesideTheExecutableUnlessTheEnvironmentNamesOne) {
    qunsetenv("QUENNIVAR_MACHINE_REGISTRY");
    EXPECT_EQ(MachineRegistryPath(),
              QFileInfo(SelfPath()).path() + QStringLiteral("/machine-registry.sqlite3"));
    qputenv("QUENNIVAR_MACHINE_REGISTRY", "/elsewhere/m.sqlite3");
    EXPECT_EQ(MachineRegistryPath(), "/elsewhere/m.sqlite3");
    qunsetenv("QUENNIVAR_MACHINE_REGISTRY");
}

TEST_F(MachineRegistryTest, PrintersFollowTheUsersOwnAndTheUsersSpellingAndPortWin) {
    // Of these two, the user later shadows "Office Laser" with a different spelling and port, but
    // leaves "Velmarist PDF Writer" alone.
    addMachinePrinters({{"Velmarist PDF Writer", "CPW2:"}, {"Office Laser", "USB001"}});
    EXPECT_EQ(InstalledPrinters(),
              (QList<Printer>{{"Velmarist PDF Writer", "CPW2:"}, {"Office Laser", "USB001"}}));

    // "office laser" matches the machine's "Office Laser" although the case differs, so the user's
    // spelling and LPT1: replace the machine entry. The expected list puts the user's entries
    // first, then the machine entries the user does not shadow.
    AddPrinter("office laser", "LPT1:");
    AddPrinter("Desk Jet", "LPT2:");
    EXPECT_EQ(InstalledPrinters(), (QList<Printer>{{"office laser", "LPT1:"},
                                                   {"Desk Jet", "LPT2:"},
                                                   {"Velmarist PDF Writer", "CPW2:"}}));

    // Only the user's own list changes; the machine-wide printer stays.
    EXPECT_FALSE(RemovePrinter("Velmarist PDF Writer"));
    // Removal works only on the user's list, and the "Office Laser" spelling matches the user's
    // "office laser". Once it is gone, the machine's "Office Laser" on USB001 reappears, after the
    // user's own entries.
    EXPECT_TRUE(RemovePrinter("Office Laser"));
    EXPECT_EQ(InstalledPrinters(), (QList<Printer>{{"Desk Jet", "LPT2:"},
                                                   {"Velmarist PDF Writer", "CPW2:"},
                                                   {"Office Laser", "USB001"}}));
}

TEST_F(MachineRegistryTest, AMissingMachineRegistryAddsNothingAndIsNotMade) {
    AddPrinter("Desk Jet", "LPT2:");
    EXPECT_EQ(InstalledPrinters(), (QList<Printer>{{"Desk Jet", "LPT2:"}}));
    // With neither registry holding the key, the lookup gives no value rather than an empty one,
    // and CreateObject throws.
    EXPECT_FALSE(QueryUserThenMachine(kLocalServer, QString()).has_value());
    EXPECT_THROW(CreateObject("Word.Application"), RuntimeError);
    EXPECT_FALSE(QFile::exists(machine()));
}

TEST_F(MachineRegistryTest, TheMachineWideServerIsStartedForAUserWithoutOne) {
    // Stores this executable's path as the default value of the LocalServer key in the
    // machine-wide registry only.
    Registry(machine()).setValue(kLocalServer, QString(), REG_SZ, SelfPath().toUtf8());
    EXPECT_FALSE(QFile::exists(user.path())) << "a fresh user has no registry of their own";

    const Dispatch app = CreateObject("Word.Application");
    // The returned default property comes from the listed word server, which shows that the
    // machine-wide LocalServer entry was used.
    EXPECT_EQ(app.defaultProperty().toString(), "Microsoft Word");
    app.call("Quit");
}

TEST_F(MachineRegistryTest, TheUsersOwnServerWins) {
    Registry(machine()).setValue(kLocalServer, QString(), REG_SZ, SelfPath().toUtf8());
    Registry().setValue(kLocalServer, QString(), REG_SZ, "/nowhere/quennivar-wordserver");

    // The user's value wins even though it names a program that does not exist. CreateObject then
    // fails instead of falling back to the machine-wide server, and no process is started.
    EXPECT_EQ(QueryUserThenMachine(kLocalServer, QString())->data, "/nowhere/quennivar-wordserver");
    EXPECT_THROW(CreateObject("Word.Application"), RuntimeError);
    EXPECT_TRUE(ServerPool::instance().processIds().isEmpty()) << "nothing was started";
}
