// The whole pipeline for real: the automation server on LibreOffice, the virtual printer and
// pdf2djvu, driven by the conversion run; and what the run leaves and tells when a conversion
// goes wrong.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "base/error_report.h"
#include "convert/conversion_run.h"
#include "convert/djvu_structure.h"
#include "convert/pdf_writer_record.h"
#include "djvu_text.h"
#include "platform/printer_list.h"
#include "platform/registry.h"
#include "platform/server_pool.h"
#include "platform/settings_store.h"
#include "process_probe.h"
#include "temp_registry.h"
#include "test_run_host.h"
#include "word_server_setup.h"

using namespace qn;

namespace {

// Runs `program`, waits up to a minute and returns only its standard output as UTF-8; standard
// error is dropped, and a program that cannot start or is still running at the limit gives
// whatever it had written, possibly nothing.
QString tool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// djvused's `n` command prints the page count; a missing file or failed tool prints nothing, which
// toInt turns into 0, so a bad result never passes for a real page count.
int djvuPages(const QString& path) {
    return tool("djvused", {"-e", "n", path}).trimmed().toInt();
}

QString corpus(const char* name) {
    return QStringLiteral(QN_CORPUS_DIR "/") + name;
}
QString sample(const char* name) {
    return QStringLiteral(QN_PROGRAM_DIR "/Samples/") + name;
}

// What a run needs: an application, a registry of its own naming the word-processor server,
// and the virtual printer.
struct RunSetUp {
    // The body runs after every member is built, so the application and the temporary registry
    // exist before the server and printer are registered; members are destroyed in reverse order,
    // registry first.
    RunSetUp() {
        test::RegisterWordServer();
        AddPrinter("Velmarist PDF Writer", "CPW2:");
    }
    // QCoreApplication keeps a reference to argc and the argv strings, so these members are
    // declared before `app` and live exactly as long as it.
    int argc = 1;
    char name[20] = "conversion_e2e_test";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    test::TempRegistry registry;
};

}  // namespace

TEST(ConversionEndToEnd, GoodDocumentsConvertAndBadOnesAreReportedWithoutStoppingTheRun) {
    const RunSetUp setUp;
    QTemporaryDir out;

    struct Document {
        QString path;
        // Documents with 0 pages are the ones expected to fail: no DjVu, exactly one message box
        // naming them, and one entry in the host's failed list.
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
    // The trailing slash matters because output paths are built by appending the file name to this
    // text.
    host.folderText = out.path() + "/";
    for (const Document& d : documents) host.files.Add(d.path);

    ConversionRun(host).PushButton3_Click();

    QStringList reported;
    for (const MessageBoxRequest& box : host.answers.boxes) reported << box.text;
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.last(), "Done.");
    // Starts at 1 for the closing "Done." box; each failing document adds one.
    int expectedReports = 1;
    for (const Document& d : documents) {
        // The output name keeps everything before the last dot, so "Annual Report 2023.docx" is
        // expected as "Annual Report 2023.djvu" in the output folder.
        const QString djvu = out.path() + "/" + QFileInfo(d.path).completeBaseName() + ".djvu";
        SCOPED_TRACE(d.path.toStdString());
        if (d.pages == 0) {
            ++expectedReports;
            EXPECT_FALSE(QFile::exists(djvu));
            // filter matches boxes whose text contains the path, so a document reported twice, or
            // not at all, fails here.
            EXPECT_EQ(reported.filter(d.path).size(), 1) << reported.join("\n---\n").toStdString();
            EXPECT_EQ(host.failed_.count(d.path), 1);
            continue;
        }
        EXPECT_EQ(djvuPages(djvu), d.pages);
        const QString text = test::DjvuText(djvu);
        for (const QString& word : d.words) EXPECT_TRUE(text.contains(word)) << word.toStdString();
    }
    EXPECT_EQ(reported.size(), expectedReports) << reported.join("\n---\n").toStdString();
    for (const QString& text : reported.mid(0, reported.size() - 1))
        EXPECT_TRUE(text.contains(QString(where::kStartConverting) + "at line 138"))
            << text.toStdString();

    // Hidden ".*.pdf" names are searched too, so an intermediate PDF that was left behind under a
    // dot-prefixed name still fails the check.
    EXPECT_TRUE(
        QDir(out.path()).entryList({"*.pdf", ".*.pdf"}, QDir::Files | QDir::Hidden).isEmpty())
        << "no intermediate PDF is left";
    // After the run the virtual printer's record is back to its resting state: no output file, and
    // the save-as prompt not bypassed.
    Registry reg;
    EXPECT_EQ(reg.queryValue(PdfWriterKeyPath(), "OutputFile")->data, QByteArray());
    EXPECT_EQ(reg.queryValue(PdfWriterKeyPath(), "BypassSaveAs")->data, QByteArray("0"));
    ServerPool::instance().terminateAll();
}

