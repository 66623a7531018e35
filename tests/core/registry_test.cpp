/*
 * Exercises the registry store through four routes, each against a temporary registry file: the
 * Registry class, the Windows-style Reg* calls, a RegistrySession that keeps one connection for a
 * run, and the quennivar-reg tool run as a separate program. The tests pin down byte-exact storage
 * with types, and case-insensitive names that keep their first spelling. They also cover key
 * creation and deletion, file modes and the default path, and damaged or foreign databases. Lock
 * waits and several processes reading and writing at once are covered too. The concurrency tests
 * fork children that share the registry only through the file.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <map>
#include <thread>

#include "platform/reg_api.h"
#include "platform/registry_session.h"
#include "reg_display.h"
#include "run_tool.h"
#include "temp_registry.h"
#include "unprivileged_rerun.h"

using namespace qn;
using namespace std::chrono_literals;

namespace {

// Key path used by most tests; backslashes separate the levels.
const QString kKey = QStringLiteral("Software\\Velmarist PDF Writer");

// Every byte value except zero, in order, to show that a text value keeps all non-NUL bytes
// exactly, including ones that are not valid UTF-8.
QByteArray bytes1To255() {
    QByteArray data;
    for (int code = 1; code <= 255; ++code) data.append(char(code));
    return data;
}

// Answers an empty array when the file cannot be opened, so a comparison against expected content
// fails instead of throwing.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Overwrites the file with raw bytes; a failed ASSERT_TRUE only returns from this helper, and the
// calling test carries on.
void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Answers only the permission bits, with the file-type bits masked off, so results compare
// directly with octal modes such as 0600.
mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

using test::ToolResult;

// Runs the quennivar-reg tool as its own process; the tests read what it writes through
// temp.path(), so it works on the temporary registry.
ToolResult runReg(const QStringList& arguments) {
    return test::RunTool(QStringLiteral("quennivar-reg"), arguments);
}

// Members are constructed in declaration order, so temp exists before the default-constructed
// registry is made.
class RegistryTest : public ::testing::Test {
  protected:
    test::TempRegistry temp;
    Registry registry;
};

}  // namespace

// Each case is written under its own name, then read back through a separate Registry object, so
// the value comes from the file; type, bytes and size must all match.
TEST_F(RegistryTest, KeepsExactBytesAndType) {
    const struct {
        RegType type;
        QByteArray data;
    } cases[] = {
        {REG_SZ, "1"},                          // one byte, no NUL added
        {REG_SZ, QByteArray("")},               // empty stays empty
        {REG_SZ, bytes1To255()},                // every code a scrambled text can hold
        {REG_BINARY, QByteArray("a\0b\0", 4)},  // NUL bytes are data too
        {REG_DWORD, QByteArray("\x2a\0\0\0", 4)},
    };
    int i = 0;
    for (const auto& c : cases) {
        QString name = QStringLiteral("v%1").arg(i++);
        registry.setValue(kKey, name, c.type, c.data);
        Registry other(temp.path());
        std::optional<RegValue> value = other.queryValue(kKey, name);
        ASSERT_TRUE(value) << name.toStdString();
        EXPECT_EQ(value->type, c.type) << name.toStdString();
        EXPECT_EQ(value->data, c.data) << name.toStdString();
        EXPECT_EQ(value->data.size(), c.data.size()) << name.toStdString();
    }
}

// Key and value names match regardless of case, including non-ASCII letters. A later write under
// another spelling replaces the value, but valueNames and subKeys still report the first spelling.
TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepFirstSpelling) {
    registry.setValue(kKey, "OutputFile", REG_SZ, "/out/a.pdf");
    // Key path and value name differ only in case, so this overwrites /out/a.pdf.
    registry.setValue("SOFTWARE\\velmarist pdf writer", "outputfile", REG_SZ, "/out/b.pdf");
    registry.setValue(kKey, QString::fromUtf8("Ärger"), REG_SZ, "x");
    registry.setValue(kKey, QString::fromUtf8("äRGER"), REG_SZ, "y");
    registry.setValue(kKey, QString::fromUtf8("Привет"), REG_SZ, "z");

    EXPECT_EQ(registry.valueNames(kKey),
              QStringList({"OutputFile", QString::fromUtf8("Ärger"), QString::fromUtf8("Привет")}));
    EXPECT_EQ(registry.queryValue(kKey, "OUTPUTFILE")->data, "/out/b.pdf");
    EXPECT_EQ(registry.queryValue(kKey, QString::fromUtf8("ÄRGER"))->data, "y");
    EXPECT_EQ(registry.queryValue(kKey, QString::fromUtf8("ПРИВЕТ"))->data, "z");
    EXPECT_EQ(registry.subKeys("Software"), QStringList({"Velmarist PDF Writer"}));
    // An empty path names the root, whose sub-keys are the top-level keys.
    EXPECT_EQ(registry.subKeys(""), QStringList({"Software"}));
}

// Setting a value or creating a key makes every missing parent; key lookup ignores case and a
// trailing backslash.
TEST_F(RegistryTest, CreatesKeysAndParentsOnDemand) {
    EXPECT_FALSE(registry.keyExists("A\\B\\C"));
    registry.setValue("A\\B\\C", "x", REG_SZ, "1");
    EXPECT_TRUE(registry.keyExists("A"));
    EXPECT_TRUE(registry.keyExists("a\\b\\"));
    EXPECT_EQ(registry.subKeys("A\\B"), QStringList({"C"}));

    registry.createKey("A\\D\\E\\F");
    EXPECT_EQ(registry.subKeys("A"), QStringList({"B", "D"}));
    EXPECT_TRUE(registry.valueNames("A\\D\\E\\F").isEmpty());

    // An empty path segment, from a doubled or leading backslash, is rejected with a RuntimeError.
    EXPECT_THROW(registry.createKey("A\\\\B"), RuntimeError);
    EXPECT_THROW(registry.setValue("\\A", "x", REG_SZ, "1"), RuntimeError);
}

// Value names keep the order of their first write, and replacing a value keeps its place. Deleting
// and then re-adding a value moves it to the end. The empty name is a value like any other.
TEST_F(RegistryTest, KeepsInsertionOrderAndDeletes) {
    for (const char* name : {"c", "a", "b", ""}) registry.setValue(kKey, name, REG_SZ, name);
    registry.setValue(kKey, "A", REG_SZ, "again");  // replaced in place
    EXPECT_EQ(registry.valueNames(kKey), QStringList({"c", "a", "b", ""}));
    EXPECT_EQ(registry.queryValue(kKey, "")->data, "");

    // Deletion matches the name without case, so the second attempt finds nothing and answers
    // false.
    EXPECT_TRUE(registry.deleteValue(kKey, "C"));
    EXPECT_FALSE(registry.deleteValue(kKey, "c"));
    registry.setValue(kKey, "c", REG_SZ, "back");
    EXPECT_EQ(registry.valueNames(kKey), QStringList({"a", "b", "", "c"}));

    registry.setValue(kKey + "\\Sub\\Deeper", "x", REG_SZ, "1");
    // Deleting a key also removes its sub-keys and their values, while its parent stays.
    EXPECT_TRUE(registry.deleteKey(kKey));
    EXPECT_FALSE(registry.deleteKey(kKey));
    EXPECT_FALSE(registry.keyExists(kKey + "\\Sub"));
    EXPECT_TRUE(registry.keyExists("Software"));
    // A key made again under the same name starts empty.
    registry.setValue(kKey + "\\Sub\\Deeper", "y", REG_SZ, "2");
    EXPECT_EQ(registry.valueNames(kKey + "\\Sub\\Deeper"), QStringList({"y"}));
    EXPECT_TRUE(registry.valueNames(kKey).isEmpty());
    // The root itself cannot be deleted.
    EXPECT_THROW(registry.deleteKey(""), RuntimeError);
}

// The Reg* calls work on a RegKey handle. Values written through it are seen by the Registry
// class, and after RegCloseKey the same handle is refused with ERROR_INVALID_HANDLE.
TEST_F(RegistryTest, WindowsCallsWriteTheRecord) {
    RegKey key;
    ASSERT_EQ(RegCreateKeyEx(kKey, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, "OutputFile", REG_SZ, "/Out/a.pdf"), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, "BypassSaveAs", REG_SZ, "1"), ERROR_SUCCESS);
    RegType type = REG_NONE;
    QByteArray data;
    // The query matches the value name without case, as the class does.
    EXPECT_EQ(RegQueryValueEx(key, "outputfile", &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(data, "/Out/a.pdf");
    EXPECT_EQ(RegQueryValueEx(key, "Missing", &type, &data), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, "OutputFile", REG_SZ, ""), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

    EXPECT_EQ(registry.queryValue(kKey, "BypassSaveAs"), (RegValue{REG_SZ, "1"}));
    // Opening only finds an existing key. Creating a path with an empty segment fails with
    // ERROR_BAD_PATHNAME and leaves the handle closed.
    EXPECT_EQ(RegOpenKeyEx("Software\\Nothing", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCreateKeyEx("Software\\\\Bad", &key), ERROR_BAD_PATHNAME);
    EXPECT_FALSE(key.open);
}

// Reads, deletes of missing values and opening a missing key must not create the registry file.
// Once another key exists, reading still finds no Software key.
TEST_F(RegistryTest, ReadsCreateNothing) {
    EXPECT_FALSE(registry.queryValue(kKey, "OutputFile"));
    EXPECT_TRUE(registry.valueNames(kKey).isEmpty());
    EXPECT_FALSE(registry.deleteValue(kKey, "x"));
    RegKey key;
    EXPECT_EQ(RegOpenKeyEx(kKey, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(QFile::exists(temp.path()));

    registry.setValue("Other", "x", REG_SZ, "1");
    EXPECT_FALSE(registry.queryValue(kKey, "OutputFile"));
    EXPECT_FALSE(registry.keyExists("Software"));
}

// A run keeps one connection open: each record it writes through it is in the file for every
// other process at once, and a registry file removed meanwhile is made again and written to.
TEST(RegistrySession, WritesThroughTheKeptConnectionAreSeenByOtherProcessesAtOnce) {
    test::TempRegistry temp;
    // Alive for the whole test; the Reg* calls below go through the connection it keeps.
    const RegistrySession session;
    const auto writeRecord = [](const QString& pdf) {
        RegKey key;
        ASSERT_EQ(RegCreateKeyEx(kKey, &key), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueEx(key, "OutputFile", REG_SZ, pdf.toUtf8()), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueEx(key, "BypassSaveAs", REG_SZ, "1"), ERROR_SUCCESS);
        RegCloseKey(key);
    };
    // Asks the reg tool, a separate process, for the value, so a match shows that the write was
    // already in the file.
    const auto seenElsewhere = [] {
        return runReg({"query", "HKCU\\" + kKey, "/v", "OutputFile"}).out;
    };
    for (const QString pdf : {"/Out/a.pdf", "/Out/b.pdf"}) {
        writeRecord(pdf);
        // The tool prints the type, four spaces and the data, then ends the line, so the whole
        // path must match.
        EXPECT_TRUE(seenElsewhere().contains("REG_SZ    " + pdf + "\n")) << pdf.toStdString();
    }
    // The last value written through the session is also visible to a fresh Registry object.
    EXPECT_EQ(Registry().queryValue(kKey, "BypassSaveAs"), (RegValue{REG_SZ, "1"}));

    // The file is deleted under the open session; the next write must make it again, with private
    // mode 0600.
    ASSERT_TRUE(QFile::remove(temp.path()));
    EXPECT_FALSE(Registry().keyExists(kKey));
    writeRecord("/Out/c.pdf");
    EXPECT_TRUE(seenElsewhere().contains("REG_SZ    /Out/c.pdf\n"))
        << seenElsewhere().toStdString();
    EXPECT_EQ(modeOf(temp.path()), 0600u);
}

// The registry file is created with mode 0600 and each missing folder on its path with mode 0700,
// so other users can neither read it nor list the folders.
TEST(RegistryFile, IsPrivateToTheUser) {
    test::TempRegistry temp;
    const QString path = temp.folder() + "/deep/er/registry.sqlite3";
    Registry(path).setValue(kKey, "x", REG_SZ, "1");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(temp.folder() + "/deep"), 0700u);
    EXPECT_EQ(modeOf(temp.folder() + "/deep/er"), 0700u);
}

// While QUENNIVAR_REGISTRY is set, the path is the temporary one. Without it, the path is
// quennivar/registry.sqlite3 under XDG_CONFIG_HOME, and an empty XDG_CONFIG_HOME falls back to
// ~/.config. The saved values are put back at the end.
TEST(RegistryFile, DefaultPathFollowsEnvironment) {
    test::TempRegistry temp;
    EXPECT_EQ(Registry::defaultDatabasePath(), temp.path());
    const QByteArray saved = qgetenv("QUENNIVAR_REGISTRY");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("QUENNIVAR_REGISTRY");
    qputenv("XDG_CONFIG_HOME", temp.folder().toLocal8Bit());
    EXPECT_EQ(Registry::defaultDatabasePath(), temp.folder() + "/quennivar/registry.sqlite3");
    qputenv("XDG_CONFIG_HOME", "");
    EXPECT_EQ(Registry::defaultDatabasePath(),
              QDir::homePath() + "/.config/quennivar/registry.sqlite3");
    qputenv("XDG_CONFIG_HOME", savedConfig);
    qputenv("QUENNIVAR_REGISTRY", saved);
}

// A file that is not an SQLite database, or whose header is cut short, must fail every access,
// through the class and the Reg* calls alike. The error must be a bad-database or corrupt error
// naming the path, and the file must be left byte for byte as it was.
TEST(RegistryFile, DamagedFileGivesClearErrorAndIsKept) {
    test::TempRegistry temp;
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"garbage", QByteArray(4096, 'Q')},
        {"truncated header", QByteArray("SQLite format 3\0garbage", 23)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(temp.path(), c.content);
        try {
            Registry(temp.path()).setValue(kKey, "OutputFile", REG_SZ, "x");
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& error) {
            EXPECT_TRUE(error.number() == ERROR_BADDB || error.number() == ERROR_REGISTRY_CORRUPT)
                << error.number();
            EXPECT_TRUE(error.description().contains(temp.path())) << error.what();
        }
        EXPECT_THROW(Registry(temp.path()).queryValue(kKey, "OutputFile"), RuntimeError);
        RegKey key;
        long code = RegCreateKeyEx(kKey, &key);
        EXPECT_TRUE(code == ERROR_BADDB || code == ERROR_REGISTRY_CORRUPT) << code;
        EXPECT_EQ(readFile(temp.path()), c.content);
    }
}

// A valid SQLite database holding only a table of its own is refused with ERROR_BADDB, and the
// file stays unchanged.
TEST(RegistryFile, RefusesAnotherProgramsDatabase) {
    test::TempRegistry temp;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(temp.path()).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('mine')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const QByteArray before = readFile(temp.path());
    try {
        Registry(temp.path()).setValue(kKey, "x", REG_SZ, "1");
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), ERROR_BADDB);
        EXPECT_TRUE(error.description().contains(temp.path())) << error.what();
    }
    EXPECT_EQ(readFile(temp.path()), before);
}

// With all permission bits cleared, a query through a RegKey made directly from the path and key
// fails with access denied, and so does a write through the class.
TEST(RegistryFile, UnreadableFileIsAccessDenied) {
    // Root reads every file: as root, the check runs again as an unprivileged user.
    if (test::RerunUnprivilegedWhenRoot()) return;
    test::TempRegistry temp;
    Registry(temp.path()).setValue(kKey, "x", REG_SZ, "1");
    ASSERT_EQ(::chmod(QFile::encodeName(temp.path()).constData(), 0), 0);
    RegKey key{temp.path(), kKey, true};
    EXPECT_EQ(RegQueryValueEx(key, "x", nullptr, nullptr), ERROR_ACCESS_DENIED);
    EXPECT_THROW(Registry(temp.path()).setValue(kKey, "x", REG_SZ, "2"), RuntimeError);
    ::chmod(QFile::encodeName(temp.path()).constData(), 0600);
}

// A second connection holds an exclusive transaction. A write with a 100 ms timeout must end in
// ERROR_BUSY naming the file, and a write with a 30 s timeout must succeed once the holder commits
// after about 300 ms.
TEST(RegistryFile, WaitsForALockAndGivesUpClearly) {
    test::TempRegistry temp;
    Registry(temp.path()).setValue(kKey, "x", REG_SZ, "1");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(temp.path()).constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    // Held for good: a short timeout ends in a clear error instead of a hang.
    try {
        Registry(temp.path(), 100ms).setValue(kKey, "x", REG_SZ, "2");
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), ERROR_BUSY);
        EXPECT_TRUE(error.description().contains(temp.path())) << error.what();
    }

    // Released while the writer waits: the write goes through.
    std::thread release([&] {
        std::this_thread::sleep_for(300ms);
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    });
    // Blocks until the lock is freed; the thread commits after about 300 ms, well inside the 30 s
    // timeout.
    Registry(temp.path(), 30s).setValue(kKey, "x", REG_SZ, "3");
    release.join();
    sqlite3_close(holder);
    EXPECT_EQ(Registry(temp.path()).queryValue(kKey, "x")->data, "3");
}

namespace {

// Runs `work` in a child process; answers its pid. The child exits 0 when work succeeded.
template <typename Work>
pid_t inChild(Work work) {
    // The child runs only work and leaves with _exit, which skips the parent's atexit handlers and
    // static destructors; any exception counts as failure.
    pid_t pid = ::fork();
    if (pid == 0) {
        int status = 1;
        try {
            status = work() ? 0 : 1;
        } catch (...) {
        }
        ::_exit(status);
    }
    return pid;
}

// Answers -1 when waiting fails or when the child did not exit normally, for example when a signal
// killed it.
int exitStatusOf(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Data unique to each writer and index, followed by bytes 0x01 and 0xFF. Writer 1, index 7 gives
// "100007" plus those two bytes, so a reader can check exactly which write it sees and that the
// non-text bytes survive.
QByteArray dataFor(int writer, int i) {
    return QByteArray::number(writer * 100000 + i) + "\x01\xff";
}

}  // namespace

// A reader that opens the file while another process is creating the registry in it must
// take it for a new registry, never for another program's database.
TEST(RegistryConcurrency, ReaderOpeningWhileTheRegistryIsCreatedSeesItAsARegistry) {
    // Each of the 60 rounds uses a fresh file, giving the reader many chances to open it at
    // different moments of the child's schema creation.
    for (int round = 0; round < 60; ++round) {
        test::TempRegistry temp;
        pid_t creator = inChild([&] {
            Registry registry(temp.path());
            registry.setValue(kKey, QStringLiteral("v"), REG_SZ, "1");
            return true;
        });
        int status = 0;
        QString fault;
        // Polls the file as fast as it can while the child runs; a RuntimeError from any read ends
        // the loop and records its description.
        while (fault.isEmpty() && ::waitpid(creator, &status, WNOHANG) == 0) {
            try {
                Registry registry(temp.path());
                registry.queryValue(kKey, QStringLiteral("v"));
            } catch (const RuntimeError& error) {
                fault = error.description();
            }
        }
        // After a fault the child is still waited for; otherwise the non-blocking waitpid has
        // already collected its status.
        if (!fault.isEmpty()) ::waitpid(creator, &status, 0);
        ASSERT_TRUE(fault.isEmpty()) << "round " << round << ": " << fault.toStdString();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// Two writer processes each add 150 values while this process reads the key again and again. Each
// value read must equal what its writer wrote, and no open may fail other than with not found. At
// the end all 300 values must be present.
TEST(RegistryConcurrency, WritersAndReadersInSeveralProcesses) {
    test::TempRegistry temp;
    constexpr int kWriters = 2;
    constexpr int kValues = 150;
    // Each writer does half its work, then waits until the reader has seen some of it, so the
    // reads surely overlap the second half.
    int go[2];
    // Writers block reading this pipe halfway through their work. Closing the write end in the
    // parent releases them, because their read then returns end of file.
    ASSERT_EQ(::pipe(go), 0);
    // Fresh file: the writers also race to create the schema.
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.push_back(inChild([&, w] {
            ::close(go[1]);
            Registry registry(temp.path());
            for (int i = 0; i < kValues; ++i) {
                if (i == kValues / 2) {
                    char byte;
                    (void)!::read(go[0], &byte, 1);  // end of file also lets it go on
                }
                registry.setValue(kKey, QStringLiteral("w%1_%2").arg(w).arg(i), REG_SZ,
                                  dataFor(w, i));
            }
            return true;
        }));
    }
    ::close(go[0]);
    // Closes the write end once; -1 marks it closed, so later calls do nothing.
    auto releaseWriters = [&] {
        if (go[1] >= 0) ::close(go[1]);
        go[1] = -1;
    };
    // Meanwhile this process reads, through the class and the Windows calls, until both
    // writers are done.
    std::map<pid_t, int> exits;
    // Reaps each writer without blocking and records its exit status; answers true while any
    // writer has not finished.
    auto writersRunning = [&] {
        for (pid_t pid : writers) {
            int status = 0;
            if (!exits.count(pid) && ::waitpid(pid, &status, WNOHANG) == pid)
                exits[pid] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return exits.size() < writers.size();
    };
    int reads = 0;
    int torn = 0;
    QString fault;
    while (writersRunning() && fault.isEmpty()) {
        try {
            Registry registry(temp.path());
            for (const QString& name : registry.valueNames(kKey)) {
                // Names look like w<writer>_<index>; dropping the leading w and splitting on the
                // underscore gives both numbers for dataFor.
                QStringList parts = name.mid(1).split('_');
                std::optional<RegValue> value = registry.queryValue(kKey, name);
                // A missing value, or one whose data differs from its writer's, is counted in
                // torn.
                if (!value || value->data != dataFor(parts[0].toInt(), parts[1].toInt())) ++torn;
                ++reads;
            }
            RegKey key;
            if (long code = RegOpenKeyEx(kKey, &key);
                code != ERROR_SUCCESS && code != ERROR_FILE_NOT_FOUND)
                fault = QStringLiteral("RegOpenKeyEx: %1").arg(code);
        } catch (const RuntimeError& error) {
            fault = error.description();
        }
        if (reads > 0) releaseWriters();
    }
    // Also releases the writers when the loop ended on a fault before any read, so they can finish
    // and be reaped.
    releaseWriters();
    // Writers already reaped in the loop use their recorded status, and the others are waited for
    // here.
    for (pid_t pid : writers) EXPECT_EQ(exits.count(pid) ? exits[pid] : exitStatusOf(pid), 0);
    EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(reads, 0);

    Registry registry(temp.path());
    QStringList names = registry.valueNames(kKey);
    // Each writer's 150 names are distinct, so the total must be 2 × 150 = 300.
    EXPECT_EQ(names.size(), kWriters * kValues);
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValues; ++i) {
            std::optional<RegValue> value =
                registry.queryValue(kKey, QStringLiteral("w%1_%2").arg(w).arg(i));
            ASSERT_TRUE(value) << w << " " << i;
            EXPECT_EQ(value->data, dataFor(w, i));
        }
    }
}

// Text is shown with control bytes and invalid UTF-8 as \x escapes and with backslashes doubled,
// while printable UTF-8 stays text. A DWORD is shown as hex read little-endian (2a 00 00 00 gives
// 0x2a), and binary data as uppercase hex pairs. Type names parse regardless of case.
TEST(RegistryDisplay, ShowsEveryByteVisibly) {
    const struct {
        RegType type;
        QByteArray data;
        const char* shown;
    } cases[] = {
        {REG_SZ, "/docs/a.pdf", "/docs/a.pdf"},
        {REG_SZ, "a\x01z\x7f", "a\\x01z\\x7f"},
        {REG_SZ, "a\\b", "a\\\\b"},
        {REG_SZ, "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},  // printable text stays text
        {REG_SZ, "\xc2\x85", "\\xc2\\x85"},                  // C1 control
        {REG_SZ, "\xff\xc3", "\\xff\\xc3"},                  // not UTF-8
        {REG_DWORD, QByteArray("\x2a\0\0\0", 4), "0x2a"},
        {REG_BINARY, QByteArray("\0\xab", 2), "00AB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegDataDisplay(c.type, c.data), QString::fromUtf8(c.shown)) << c.shown;
    EXPECT_EQ(RegTypeFromName("reg_sz"), REG_SZ);
    EXPECT_EQ(RegTypeName(REG_EXPAND_SZ), "REG_EXPAND_SZ");
    EXPECT_FALSE(RegTypeFromName("REG_FOO"));
}

// Drives the reg tool with Windows reg-style arguments: /ve names the default value, /d gives the
// data and /f overwrites without asking. HKCU and HKEY_CURRENT_USER both name the registry root,
// and key names match without case.
TEST(RegistryTool, RoundTripThroughQuennivarReg) {
    test::TempRegistry temp;
    const QString key = "HKCU\\Software\\Classes\\Word.Application\\LocalServer";
    const QString server = "/opt/prog dir/quennivar-wordserver";
    ToolResult added = runReg({"add", key, "/ve", "/d", server, "/f"});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(
        Registry(temp.path()).queryValue("Software\\Classes\\Word.Application\\LocalServer", ""),
        (RegValue{REG_SZ, server.toUtf8()}));
    // Again, as a repeated set-up does.
    EXPECT_EQ(runReg({"add", key, "/ve", "/d", server, "/f"}).exitCode, 0);

    ToolResult query = runReg({"query",
                               "HKEY_CURRENT_USER\\software\\classes\\word.application"
                               "\\localserver",
                               "/ve"});
    EXPECT_EQ(query.exitCode, 0) << query.err.toStdString();
    EXPECT_TRUE(query.out.contains("    (Default)    REG_SZ    " + server + "\n"))
        << query.out.toStdString();

    QString scrambled;
    // Code points 1 to 255 as text are stored as their UTF-8 bytes; the query output shows their
    // control characters escaped, never raw.
    for (char16_t code = 1; code <= 255; ++code) scrambled += QChar(code);
    ASSERT_EQ(runReg({"add", "HKCU\\Software\\X", "/v", "Snap", "/d", scrambled}).exitCode, 0);
    EXPECT_EQ(Registry(temp.path()).queryValue("Software\\X", "Snap")->data, scrambled.toUtf8());
    query = runReg({"query", "HKCU\\Software\\X"});
    EXPECT_TRUE(query.out.contains("    Snap    REG_SZ    \\x01\\x02")) << query.out.toStdString();
    EXPECT_FALSE(query.out.contains(QChar(1)));

    ToolResult refused = runReg({"add", "HKCU\\Software\\X", "/v", "Snap", "/d", "new"});
    EXPECT_EQ(refused.exitCode, 1);  // exists, no /f, no "yes" on stdin
    ToolResult deleted = runReg({"delete", "HKCU\\Software\\X", "/v", "snap", "/f"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    ToolResult missing = runReg({"query", "HKCU\\Software\\X", "/v", "Snap"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(missing.err.isEmpty());
    ASSERT_EQ(runReg({"delete", "HKCU\\Software\\X", "/f"}).exitCode, 0);
    EXPECT_FALSE(Registry(temp.path()).keyExists("Software\\X"));

    // A hive other than the current user's is refused, and so is an unknown command.
    EXPECT_EQ(runReg({"add", "HKLM\\Software\\X", "/ve", "/f"}).exitCode, 1);
    EXPECT_EQ(runReg({"frob", "HKCU\\Software"}).exitCode, 1);
    // A REG_DWORD given as 0x10 is stored as four little-endian bytes.
    EXPECT_EQ(runReg({"add", "HKCU\\X", "/v", "n", "/t", "REG_DWORD", "/d", "0x10", "/f"}).exitCode,
              0);
    EXPECT_EQ(Registry(temp.path()).queryValue("X", "n"),
              (RegValue{REG_DWORD, QByteArray("\x10\0\0\0", 4)}));

    // With the registry overwritten by junk, the tool fails with the path in its message and
    // leaves the file as it was.
    writeFile(temp.path(), QByteArray(1024, 'Z'));
    ToolResult damaged = runReg({"query", "HKCU\\Software"});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_TRUE(damaged.err.contains(temp.path())) << damaged.err.toStdString();
    EXPECT_EQ(readFile(temp.path()), QByteArray(1024, 'Z'));
}
