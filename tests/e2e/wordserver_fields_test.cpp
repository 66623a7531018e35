// Which fields a conversion shows updated, end to end with the real LibreOffice: file-name
// fields show the document's own name and path (a sandboxed LibreOffice opens a copy of it in the
// server's private folder, which no field may show); date and time fields show the conversion's
// day, as printing does; fields of the document's properties and others keep the text the
// document holds. One small .docx made here, each field on a line of its own with a text cached
// in the document, converted once.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "djvu_text.h"
#include "platform/printer_list.h"
#include "run_tool.h"
#include "stored_zip.h"
#include "temp_registry.h"
#include "word_server_setup.h"

namespace qn {
namespace {

struct Field {
    const char* label;  // begins its line
    const char* code;   // Word's field code
};

const Field kFields[] = {
    {"PathField", "FILENAME \\p"}, {"NameField", "FILENAME"}, {"DateField", "DATE"},
    {"TimeField", "TIME"},         {"AuthorField", "AUTHOR"},
};

bool writeFieldsDocument(const QString& path) {
    QByteArray body;
    for (const Field& f : kFields)
        body += QByteArray("<w:p><w:r><w:t xml:space=\"preserve\">") + f.label +
                ": </w:t></w:r><w:fldSimple w:instr=\" " + f.code + " \"><w:r><w:t>Cached" +
                f.label + "</w:t></w:r></w:fldSimple></w:p>";
    return test::WriteStoredDocx(path, body);
}

// The line of the text that begins with `label`, without the label.
QString lineOf(const QString& text, const char* label) {
    const QString start = QString::fromLatin1(label) + QStringLiteral(": ");
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(start)) return line.trimmed().mid(start.size());
    return QStringLiteral("(no line %1)").arg(QString::fromLatin1(label));
}

TEST(WordServerFieldsTest, FieldsShowTheDocumentItselfAndDatesTheConversionDay) {
    test::TempRegistry registry;
    test::RegisterWordServer();
    AddPrinter(QStringLiteral("Velmarist PDF Writer"), QStringLiteral("CPW2:"));
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("in/sub")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("out")));
    const QString document = dir.filePath(QStringLiteral("in/sub/report.v2.docx"));
    ASSERT_TRUE(writeFieldsDocument(document));

    const test::ToolResult run = test::RunTool(
        QStringLiteral("quennivar-convert"),
        {QStringLiteral("--output-folder"), dir.filePath(QStringLiteral("out")), document}, 300000);
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const QString text = test::DjvuText(dir.filePath(QStringLiteral("out/report.v2.djvu")));

    // The document's own path and name; nothing of the server's private folder.
    EXPECT_EQ(lineOf(text, "PathField"), document) << text.toStdString();
    EXPECT_EQ(lineOf(text, "NameField"), QStringLiteral("report.v2.docx"));
    EXPECT_FALSE(text.contains(QStringLiteral("wordserver-"))) << text.toStdString();
    // The day and time of the conversion, as printing shows them.
    EXPECT_TRUE(
        lineOf(text, "DateField").contains(QRegularExpression(QStringLiteral("^\\d+/\\d+/\\d+$"))))
        << text.toStdString();
    EXPECT_TRUE(
        lineOf(text, "TimeField").contains(QRegularExpression(QStringLiteral("^\\d+:\\d+"))))
        << text.toStdString();
    // A field of the document's properties keeps the text the document holds.
    EXPECT_EQ(lineOf(text, "AuthorField"), QStringLiteral("CachedAuthorField"));
}

}  // namespace
}  // namespace qn