namespace {

const QString kRealConverter = QStringLiteral(QN_PROGRAM_DIR "/pdf2djvu/pdf2djvu");

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opens and every byte is written; empty `bytes` leaves an empty file,
// which the empty-document row relies on.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A text document of `pages` full pages: long enough that pdf2djvu runs for many seconds.
QByteArray longRtf(int pages) {
    // Each page is a heading plus 30 lines; a page break is written between pages but not after
    // the last, so `pages` is the page count of the document.
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs28\n";
    for (int page = 1; page <= pages; ++page) {
        rtf += "Page " + QByteArray::number(page) + "\\par\n";
        for (int line = 0; line < 30; ++line)
            rtf += "Every line of this page carries some text for the converter.\\par\n";
        if (page < pages) rtf += "\\page\n";
    }
    return rtf + "}\n";
}

// A good one-page DjVu, as an earlier run would have left it.
QByteArray goodOldDjvu(const QString& folder) {
    // Converts a fixture with the real pdf2djvu and keeps only the bytes; a failed conversion
    // yields an empty array, which the test asserts against before using it.
    const QString djvu = folder + "/old.djvu";
    QProcess converter;
    converter.start(kRealConverter,
                    {"-o", djvu, QStringLiteral(QN_SOURCE_DIR "/tests/fixtures/one_page.pdf")});
    converter.waitForFinished(60000);
    const QByteArray bytes = readAll(djvu);
    QFile::remove(djvu);
    return bytes;
}

// Kills pdf2djvu with SIGKILL as soon as this process has started it.
class ConverterKiller {
  public:
    // Every 5 ms this walks the children of the test process and kills any whose /proc comm is
    // "pdf2djvu"; it works only while the Qt event loop is running, which is when the timer fires.
    ConverterKiller() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (pid_t child : test::ChildrenOf(::getpid())) {
                if (readAll(QString("/proc/%1/comm").arg(child)).trimmed() != "pdf2djvu") continue;
                ::kill(child, SIGKILL);
                // A set, because the killed process is still listed until it is reaped and would
                // otherwise be counted on every tick; the test expects exactly one pid.
                killed.insert(child);  // seen again until it is reaped
            }
        });
        timer_.start(5);
    }
    QSet<pid_t> killed;

  private:
    QTimer timer_;
};

// One row of the table, as it is set up.
struct FaultSetup {
    QString sources;
    QString out;
    test::TestRunHost& host;
    QByteArray old;  // a good DjVu from before the run
    bool killConverter = false;

