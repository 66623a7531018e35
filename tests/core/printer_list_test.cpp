/*
 * Checks the installed-printer list through the library calls and through the quennivar-printers
 * tool run as a separate program, each test against its own temporary registry. Re-adding a name
 * updates its port in place, while removing and re-adding moves it to the end. The tool's exit
 * codes and its tab-separated listing must agree with what InstalledPrinters then returns.
 */
#include "platform/printer_list.h"

#include <gtest/gtest.h>

#include "platform/runtime_error.h"
#include "run_tool.h"
#include "temp_registry.h"

using namespace qn;

namespace {

using test::ToolResult;

// Runs the printer tool with the given arguments and answers its exit code and captured output, so
// the tests see what a user of the tool would see.
ToolResult runPrinters(const QStringList& arguments) {
    return test::RunTool(QStringLiteral("quennivar-printers"), arguments);
}

}  // namespace

TEST(PrinterList, KeepsOrderAndReAddUpdatesInPlace) {
    test::TempRegistry temp;
    EXPECT_TRUE(InstalledPrinters().isEmpty());
    AddPrinter("Office Laser", "LPT1:");
    AddPrinter("Velmarist PDF Writer", "CPW2:");
    AddPrinter("Velmarist PDF Writer (2)", "CPW3:");
    // Re-adding an existing name with another port replaces the port but keeps the entry in first
    // place, as the expected list below shows.
    AddPrinter("Office Laser", "USB001");
    AddPrinter("Velmarist PDF Writer", "CPW2:");
    EXPECT_EQ(InstalledPrinters(), (QList<Printer>{{"Office Laser", "USB001"},
                                                   {"Velmarist PDF Writer", "CPW2:"},
                                                   {"Velmarist PDF Writer (2)", "CPW3:"}}));

    EXPECT_TRUE(RemovePrinter("Office Laser"));
    // The second removal of the same name answers false, since nothing matches any more.
    EXPECT_FALSE(RemovePrinter("Office Laser"));
    // Once removed, the name comes back at the end of the list, not in its old place.
    AddPrinter("Office Laser", "LPT1:");
    EXPECT_EQ(InstalledPrinters(), (QList<Printer>{{"Velmarist PDF Writer", "CPW2:"},
                                                   {"Velmarist PDF Writer (2)", "CPW3:"},
                                                   {"Office Laser", "LPT1:"}}));
    // An empty printer name is refused with a RuntimeError.
    EXPECT_THROW(AddPrinter("", "CPW2:"), RuntimeError);
}

TEST(PrinterList, ToolAddsIdempotentlyAndLists) {
    test::TempRegistry temp;
    // Adding the same printer twice must succeed both times, so a set-up may run the tool again.
    for (int i = 0; i < 2; ++i) {
        ToolResult added = runPrinters({"add", "Velmarist PDF Writer", "CPW2:"});
        ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    }
    ASSERT_EQ(runPrinters({"add", "Bürodrucker 2", "FILE:"}).exitCode, 0);
    ToolResult listed = runPrinters({"list"});
    EXPECT_EQ(listed.exitCode, 0);
    // One line per printer, name and port separated by a tab, in insertion order; the non-ASCII
    // name must come out intact.
    EXPECT_EQ(listed.out, "Velmarist PDF Writer\tCPW2:\nBürodrucker 2\tFILE:\n");
    EXPECT_EQ(InstalledPrinters().size(), 2);

    EXPECT_EQ(runPrinters({"remove", "Bürodrucker 2"}).exitCode, 0);
    ToolResult missing = runPrinters({"remove", "Bürodrucker 2"});
    // Removing a name that is not there fails with exit code 1 and a message on stderr.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(missing.err.isEmpty());
    // Too few arguments, or none at all, also give exit code 1, and the final check shows that
    // these failures left the list unchanged.
    EXPECT_EQ(runPrinters({"add", "only-a-name"}).exitCode, 1);
    EXPECT_EQ(runPrinters({}).exitCode, 1);
    EXPECT_EQ(InstalledPrinters(), (QList<Printer>{{"Velmarist PDF Writer", "CPW2:"}}));
}
