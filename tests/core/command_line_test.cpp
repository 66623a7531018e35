// Splitting command lines by the Windows rules, quoting that survives the split, and the
// converter's command line.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <random>

#include "convert/converter_command.h"
#include "platform/command_line.h"

namespace qn {
namespace {

struct SplitCase {
    const char* line;
    QStringList arguments;
};

TEST(SplitCommandLine, FollowsTheWindowsRules) {
    const SplitCase cases[] = {
        {R"(p "abc" d e)", {"p", "abc", "d", "e"}},
        {R"(p a\\\b d"e f"g h)", {"p", R"(a\\\b)", "de fg", "h"}},
        {R"(p a\\\"b c d)", {"p", R"(a\"b)", "c", "d"}},
        {R"(p a\\\\"b c" d e)", {"p", R"(a\\b c)", "d", "e"}},
        // Within a run of quotes every third one is literal and the group ends.
        {R"(p a"b"" c d)", {"p", "ab\"", "c", "d"}},
        {R"(p "a""b")", {"p", "a\"b"}},
        {R"(p """)", {"p", "\""}},
        {R"(p "" x)", {"p", "", "x"}},
        {R"(p "a\\")", {"p", R"(a\)"}},
        {R"(p a\)", {"p", R"(a\)"}},
        {"  p\t a \t ", {"p", "a"}},
        {"", {}},
        {" \t ", {}},
        {R"("C:\Prog\pdf2djvu\pdf2djvu.exe" -o "D:\Out\a.djvu" "D:\Out\a.pdf")",
         {R"(C:\Prog\pdf2djvu\pdf2djvu.exe)", "-o", R"(D:\Out\a.djvu)", R"(D:\Out\a.pdf)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.line)), c.arguments) << c.line;
    }
}

const QStringList kNastyNames = {
    "",
    "plain",
    "with space",
    "tab\there",
    "quote\"inside",
    "\"",
    "\"\"\"",
    "ends with backslash\\",
    "\\",
    "\\\\",
    "back\\\"quote",
    "back\\\\\"quote",
    "/out/dir\\/a b\\.djvu",
    "-leading-dash",
    QString::fromUtf8("Übersicht – 報告 😀.pdf"),
    "new\nline",
};

TEST(QuoteCommandLineArgument, RoundTripsNastyNames) {
    for (const QString& a : kNastyNames) {
        for (const QString& b : kNastyNames) {
            const QString line = QuoteCommandLineArgument(a) + u' ' + QuoteCommandLineArgument(b);
            EXPECT_EQ(SplitCommandLine(line), QStringList({a, b})) << line.toStdString();
        }
    }
}

TEST(QuoteCommandLineArgument, RoundTripsRandomTexts) {
    const QString alphabet = QString::fromUtf8("a \t\"\\é😀");
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        QStringList arguments;
        const int count = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < count; ++i) {
            QString argument;
            const int length = static_cast<int>(random() % 9);
            for (int j = 0; j < length; ++j) {
                argument += alphabet[static_cast<qsizetype>(random() % alphabet.size())];
            }
            arguments << argument;
        }
        QStringList quoted;
        for (const QString& argument : arguments) quoted << QuoteCommandLineArgument(argument);
        const QString line = quoted.join(u' ');
        ASSERT_EQ(SplitCommandLine(line), arguments) << line.toStdString();
    }
}

TEST(QuoteCommandLineArgument, LeavesOrdinaryPathsAsTheyAre) {
    EXPECT_EQ(QuoteCommandLineArgument("/out/a b.pdf"), "\"/out/a b.pdf\"");
    EXPECT_EQ(QuoteCommandLineArgument("/a\\b/c"), "\"/a\\b/c\"");
    EXPECT_EQ(QuoteCommandLineArgument("a\"b"), "\"a\\\"b\"");
    EXPECT_EQ(QuoteCommandLineArgument("a\\"), "\"a\\\\\"");
}

TEST(ConverterCommandLine, IsTheNinePiecesForOrdinaryPaths) {
    EXPECT_EQ(ConverterCommandLine("/prog", "/out/a.djvu", "/out/a.pdf"),
              R"("/prog/pdf2djvu/pdf2djvu" -o "/out/a.djvu" "/out/a.pdf")");
    EXPECT_EQ(ConverterCommandLine("/my prog", "/out dir/Annual.Report.djvu", "/out dir/x.pdf"),
              R"("/my prog/pdf2djvu/pdf2djvu" -o "/out dir/Annual.Report.djvu" "/out dir/x.pdf")");
}

TEST(ConverterCommandLine, GivesBackEveryPathExactly) {
    for (const QString& name : kNastyNames) {
        const QString folder = "/opt/" + name;
        const QString djvu = "/out/" + name + ".djvu";
        const QString pdf = "/tmp/" + name + ".pdf";
        const QString line = ConverterCommandLine(folder, djvu, pdf);
        EXPECT_EQ(SplitCommandLine(line),
                  QStringList({folder + "/pdf2djvu/pdf2djvu", "-o", djvu, pdf}))
            << line.toStdString();
    }
}

TEST(ConverterCommandLine, KeepsRelativeDashPathsFromLookingLikeOptions) {
    EXPECT_EQ(SplitCommandLine(ConverterCommandLine("/prog", "-o.djvu", "--help.pdf")),
              QStringList({"/prog/pdf2djvu/pdf2djvu", "-o", "./-o.djvu", "./--help.pdf"}));
    EXPECT_EQ(SplitCommandLine(ConverterCommandLine("/prog", "out/-a.djvu", "/x/-a.pdf")),
              QStringList({"/prog/pdf2djvu/pdf2djvu", "-o", "out/-a.djvu", "/x/-a.pdf"}));
}

}  // namespace
}  // namespace qn