    // An empty `from` makes an empty file instead of a copy; either way the path is added to the
    // host's document list, in call order.
    QString add(const QString& name, const QString& from) {
        const QString path = sources + "/" + name;
        EXPECT_TRUE(from.isEmpty() ? writeFile(path, {}) : QFile::copy(from, path))
            << name.toStdString();
        host.files.Add(path);
        return path;
    }
    QString addBytes(const QString& name, const QByteArray& bytes) {
        const QString path = sources + "/" + name;
        EXPECT_TRUE(writeFile(path, bytes));
        host.files.Add(path);
        return path;
    }
    void oldResult(const QString& name) { EXPECT_TRUE(writeFile(out + "/" + name, old)); }
    // A converter of our own: `body` runs after "$real", the real pdf2djvu, is set; the run
    // calls it as: -o DJVU PDF.
    void converter(const QString& body) {
        // Pointing the host's program folder at `sources/program` makes the run use this script in
        // place of the real converter; in it, "$2" is the DJVU path.
        host.programDir = sources + "/program";
        const QString script = host.programDir + "/pdf2djvu/pdf2djvu";
        QDir().mkpath(QFileInfo(script).path());
        EXPECT_TRUE(
            writeFile(script, ("#!/bin/sh\nreal='" + kRealConverter + "'\n" + body).toUtf8()));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

// Joined with a visible separator so a failed EXPECT_EQ shows the two lists side by side rather
// than just a size mismatch.
std::string text(const QStringList& lines) {
    return lines.join("\n---\n").toStdString();
}

// `label` is the line in the conversion step that the error box names.
QString told(const QString& document, const QString& description, int label) {
    return ErrorBoxText(document + ": " + description, where::kStartConverting, label);
}

struct Fault {
    const char* what;
    // Lists the documents and makes the fault; gives the messages expected before "Done.".
    std::function<QStringList(FaultSetup&)> arrange;
    // The output folder afterwards: each file and its pages (0: the old DjVu, byte for byte).
    QMap<QString, int> left;
    QStringList results;  // the DjVu files reported as converted
};

}  // namespace

TEST(ConversionEndToEnd, AFailedConversionLeavesNoPartFileAndAnOldResultUntouchedAndSaysWhy) {
    const RunSetUp setUp;
    QTemporaryDir scratch;
    const QByteArray old = goodOldDjvu(scratch.path());
    ASSERT_FALSE(old.isEmpty());

    // 250 bytes: 120 two-byte letters, six more and ".doc".
    const QString longName = QString(120, QChar(0xE9)) + "abcdef.doc";
    ASSERT_EQ(longName.toUtf8().size(), 250);
    // Dropping ".doc" leaves 246 bytes, so the expected result "<stem>.djvu" is 251 bytes long.
    const QString longStem = longName.chopped(4);

    const Fault faults[] = {
        {"pdf2djvu is killed while a good old DjVu is in place",
         [](FaultSetup& s) {
             const QString doc = s.addBytes("long.rtf", longRtf(60));
             s.oldResult("long.djvu");
             s.killConverter = true;
             // 137 is the shell's 128 plus SIGKILL's 9.
             return QStringList{told(doc, "pdf2djvu failed (exit 137)", 164)};
         },
         {{"long.djvu", 0}},
         {}},
        {"pdf2djvu takes longer than ConverterTimeout",
         [](FaultSetup& s) {
             const QString doc = s.addBytes("long.rtf", longRtf(60));
             s.oldResult("long.djvu");
             // A one-second limit on a 60-page document; the setting is put back to 1800 after
             // each row, so later rows convert normally.
             WriteSetting("ConverterTimeout", "1");
             return QStringList{
                 told(doc, "pdf2djvu was stopped after 1 seconds (ConverterTimeout)", 164)};
         },
         {{"long.djvu", 0}},
         {}},
        {"the converter writes half a file and exits 0",
         [](FaultSetup& s) {
             const QString doc = s.add("report.docx", sample("Annual Report 2023.docx"));
             s.oldResult("report.djvu");
             // The real converter runs first and its failure is passed through; on success the
             // DjVu is cut to half its size, so the converter exits 0 but leaves a broken file.
             s.converter(
                 "\"$real\" \"$@\" || exit $?\n"
                 "truncate -s $(( $(stat -c %s \"$2\") / 2 )) \"$2\"\n");
             return QStringList{told(doc, "the result was incomplete", 164)};
         },
         {{"report.djvu", 0}},
         {}},
        {"the converter makes a whole DjVu of fewer pages than the PDF and exits 0",
         [](FaultSetup& s) {
             const QString doc = s.add("report.docx", sample("Annual Report 2023.docx"));
             s.oldResult("report.djvu");
             // The whole DjVu holds only page 1 of a multi-page PDF, so the page count, not the
             // file's validity, has to reveal the loss.
             s.converter("exec \"$real\" --pages=1 \"$@\"\n");
             return QStringList{told(doc, "the result was incomplete", 164)};
         },
         {{"report.djvu", 0}},
         {}},
        {"x.doc and x.docx, with an x.djvu from before the run",
         [](FaultSetup& s) {
             // The two share the stem "x": the .doc takes x.djvu, replacing the old result with
             // its own 3 pages, and the .docx gets "x.docx.djvu" with 5 pages, so neither
             // overwrites the other.
             s.add("x.doc", corpus("poi__Bug33519.doc"));
             s.add("x.docx", sample("Annual Report 2023.docx"));
             s.oldResult("x.djvu");
             return QStringList{};
         },
         {{"x.djvu", 3}, {"x.docx.djvu", 5}},
         {"x.djvu", "x.docx.djvu"}},
        {"an empty .docx",
         [](FaultSetup& s) {
             const QString doc = s.add("empty.docx", QString());
             return QStringList{told(doc, "the file is empty", 138)};
         },
         {},
         {}},
        {"the output folder is removed while the first of two documents converts",
         [](FaultSetup& s) {
             const QString first = s.add("report.docx", sample("Annual Report 2023.docx"));
             const QString second = s.add("memo.docx", sample("Illustrated Memo.docx"));
             // The converter deletes the output folder and fails; the second document then fails
             // at a different line, 148, rather than at the converter call at 164.
             s.converter("rm -rf \"$(dirname \"$2\")\"\nexit 1\n");
             return QStringList{told(first, "the output folder does not exist", 164),
                                told(second, "the output folder does not exist", 148)};
         },
         {},
         {}},
        {"a name of 250 bytes",
         [&](FaultSetup& s) {
             s.add(longName, sample("Greetings in Many Languages.doc"));
             return QStringList{};
         },
         {{longStem + ".djvu", 1}},
         {longStem + ".djvu"}},
    };

    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        QTemporaryDir root;
        test::TestRunHost host;
        // killConverter starts false; only the killed-converter row sets it.
        FaultSetup setup{root.filePath("sources"), root.filePath("out"), host, old};
        QDir().mkpath(setup.sources);
        QDir().mkpath(setup.out);
        host.folderText = setup.out + "/";
        // The row's arrange step runs first, creating the files and the fault, and "Done." is
        // appended as the last expected message.
        const QStringList expected = fault.arrange(setup) << "Done.";
        // Made only after arrange, so its timer is ticking when the run starts and is destroyed at
        // the end of the row.
        std::optional<ConverterKiller> killer;
        if (setup.killConverter) killer.emplace();

        ConversionRun(host).PushButton3_Click();
        WriteSetting("ConverterTimeout", "1800");

        QStringList reported;
        for (const MessageBoxRequest& box : host.answers.boxes) reported << box.text;
        EXPECT_EQ(text(reported), text(expected));
        if (killer) {
            EXPECT_EQ(killer->killed.size(), 1);
        }
        // Hidden and system entries are listed too, sorted by name, and compared with the map's
        // keys, which are sorted, so any stray part file shows up.
        const QStringList left =
            QDir(setup.out).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        EXPECT_EQ(text(left), text(fault.left.keys())) << "only complete results are left";
        for (auto file = fault.left.cbegin(); file != fault.left.cend(); ++file) {
            const QString path = setup.out + "/" + file.key();
            // A value of 0 means the old DjVu must be unchanged byte for byte; any other value is
            // the page count of a fresh result.
            if (file.value() == 0)
                EXPECT_TRUE(readAll(path) == old) << "the old result is untouched";
            else
                EXPECT_EQ(DjvuPageCount(path), file.value()) << file.key().toStdString();
        }
        QStringList results;
        for (const QString& djvu : fault.results) results << setup.out + "/" + djvu;
        EXPECT_EQ(text(host.results), text(results));
        // One failure is recorded per expected message apart from "Done.".
        EXPECT_EQ(host.failed_.size(), expected.size() - 1);
        // No ".quennivar-*" working file may be left beside the sources.
        EXPECT_TRUE(
            QDir(setup.sources).entryList({".quennivar-*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
    ServerPool::instance().terminateAll();
}
