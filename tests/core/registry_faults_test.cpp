// A registry that cannot be used as asked: each fault is told in the user's words, naming the
// file at fault, and a file this user may not write is told before any wait.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <chrono>
#include <functional>
#include <memory>

#include "file_modes.h"
#include "helper_process.h"
#include "lock_holders.h"
#include "platform/reg_api.h"
#include "platform/registry.h"
#include "temp_registry.h"
#include "unprivileged_rerun.h"

using namespace qn;
using namespace std::chrono_literals;

namespace {

// Initialising a namespace-scope constant makes this call run before any test starts.
const bool kHelpers = test::RunHelperIfAsked(test::LockHolders());

// Registry key that every test here writes and reads; backslashes separate key levels.
const QString kKey = "Software\\Velmarist PDF Writer";

// Result of one registry call: ERROR_SUCCESS and an empty cause when nothing was thrown, otherwise
// the RegistryError's number and user-facing cause, plus the call's duration in milliseconds in
// either case.
struct Outcome {
    long number = ERROR_SUCCESS;
    QString cause;
    qint64 ms = 0;
};

// Runs and times the call, turning a RegistryError into an Outcome instead of ending the test. It
// also checks that the full description embeds the cause, so the user's words always reach the
// message. Other exception types pass through.
template <typename Call>
Outcome outcomeOf(Call call) {
    Outcome outcome;
    QElapsedTimer clock;
    clock.start();
    try {
        call();
    } catch (const RegistryError& error) {
        outcome.number = error.number();
        outcome.cause = error.cause();
        EXPECT_TRUE(error.description().contains(error.cause())) << error.what();
    }
    outcome.ms = clock.elapsed();
    return outcome;
}

}  // namespace

// Each case breaks the registry file, or a file beside it, in its own way. A write and then a read
// must report the expected error number and cause, with the file's path filled in for %1.
TEST(RegistryFaults, AreToldInTheUsersWordsNamingTheFile) {
    // File permissions do not bite root: as root this runs again as an unprivileged user.
    if (test::RerunUnprivilegedWhenRoot()) return;
    // One way to break the registry: make sets it up from the registry path and may answer a
    // helper process that has to stay alive for the case; readWorks says whether reading the old
    // value still succeeds.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<test::HelperProcess>(const QString& reg)> make;
        long writeNumber;
        QString writeCause;  // "%1" is the registry file
        bool readWorks;
        QString readCause;
    };
    const Case cases[] = {
        {"locked by another program",
         [](const QString&) {
             auto holder = std::make_unique<test::HelperProcess>("hold-registry-write");
             EXPECT_TRUE(holder->waitUntilReady()) << holder->output().toStdString();
             return holder;
         },
         ERROR_BUSY,
         "the settings file \"%1\" is locked by another program",
         true,
         {}},
        {"read-only, and locked too",
         [](const QString& reg) {
             auto holder = std::make_unique<test::HelperProcess>("hold-registry-write");
             EXPECT_TRUE(holder->waitUntilReady()) << holder->output().toStdString();
             test::SetMode(reg, 0400);
             return holder;
         },
         ERROR_ACCESS_DENIED,
         "the settings file \"%1\" is read-only",
         true,
         {}},
        {"-shm left read-only",
         [](const QString& reg) {
             // A plain sqlite read of the read-only file leaves the -shm behind read-only; the
             // registry is then writable again and the -wal removed, so the expected fault names
             // the -shm alone.
             test::SetMode(reg, 0400);
             test::ReadWithSqliteAlone(reg);
             test::SetMode(reg, 0600);
             QFile::remove(reg + "-wal");
             return nullptr;
         },
         ERROR_ACCESS_DENIED,
         "the file \"%1-shm\" beside the settings file is read-only",
         true,
         {}},
        {"unreadable -wal",
         [](const QString& reg) {
             // An empty -wal with mode 0 cannot be opened by this user, so both the write and the
             // read are expected to fail with Permission denied.
             QFile wal(reg + "-wal");
             EXPECT_TRUE(wal.open(QIODevice::WriteOnly));
             wal.close();
             test::SetMode(reg + "-wal", 0);
             return nullptr;
         },
         ERROR_ACCESS_DENIED,
         "the file \"%1-wal\" beside the settings file cannot be used (Permission denied)", false,
         "the file \"%1-wal\" beside the settings file cannot be used (Permission denied)"},
        {"folder for -shm",
         [](const QString& reg) {
             // A directory where the -shm file belongs is not a regular file, and both the write
             // and the read must refuse it.
             QDir().mkdir(reg + "-shm");
             return nullptr;
         },
         ERROR_ACCESS_DENIED, "the file \"%1-shm\" beside the settings file is not a regular file",
         false, "the file \"%1-shm\" beside the settings file is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempRegistry temp;
        // A known old value is written first, so the read afterwards can show whether it survived
        // the failed write.
        Registry(temp.path()).setValue(kKey, "OutputFile", REG_SZ, "/old.pdf");
        // Held in a named local, so a lock-holding helper lives until the end of this iteration.
        const auto holder = c.make(temp.path());

        const Outcome write = outcomeOf(
            [&] { Registry(temp.path(), 300ms).setValue(kKey, "OutputFile", REG_SZ, "/new.pdf"); });
        EXPECT_EQ(write.number, c.writeNumber);
        EXPECT_EQ(write.cause, c.writeCause.arg(temp.path()));
        // Only the busy case may wait out the 300 ms timeout. For every other fault the error must
        // come back in under 250 ms, before any wait could end.
        if (c.writeNumber != ERROR_BUSY) {
            EXPECT_LT(write.ms, 250) << "told before any wait";
        }

        std::optional<RegValue> value;
        const Outcome read =
            outcomeOf([&] { value = Registry(temp.path(), 300ms).queryValue(kKey, "OutputFile"); });
        // When the read works, no error is expected and the old value must still be there, showing
        // that the failed write changed nothing.
        EXPECT_EQ(read.cause, c.readWorks ? QString() : c.readCause.arg(temp.path()));
        if (c.readWorks) {
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(value->data, "/old.pdf");
        }
    }
}

