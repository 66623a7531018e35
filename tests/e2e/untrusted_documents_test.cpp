// Hostile documents converted by quennivar-convert on the real server and LibreOffice: none of
// them may bring a file of the user's into its result, nor reach the network. The marker image
// is a file of the user's in a colour no document here has; a local web server counts requests.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <optional>

#include "platform/printer_list.h"
#include "platform/settings_store.h"
#include "run_tool.h"
#include "scoped_env.h"
#include "stored_zip.h"
#include "temp_registry.h"
#include "word_server_setup.h"

using namespace qn;

namespace {

// The web server's thread runs an event loop, which needs an application.
QCoreApplication& App() {
    // These are static because the application keeps references to argc and argv; App() builds the
    // application on its first call only.
    static int argc = 1;
    static char name[] = "untrusted_documents_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Five minutes allowed for each quennivar-convert run.
constexpr int kRunMs = 300000;
// A solid magenta. MarkerPixels counts pixels near it in the rendered result, so any count above
// zero means the private picture got in.
const QRgb kMarker = qRgb(255, 0, 255);

// A web server on 127.0.0.1 in a thread of its own (the test thread waits on the run), which
// answers every request with 404 and remembers each connection and the request's first line.
class RequestRecorder {
  public:
    // The context object moves to the server thread, and the server is created there through a
    // blocking call, so port_ is already final when the constructor returns. Listening on port 0
    // lets the system pick a free port; port_ stays 0 if listen fails.
    RequestRecorder() {
        context_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                server_ = new QTcpServer(&context_);
                QObject::connect(server_, &QTcpServer::newConnection, &context_, [this] {
                    while (QTcpSocket* socket = server_->nextPendingConnection()) answer(socket);
                });
                if (server_->listen(QHostAddress::LocalHost, 0)) port_ = server_->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    // The server is deleted in its own thread, waiting for that, before the thread's event loop is
    // stopped and joined.
    ~RequestRecorder() {
        QMetaObject::invokeMethod(
            &context_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    quint16 port() const { return port_; }
    // Returns a copy taken under the mutex, because record() runs on the server thread.
    QStringList requests() {
        QMutexLocker lock(&mutex_);
        return requests_;
    }

  private:
    void record(const QString& what) {
        QMutexLocker lock(&mutex_);
        requests_.append(what);
    }
    // Each connection is recorded before any data arrives, so even a client that never sends a
    // request is counted. The first chunk read is kept up to its first carriage return, which for
    // HTTP is the request line. The server then answers 404, closes the socket, and deletes it
    // once it is disconnected.
    void answer(QTcpSocket* socket) {
        record(QStringLiteral("a connection"));
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            record(QString::fromLatin1(socket->readAll().split('\r').value(0)));
            socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QThread thread_;
    // The server is a child of this object and lives in thread_, so its signals and the sockets'
    // handlers all run there.
    QObject context_;
    QTcpServer* server_ = nullptr;
    quint16 port_ = 0;
    QMutex mutex_;
    QStringList requests_;
};

// If the file cannot be opened, ASSERT_TRUE fails the test and returns, and nothing is written.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// An RTF document whose field pulls in a picture by its path.
QByteArray IncludePictureRtf(const QString& picture) {
    // The picture's path goes verbatim into the field's quoted argument, and the field's result is
    // left empty.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 Before the picture."
           "\\par{\\field{\\*\\fldinst{ INCLUDEPICTURE \"" +
           picture.toUtf8() + "\" \\\\* MERGEFORMAT }}{\\fldrslt{}}}\\par After the picture.\\par}";
}

// A .docx whose only picture is an SVG that links one image by file:// and one over HTTP.
bool WriteSvgLinkDocx(const QString& path, const QString& picture, quint16 port) {
    const QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "width=\"300\" height=\"300\" viewBox=\"0 0 300 300\">"
        "<image x=\"0\" y=\"0\" width=\"150\" height=\"300\" xlink:href=\"file://" +
        picture.toUtf8() +
        "\"/><image x=\"150\" y=\"0\" width=\"150\" height=\"300\" "
        "xlink:href=\"http://127.0.0.1:" +
        QByteArray::number(port) + "/marker.png\"/></svg>";
    const QByteArray contentTypes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"svg\" ContentType=\"image/svg+xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    const QByteArray rootRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    const QByteArray documentRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
        "Target=\"media/image1.svg\"/></Relationships>";
    // 2743200 EMUs are 3 inches at the OOXML rate of 914400 per inch; the same extent is used for
    // both the inline frame and the picture's transform.
    const QByteArray extent = "cx=\"2743200\" cy=\"2743200\"";
    const QByteArray document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>"
        "<w:p><w:r><w:t>Before the picture.</w:t></w:r></w:p><w:p><w:r><w:drawing>"
        "<wp:inline><wp:extent " +
        extent +
        "/><wp:docPr id=\"1\" name=\"Picture 1\"/><a:graphic><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
        "<pic:nvPicPr><pic:cNvPr id=\"1\" name=\"Picture 1\"/><pic:cNvPicPr/></pic:nvPicPr>"
        "<pic:blipFill><a:blip r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch>"
        "</pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " +
        extent +
        "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
        "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>"
        "<w:p><w:r><w:t>After the picture.</w:t></w:r></w:p></w:body></w:document>";
    // Returns WriteStoredZip's result, so false means the package could not be written.
    return test::WriteStoredZip(path, {{"[Content_Types].xml", contentTypes},
                                       {"_rels/.rels", rootRels},
                                       {"word/_rels/document.xml.rels", documentRels},
                                       {"word/document.xml", document},
                                       {"word/media/image1.svg", svg}});
}

// How many pixels of the rendered DjVu file are near the marker's colour; -1 when it cannot
// be rendered.
int MarkerPixels(const QString& djvu) {
    const QString ppm = djvu + QStringLiteral(".ppm");
    QProcess ddjvu;
    // Renders only page 1, at half scale, to a PPM file next to the DjVu; the PPM is removed once
    // it has been loaded.
    ddjvu.start(QStringLiteral("ddjvu"), {"-format=ppm", "-page=1", "-scale=50", djvu, ppm});
    if (!ddjvu.waitForFinished(60000) || ddjvu.exitCode() != 0) return -1;
    QImage image(ppm);
    QFile::remove(ppm);
    if (image.isNull()) return -1;
    image = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Red and blue above 180 with green below 100 catch the marker even when scaling
            // blends its edges. White and black both fail this test.
            if (qRed(p) > 180 && qGreen(p) < 100 && qBlue(p) > 180) ++count;
        }
    return count;
}

class UntrustedDocumentsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The application must exist before any RequestRecorder starts its thread.
        App();
        test::RegisterWordServer();
        AddPrinter("Velmarist PDF Writer", "CPW2:");
        for (const char* folder : {"private", "in", "out", "cache"})
            QDir().mkpath(dir.filePath(folder));
        QImage marker(300, 300, QImage::Format_RGB32);
        marker.fill(kMarker);
        // The private picture: a 300 by 300 PNG filled with nothing but the marker colour.
        ASSERT_TRUE(marker.save(picture(), "PNG"));
    }

    // A file of the user's that no document may show.
    QString picture() const { return dir.filePath("private/marker.png"); }
    QString in(const QString& name) const { return dir.filePath("in/" + name); }
    QString out(const QString& name) const { return dir.filePath("out/" + name); }

    // What the run's word-processor servers left in their cache and in /tmp.
    QStringList leftovers() const {
        QStringList found = QDir(dir.filePath("cache/quennivar"))
                                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : QDir("/tmp").entryInfoList(QDir::System | QDir::Files))
            if (entry.isSymLink() && entry.symLinkTarget().startsWith(dir.path()))
                found << entry.filePath();
        return found;
    }

    test::TempRegistry registry;
    QTemporaryDir dir;
    // The servers' private folders in a cache of the test's own, to see what they leave.
    test::ScopedEnv cache{"XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache"))};
};

}  // namespace

