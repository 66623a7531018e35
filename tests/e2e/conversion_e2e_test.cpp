// The whole pipeline for real: the automation server on LibreOffice, the virtual printer and
// pdf2djvu, driven by the conversion run.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "base/error_report.h"
#include "convert/conversion_run.h"
#include "convert/pdf_writer_record.h"
#include "platform/printer_list.h"
#include "platform/registry.h"
#include "platform/server_pool.h"
#include "temp_registry.h"
#include "test_run_host.h"
#include "word_server_setup.h"

using namespace qn;

namespace {

QString tool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int djvuPages(const QString& path) {
    return tool("djvused", {"-e", "n", path}).trimmed().toInt();
}
QString djvuText(const QString& path) {
    return tool("djvutxt", {path});
}

QString corpus(const char* name) {
    return QStringLiteral(QN_CORPUS_DIR "/") + name;
}
QString sample(const char* name) {
    return QStringLiteral(QN_PROGRAM_DIR "/Samples/") + name;
}

}  // namespace

TEST(ConversionEndToEnd, GoodDocumentsConvertAndBadOnesAreReportedWithoutStoppingTheRun) {
    int argc = 1;
    char name[] = "conversion_e2e_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    test::TempRegistry registry;
    test::RegisterWordServer();
    AddPrinter("Velmarist PDF Writer", "CPW2:");
    QTemporaryDir out;

    struct Document {
        QString path;
        int pages;          // 0: must be reported
        QStringList words;  // in the text layer
    };
    const QList<Document> documents = {
        {sample("Annual Report 2023.docx"), 5, {"Annual"}},
        {corpus("poi__truncated62886.docx"), 0, {}},
        {sample("Greetings in Many Languages.doc"), 1, {"Καλημέρα", "Доброе", "早上好"}},
        {corpus("msoffcrypto__rc4cryptoapi_password.doc"), 0, {}},
        {corpus("poi__Bug33519.doc"), 3, {}},
        {corpus("poi__TestRobert_Flaherty.doc"), 0, {}},
        {corpus("poi__stress009.docx"), 2, {}},
    };
    test::TestRunHost host;
    host.folderText = out.path() + "/";
    for (const Document& d : documents) host.files.Add(d.path);

    ConversionRun(host).PushButton3_Click();

    QStringList reported;
    for (const MessageBoxRequest& box : host.answers.boxes) reported << box.text;
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.last(), "Done.");
    int expectedReports = 1;
    for (const Document& d : documents) {
        const QString djvu = out.path() + "/" + QFileInfo(d.path).completeBaseName() + ".djvu";
        SCOPED_TRACE(d.path.toStdString());
        if (d.pages == 0) {
            ++expectedReports;
            EXPECT_FALSE(QFile::exists(djvu));
            EXPECT_EQ(reported.filter(d.path).size(), 1) << reported.join("\n---\n").toStdString();
            EXPECT_EQ(host.failed_.count(d.path), 1);
            continue;
        }
        EXPECT_EQ(djvuPages(djvu), d.pages);
        const QString text = djvuText(djvu);
        for (const QString& word : d.words) EXPECT_TRUE(text.contains(word)) << word.toStdString();
    }
    EXPECT_EQ(reported.size(), expectedReports) << reported.join("\n---\n").toStdString();
    for (const QString& text : reported.mid(0, reported.size() - 1))
        EXPECT_TRUE(text.contains(QString(where::kStartConverting) + "at line 138"))
            << text.toStdString();

    EXPECT_TRUE(
        QDir(out.path()).entryList({"*.pdf", ".*.pdf"}, QDir::Files | QDir::Hidden).isEmpty())
        << "no intermediate PDF is left";
    Registry reg;
    EXPECT_EQ(reg.queryValue(PdfWriterKeyPath(), "OutputFile")->data, QByteArray());
    EXPECT_EQ(reg.queryValue(PdfWriterKeyPath(), "BypassSaveAs")->data, QByteArray("0"));
    ServerPool::instance().terminateAll();
}
