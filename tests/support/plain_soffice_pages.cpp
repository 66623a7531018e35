/*
 * Produces the yardstick page counts for a list of documents. A call first rejects empty lists and
 * clashing PDF names and finds soffice. It then builds a key from the fonts, the LibreOffice build
 * and the documents, and returns a cached answer when every document is in it. Otherwise it makes
 * one soffice run that converts the whole batch into a temporary folder and counts each PDF's
 * pages with pdfinfo. The counts are stored under the key only when the run reported no failure.
 */
#include "plain_soffice_pages.h"

#include <signal.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>

namespace qn::test {
namespace {

// The 600 s are shared by the whole batch, since one soffice call converts every document.
constexpr int kSofficeTimeoutMs = 600000;

// completeBaseName drops only the last extension, so "report.v2.docx" becomes "report.v2.pdf".
QString PdfName(const QString& document) {
    return QFileInfo(document).completeBaseName() + QStringLiteral(".pdf");
}

// Standard output of a short helper program, or empty when it fails.
QByteArray OutputOf(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// A hash of what decides soffice's layout: the fonts, the LibreOffice build and the documents.
// Empty when one of them cannot be read, which leaves the cache out.
QString CacheKey(const QString& soffice, const QStringList& documents) {
    // Failed or empty output splits into a single element, so fewer than two lines leaves the key
    // empty and the cache unused.
    QByteArrayList fonts = OutputOf(QStringLiteral("fc-list"), {}).split('\n');
    if (fonts.size() < 2) return {};
    std::sort(fonts.begin(), fonts.end());  // fc-list gives no fixed order
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray& font : fonts) hash.addData(font + '\n');

    // Symlinks are resolved first, so versionrc and soffice.bin are looked for beside the real
    // binary rather than beside a link on PATH.
    const QString program = QFileInfo(QFileInfo(soffice).canonicalFilePath()).path();
    QFile versionrc(program + QStringLiteral("/versionrc"));
    if (!versionrc.open(QIODevice::ReadOnly)) return {};
    const QFileInfo binary(program + QStringLiteral("/soffice.bin"));
    // Besides versionrc, the binary's size and modification time go into the key, so replacing
    // soffice.bin yields a new cache file.
    hash.addData(program.toUtf8() + '\n' + versionrc.readAll() + '\n' +
                 QByteArray::number(binary.size()) + ' ' +
                 QByteArray::number(binary.lastModified().toSecsSinceEpoch()) + '\n');

    for (const QString& document : documents) {
        QFile file(document);
        if (!file.open(QIODevice::ReadOnly)) return {};
        // The file name is hashed as well as the contents, because the cache file stores counts by
        // file name; renaming a document changes the key.
        hash.addData(QFileInfo(document).fileName().toUtf8() + '\n');
        hash.addData(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    // The first 32 hex digits (128 bits) of the SHA-256 become the cache file's name.
    return QString::fromLatin1(hash.result().toHex().left(32));
}

// The cached answer, or an empty map when there is none for every document.
QMap<QString, QString> ReadCache(const QString& path, const QStringList& documents) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QMap<QString, QString> byName;
    while (!file.atEnd()) {
        // Each line is "name<TAB>pages"; lines without exactly two fields are skipped.
        const QList<QByteArray> fields = file.readLine().trimmed().split('\t');
        if (fields.size() == 2) byName.insert(QString::fromUtf8(fields[0]), fields[1]);
    }
    QMap<QString, QString> pages;
    for (const QString& document : documents) {
        const QString name = QFileInfo(document).fileName();
        // A single missing name discards the whole cache, so callers get either every document or
        // nothing; names found are mapped back to the paths given.
        if (!byName.contains(name)) return {};
        pages.insert(document, byName.value(name));
    }
    return pages;
}

void WriteCache(const QString& path, const QMap<QString, QString>& pages) {
    // The keys are written as bare file names, matching how ReadCache looks them up; if the file
    // cannot be opened, nothing is cached.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);  // whole or not at all, also with two test runs at once
    if (!file.open(QIODevice::WriteOnly)) return;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it)
        file.write(QFileInfo(it.key()).fileName().toUtf8() + '\t' + it.value().toUtf8() + '\n');
    file.commit();
}

PlainPages RunSoffice(const QString& soffice, const QStringList& documents) {
    PlainPages result;
    // The temporary folder holds both soffice's profile and its PDFs and is removed when `work`
    // goes out of scope, so page counts are read before returning.
    QTemporaryDir work;
    const QString out = work.filePath(QStringLiteral("out"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A session of its own, so a hung run goes with its launcher and soffice.bin at once.
    process.setChildProcessModifier([] { ::setsid(); });
    QElapsedTimer timer;
    timer.start();
    process.start(
        soffice,
        QStringList{QStringLiteral("-env:UserInstallation=") +
                        QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(),
                    QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                    QStringLiteral("pdf"), QStringLiteral("--outdir"), out} +
            documents);
    if (!process.waitForFinished(kSofficeTimeoutMs)) {
        // Thanks to setsid the child leads its own process group, so the negated pid sends SIGKILL
        // to that whole group; a process id of 0 means nothing was started.
        if (process.processId() > 0) ::kill(-pid_t(process.processId()), SIGKILL);
        // The short wait lets QProcess collect the killed child before its last output is read.
        process.waitForFinished(5000);
        result.failure =
            QStringLiteral("soffice did not finish within %1 s: ").arg(kSofficeTimeoutMs / 1000) +
            QString::fromLocal8Bit(process.readAll().right(2000));
        return result;
    }
    // `seconds` is set only for a run that finished, so it stays 0 after a timeout.
    result.seconds = timer.elapsed() / 1000.0;
    const QString said = QString::fromLocal8Bit(process.readAll().right(2000));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        result.failure = QStringLiteral("soffice ended with %1: %2")
                             .arg(process.exitStatus() == QProcess::NormalExit
                                      ? QString::number(process.exitCode())
                                      : QStringLiteral("a crash"),
                                  said);
        return result;
    }
    int converted = 0;
    for (const QString& document : documents) {
        const QString pdf = out + QLatin1Char('/') + PdfName(document);
        // "-" marks a document with no PDF and "?" one that pdfinfo could not count. A missing PDF
        // alone is not a failure while another converted; an uncountable one sets a failure but
        // the loop goes on and still records it.
        const QString pages = QFile::exists(pdf) ? PdfPageCount(pdf) : QStringLiteral("-");
        if (pages == QLatin1String("?"))
            result.failure = QStringLiteral("pdfinfo cannot count the pages of ") + pdf;
        if (pages != QLatin1String("-")) ++converted;
        result.pages.insert(document, pages);
    }
    // This message replaces any earlier pdfinfo failure.
    if (converted == 0) result.failure = QStringLiteral("soffice made no PDF at all: ") + said;
    return result;
}

}  // namespace

// Waits up to 60 s for pdfinfo and takes the text after "Pages:", trimmed; "Pages:          12"
// gives "12".
QString PdfPageCount(const QString& pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(60000) || info.exitCode() != 0) return QStringLiteral("?");
    for (const QByteArray& line : info.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:")) return QString::fromUtf8(line.mid(6).trimmed());
    return QStringLiteral("?");
}

PlainPages PlainSofficePages(const QStringList& documents, const QString& cacheFolder) {
    PlainPages result;
    QSet<QString> pdfNames;
    for (const QString& document : documents) pdfNames.insert(PdfName(document));
    // Both "a.docx" and "a.odt" give "a.pdf", as does a path listed twice; either makes the set
    // smaller than the list.
    if (documents.isEmpty() || pdfNames.size() != documents.size()) {
        result.failure =
            QStringLiteral("no documents, or two that soffice gives the same PDF name");
        return result;
    }
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        result.failure = QStringLiteral("soffice is not on PATH");
        return result;
    }
    const QString key = CacheKey(soffice, documents);
    // With an empty key this path is built but never read or written.
    const QString cache = cacheFolder + QLatin1Char('/') + key + QStringLiteral(".tsv");
    if (!key.isEmpty()) {
        result.pages = ReadCache(cache, documents);
        // ReadCache returns an empty map unless every document is present, so a partial cache
        // counts as a miss.
        result.fromCache = !result.pages.isEmpty();
        if (result.fromCache) return result;
    }
    // This replaces the whole result, so fromCache returns to false and `seconds` holds the run's
    // time.
    result = RunSoffice(soffice, documents);
    // Entries of "-" are cached too, as long as the run ended without a failure message.
    if (result.failure.isEmpty() && !key.isEmpty()) WriteCache(cache, result.pages);
    return result;
}

}  // namespace qn::test