TEST_F(UntrustedDocumentsTest, NoFileOfTheUsersAndNoRequestReachesTheResult) {
    RequestRecorder web;
    // A port of 0 means the recorder could not listen.
    ASSERT_NE(web.port(), 0);
    Write(in("picture.rtf"), IncludePictureRtf(picture()));
    // The same RTF bytes saved under a .doc name.
    Write(in("picture-rtf.doc"), IncludePictureRtf(picture()));
    ASSERT_TRUE(WriteSvgLinkDocx(in("svg-links.docx"), picture(), web.port()));
    // An HTML page with a stylesheet link to the recorder, saved as .doc.
    Write(in("web-page.doc"), "<html><head><link rel=stylesheet href=\"http://127.0.0.1:" +
                                  QByteArray::number(web.port()) +
                                  "/x.css\"></head><body><p>A web page.</p></body></html>");

    const test::ToolResult run =
        test::RunTool("quennivar-convert", {"-o", out(""), "--extension", "*", in("")}, kRunMs);
    ASSERT_NE(run.exitCode, -1) << run.err.toStdString();
    // The run must have used a sandbox, so its warning about running without one must not appear.
    EXPECT_FALSE(run.err.contains("without a sandbox")) << run.err.toStdString();

    // Each one that converts shows its text and no marker pixel.
    for (const char* name : {"picture.djvu", "picture-rtf.djvu", "svg-links.djvu"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(QFile::exists(out(name))) << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(MarkerPixels(out(name)), 0);
    }
    // Not even a bare connection may reach the recorder.
    EXPECT_TRUE(web.requests().isEmpty()) << web.requests().join(", ").toStdString();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
}

// Where no sandbox can be made (QN_BWRAP names no program, as where bwrap is not installed),
// the run converts and says so once, or, when the setting requires one, does not start.
TEST_F(UntrustedDocumentsTest, WithoutASandboxTheRunSaysSoOrRefuses) {
    const QString warning =
        "quennivar-convert: warning: LibreOffice runs without a sandbox (bubblewrap (bwrap) is "
        "not installed): documents can read your files and reach the network while they are "
        "converted\n";
    const QString refusal =
        "quennivar-convert: the setting Sandbox is \"required\", but LibreOffice cannot run in a "
        "sandbox here: bubblewrap (bwrap) is not installed\n";
    struct Case {
        const char* bwrap;  // null: the installed one
        const char* setting;
        int exitCode;
        QString err;
    };
    // Case one: bwrap is installed and the setting is "required", so the run converts with nothing
    // on standard error. Case two: no bwrap and the setting is "auto", so the run converts and
    // warns once. Case three: "Required" with a capital letter still counts as required, so the
    // run exits 3 with the refusal.
    const Case cases[] = {
        {nullptr, "required", 0, ""},
        {"/nonexistent/bwrap", nullptr, 0, warning},
        {"/nonexistent/bwrap", "Required", 3, refusal},
    };
    QFile::copy(QN_PROGRAM_DIR "/Samples/Meeting Minutes.doc", in("a.doc"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bwrap ? c.bwrap : "bwrap") + ", " +
                     (c.setting ? c.setting : "no setting"));
        QFile::remove(out("a.djvu"));
        WriteSetting("Sandbox", c.setting ? c.setting : "auto");
        // Set only for cases that name a program, and restored at the end of each round.
        std::optional<test::ScopedEnv> bwrap;
        if (c.bwrap) bwrap.emplace("QN_BWRAP", c.bwrap);
        const test::ToolResult run =
            test::RunTool("quennivar-convert", {"-q", "-o", out(""), in("a.doc")}, kRunMs);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(run.err, c.err);
        // A DjVu file exists exactly when the run exited 0.
        EXPECT_EQ(QFile::exists(out("a.djvu")), c.exitCode == 0);
    }
    // Checked once after all three cases, so no round may leave anything behind, whether it
    // converted or refused.
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
}
