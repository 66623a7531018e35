/*
 * Tests the registry record that steers the Velmarist PDF Writer and the check that this printer
 * is installed. RedirectPdfWriter stores an output path and a bypass flag under
 * PdfWriterKeyPath(), and ResetPdfWriter empties them. CheckPdfWriterInstalled shows install
 * instructions through the prompts it is given, while ActivePrinterFor matches printer names
 * loosely. PdfWriterMissingForRunText builds a shell command, and the last test runs that command.
 * Each test works on its own temporary registry.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include "base/app_title.h"
#include "convert/pdf_writer_record.h"
#include "convert/word1.h"
#include "platform/printer_list.h"
#include "platform/registry.h"
#include "scripted_prompts.h"
#include "temp_registry.h"

using namespace qn;

namespace {
std::optional<RegValue> recordValue(const char* name) {
    return Registry().queryValue(PdfWriterKeyPath(), name);
}
}  // namespace

TEST(PdfWriterRecord, RedirectionIsWrittenAsExactBytesAndCreatesTheKey) {
    test::TempRegistry registry;
    // The key does not exist beforehand, so the first redirection must create it.
    ASSERT_FALSE(Registry().keyExists("Software\\Velmarist PDF Writer"));
    RedirectPdfWriter("/Out/a.pdf");
    EXPECT_EQ(recordValue("OutputFile"), (RegValue{REG_SZ, QByteArray("/Out/a.pdf")}));
    // "/Out/a.pdf" is exactly 10 bytes, so the stored value has no terminator.
    EXPECT_EQ(recordValue("OutputFile")->data.size(), 10) << "no NUL is added";
    EXPECT_EQ(recordValue("BypassSaveAs"), (RegValue{REG_SZ, QByteArray("1")}));
    // The value names come back in the order they were written.
    EXPECT_EQ(Registry().valueNames(PdfWriterKeyPath()),
              (QStringList{"OutputFile", "BypassSaveAs"}));

    RedirectPdfWriter("/Dokumente/Übersicht — 表.pdf");
    // Non-ASCII paths are stored as their UTF-8 bytes.
    EXPECT_EQ(recordValue("OutputFile")->data, QString("/Dokumente/Übersicht — 表.pdf").toUtf8());

    ResetPdfWriter();
    // Reset keeps both values but sets OutputFile to empty and BypassSaveAs to "0".
    EXPECT_EQ(recordValue("OutputFile"), (RegValue{REG_SZ, QByteArray()}));
    EXPECT_EQ(recordValue("BypassSaveAs"), (RegValue{REG_SZ, QByteArray("0")}));
}

TEST(PdfWriterCheck, NeedsTheExactNameWhileThePrinterTextTakesASubstring) {
    struct Case {
        QList<Printer> printers;
        bool messageShown;
        QString printerText;
    };
    // Only an exact, case-sensitive "Velmarist PDF Writer" suppresses the message.
    // ActivePrinterFor accepts "Velmarist PDF Writer (2)" as a case-sensitive substring and
    // returns "<device> on <port>". A lowercase name matches neither. With both printers present
    // it returns the "(2)" one.
    const Case cases[] = {
        {{}, true, ""},
        {{{"Velmarist PDF Writer", "CPW2:"}}, false, "Velmarist PDF Writer on CPW2:"},
        {{{"Velmarist PDF Writer (2)", "CPW3:"}}, true, "Velmarist PDF Writer (2) on CPW3:"},
        {{{"velmarist pdf writer", "CPW2:"}}, true, ""},
        {{{"Velmarist PDF Writer", "CPW2:"}, {"Velmarist PDF Writer (2)", "CPW3:"}},
         false,
         "Velmarist PDF Writer (2) on CPW3:"},
    };
    for (const Case& c : cases) {
        test::TempRegistry registry;
        for (const Printer& p : c.printers) AddPrinter(p.deviceName, p.port);
        test::ScriptedPrompts prompts;
        CheckPdfWriterInstalled(prompts);
        EXPECT_EQ(prompts.boxes.size(), c.messageShown ? 1 : 0) << c.printerText.toStdString();
        EXPECT_EQ(ActivePrinterFor("Velmarist PDF Writer"), c.printerText);
    }
}

TEST(PdfWriterCheck, InstructionsAreExact) {
    test::TempRegistry registry;
    test::ScriptedPrompts prompts;
    CheckPdfWriterInstalled(prompts);
    ASSERT_EQ(prompts.boxes.size(), 1);
    // The doubled single quotes and the \r\n line ends are literal parts of the expected text.
    EXPECT_EQ(prompts.boxes[0].text,
              "Velmarist PDF Writer is not installed. Please follow these instructions:\r\n\r\n"
              "1) Go to Control Panel -> Printers and Faxes to add a local printer.\r\n"
              "2) Choose ''CPW2: (Velmarist PDF Writer)'' on Select a Printer Port dialog box, "
              "click Next.\r\n"
              "3) Choose a Postscript printer (e.g. HP Color LaserJet PS), click Next.\r\n"
              "4) Enter Velmarist PDF Writer as Printer name, click Next -> Finish.");
    EXPECT_EQ(prompts.boxes[0].caption, AppTitle());
    EXPECT_EQ(prompts.boxes[0].icon, Icon::None);
}

// The run's own refusal speaks of this system: a command for a terminal, or the package.
TEST(PdfWriterCheck, TheRunsRefusalGivesACommandThatInstallsThePrinter) {
    // The program folder is quoted in single quotes, and each quote inside it becomes '\'' (close,
    // escaped quote, reopen). So "/opt/it's here" turns into '/opt/it'\''s
    // here/quennivar-printers'.
    EXPECT_EQ(PdfWriterMissingForRunText("/opt/it's here"),
              "Velmarist PDF Writer is not installed, so nothing was converted.\r\n\r\n"
              "To install it for yourself, run this command in a terminal, then press \"Start "
              "Converting\" again:\r\n\r\n"
              "'/opt/it'\\''s here/quennivar-printers' add 'Velmarist PDF Writer' CPW2:\r\n\r\n"
              "If Quennivar came as a Debian package, reinstalling the package installs it for "
              "every user (as root: apt install --reinstall quennivar).");

    // The command, as a user would paste it, really installs the printer.
    test::TempRegistry registry;
    ASSERT_TRUE(ActivePrinterFor("Velmarist PDF Writer").isEmpty());
    // The command is the first line of the text that mentions quennivar-printers, taken exactly as
    // a user would copy it.
    const QStringList lines = PdfWriterMissingForRunText(QN_PROGRAM_DIR).split("\r\n");
    const QString command = lines.filter("quennivar-printers").value(0);
    ASSERT_FALSE(command.isEmpty());
    QProcess shell;
    // The shell runs it as pasted text. QProcess passes on this process's environment, so the
    // command writes into the same temporary registry the test then reads.
    shell.start("sh", {"-c", command});
    ASSERT_TRUE(shell.waitForFinished(30000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    EXPECT_EQ(ActivePrinterFor("Velmarist PDF Writer"), "Velmarist PDF Writer on CPW2:");
}
