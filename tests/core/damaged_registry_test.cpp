// A settings file that is cut short or holds random bytes: no program dies on it. Each says so
// in one line naming the file, ends with its documented status and leaves the file as it was;
// quennivar-reg recover moves it aside and starts afresh.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "file_modes.h"
#include "platform/registry.h"
#include "run_tool.h"
#include "temp_registry.h"

using namespace qn;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one in the byte checks below.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates before writing, so older bytes are never left at the end. A failed ASSERT returns only
// from this helper, and the caller carries on.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Each byte is drawn from 0 to 255, so the content changes from run to run.
QByteArray RandomBytes(int size) {
    QByteArray bytes(size, '\0');
    for (char& byte : bytes) byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// A real registry with some values, cut to half its length.
QByteArray CutShortRegistry(const QString& path) {
    {
        // The inner block ends the Registry object's life before the file is read back. The 60
        // values of 100 bytes each, with letters cycling a to z, give the file some size.
        Registry registry(path);
        for (int i = 0; i < 60; ++i)
            registry.setValue("Software\\Quennivar Test", QString("value %1").arg(i), REG_SZ,
                              QByteArray(100, char('a' + i % 26)));
    }
    // Keeps the first half rounded down. For example, 20001 bytes become the first 10000, a real
    // start with the end gone.
    const QByteArray whole = ReadAll(path);
    return whole.left(whole.size() / 2);
}

// Each test gets its own TempRegistry, whose path the tools' messages must name, plus a temporary
// folder for inputs and outputs.
class DamagedRegistry : public ::testing::Test {
  protected:
    test::TempRegistry registry;
    QTemporaryDir dir;
};

TEST_F(DamagedRegistry, EveryProgramSaysSoInOneLineAndKeepsTheFile) {
    QDir().mkpath(dir.filePath("out"));
    Write(dir.filePath("a.doc"), "{\\rtf1 a}");
    const QByteArray cut = CutShortRegistry(registry.path());
    // Two kinds of damage, each written over the registry before every program in the table below
    // is run against it.
    const struct {
        const char* what;
        QByteArray bytes;
    } files[] = {{"cut short", cut}, {"random bytes", RandomBytes(4096)}};
    // Each row pairs a command line with the exit status it must end with: 3 for the converter and
    // 1 for every other program.
    const struct {
        const char* program;
        QStringList arguments;
        int status;
    } programs[] = {
        {"quennivar-convert", {"-o", dir.filePath("out"), dir.filePath("a.doc")}, 3},
        {"quennivar-reg", {"query", "HKCU\\Software"}, 1},
        {"quennivar-printers", {"list"}, 1},
        {"quennivar-settings", {"list"}, 1},
        {"quennivar-settings", {"set", "ConverterTimeout", "600"}, 1},
    };
    // The damaged bytes are written once per kind. Every program must leave them untouched, so
    // each later program sees the same bytes.
    for (const auto& file : files) {
        Write(registry.path(), file.bytes);
        for (const auto& p : programs) {
            const test::ToolResult r = test::RunTool(p.program, p.arguments);
            const std::string where = std::string(file.what) + ", " + p.program;
            EXPECT_EQ(r.exitCode, p.status) << where << ": " << r.err.toStdString();
            // Exactly one newline on stderr means a single line of message, with nothing else
            // printed after it.
            EXPECT_EQ(r.err.count('\n'), 1) << where << ": one line: " << r.err.toStdString();
            // The path must appear inside double quotes, exactly as registry.path() gives it.
            EXPECT_TRUE(r.err.contains("\"" + registry.path() + "\"")) << where << ": names it";
            EXPECT_TRUE(r.err.contains("quennivar-reg recover moves it aside")) << where;
            // This text from the C++ runtime would show the program died of an uncaught exception
            // instead of reporting the damage.
            EXPECT_FALSE(r.err.contains("terminate called")) << where;
            EXPECT_EQ(ReadAll(registry.path()), file.bytes) << where << ": the file is kept";
        }
    }
    // The output folder stays empty, so the converter stopped before producing anything from
    // a.doc.
    EXPECT_TRUE(QDir(dir.filePath("out")).isEmpty()) << "nothing was converted";
}

TEST_F(DamagedRegistry, RecoverMovesADamagedFileAsideAndLeavesASoundOne) {
    const QByteArray damaged = RandomBytes(2048);
    Write(registry.path(), damaged);
    const test::ToolResult r = test::RunTool("quennivar-reg", {"recover"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Finds moved files by the registry's file name, then ".corrupt-" and anything after it.
    const QStringList aside =
        QDir(registry.folder()).entryList({QFileInfo(registry.path()).fileName() + ".corrupt-*"});
    ASSERT_EQ(aside.size(), 1) << r.out.toStdString();
    // The file name must be registry.sqlite3, then eight digits, a dash and six digits.
    EXPECT_TRUE(QRegularExpression("^registry\\.sqlite3\\.corrupt-\\d{8}-\\d{6}$")
                    .match(aside[0])
                    .hasMatch())
        << aside[0].toStdString();
    EXPECT_EQ(ReadAll(registry.folder() + "/" + aside[0]), damaged) << "kept as it was";
    EXPECT_TRUE(r.out.contains(aside[0])) << r.out.toStdString();
    // Masking with 077 keeps only the group and other bits. Zero means no one but the owner has
    // any access.
    EXPECT_EQ(test::ModeOf(registry.path()) & 077, 0u) << "the new file is the user's alone";

    // The new file works; a second recover finds it sound and leaves it.
    EXPECT_EQ(
        test::RunTool("quennivar-reg", {"add", "HKCU\\Software\\X", "/v", "a", "/d", "b", "/f"})
            .exitCode,
        0);
    // A snapshot after a successful add, so the next lines can show that a second recover writes
    // nothing.
    const QByteArray sound = ReadAll(registry.path());
    const test::ToolResult again = test::RunTool("quennivar-reg", {"recover"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.out.contains("is sound")) << again.out.toStdString();
    EXPECT_EQ(ReadAll(registry.path()), sound);
    // Still exactly one moved file: a sound registry is not moved aside.
    EXPECT_EQ(QDir(registry.folder()).entryList({"*.corrupt-*"}).size(), 1);
}

}  // namespace