// RegLastErrorText keeps the words of the last failure of the Windows-style calls. Any call that
// reaches the registry, even one that answers not found, empties it again.
TEST(RegistryFaults, TheWindowsCallsKeepTheWordsOfTheirLastFailure) {
    if (test::RerunUnprivilegedWhenRoot()) return;
    test::TempRegistry temp;
    RegKey key;
    ASSERT_EQ(RegCreateKeyEx(kKey, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegLastErrorText(), QString());
    // Making the file read-only after the key exists makes the next set fail with access denied.
    test::SetMode(temp.path(), 0400);
    EXPECT_EQ(RegSetValueEx(key, "OutputFile", REG_SZ, "/a.pdf"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegLastErrorText(),
              QString("the settings file \"%1\" is read-only").arg(temp.path()));
    QByteArray data;
    // The value was never written, so this query reaches the file and answers not found.
    EXPECT_EQ(RegQueryValueEx(key, "OutputFile", nullptr, &data), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegLastErrorText(), QString()) << "a call that reached the registry clears it";
}

// A read of a read-only registry must not leave -wal or -shm files with modes that would block
// writes once the registry file is writable again.
TEST(RegistryFaults, ReadingAReadOnlyRegistryLeavesNothingThatBreaksLaterWrites) {
    if (test::RerunUnprivilegedWhenRoot()) return;
    test::TempRegistry temp;
    Registry(temp.path()).setValue(kKey, "OutputFile", REG_SZ, "/a.pdf");
    test::SetMode(temp.path(), 0400);
    EXPECT_EQ(Registry(temp.path()).queryValue(kKey, "OutputFile")->data, "/a.pdf");
    EXPECT_THROW(Registry(temp.path()).setValue(kKey, "OutputFile", REG_SZ, "/b.pdf"),
                 RegistryError);
    // Companion files may or may not exist after the read; any that do must be at mode 0600.
    for (const char* companion : {"-wal", "-shm"}) {
        const QString path = temp.path() + companion;
        if (QFileInfo::exists(path)) {
            EXPECT_EQ(test::ModeOf(path), 0600u) << path.toStdString();
        }
    }
    // Restoring write permission on the registry file alone must be enough for the next write to
    // go through.
    test::SetMode(temp.path(), 0600);
    Registry(temp.path()).setValue(kKey, "OutputFile", REG_SZ, "/b.pdf");
    EXPECT_EQ(Registry(temp.path()).queryValue(kKey, "OutputFile")->data, "/b.pdf");
}
