// The page count a PDF states, read from its root page tree and nowhere else.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "convert/pdf_page_count.h"
#include "pdf_pages.h"

using namespace qn;

namespace {

// QN_SOURCE_DIR is a compile-time string literal. A missing fixture gives empty bytes, which the
// "an empty file" case expects to have no count.
QByteArray fixture() {
    QFile file(QStringLiteral(QN_SOURCE_DIR "/tests/fixtures/one_page.pdf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Objects as plain text; the reader needs no cross-reference table.
QByteArray pdf(const QByteArray& objects, const QByteArray& trailer = "<< /Root 1 0 R >>") {
    return "%PDF-1.6\n" + objects + "trailer\n" + trailer + "\nstartxref\n0\n%%EOF\n";
}

}  // namespace

TEST(PdfPageCount, ReadsTheCountOfTheRootPageTreeOnly) {
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<int> pages;
    };
    // Only the /Count of the catalog's /Pages object counts. In the tree case, nodes 4 and 5 say 2
    // and 3 but root 2 says 5. "11 0 obj" must not be taken for object 1, so the answer is 4, not
    // 9. The later definition of object 2 in the update gives 6. A count by reference, a /Page
    // root, objects inside an object stream, or a missing trailer give no count.
    const Case cases[] = {
        {"a one-page PDF", fixture(), 1},
        {"a generated PDF of 37 pages", test::PdfWithPages(37), 37},
        {"inner page-tree nodes come before and after the root, with counts of their own",
         pdf("4 0 obj\n<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R] /Count 2 >>\nendobj\n"
             "1 0 obj\n<</Type/Catalog/PageMode/UseNone/Pages 2 0 R>>\nendobj\n"
             "2 0 obj\n<</Type/Pages/Resources 9 0 R/Kids[4 0 R 5 0 R]/Count 5>>\nendobj\n"
             "5 0 obj\n<< /Type /Pages /Parent 2 0 R /Kids [8 0 R] /Count 3 >>\nendobj\n"),
         5},
        {"object 11 is not object 1",
         pdf("11 0 obj\n<< /Type /Catalog /Pages 3 0 R >>\nendobj\n"
             "1 0 obj\n<< /Type /Catalog /PageLabels 3 0 R /Pages 2 0 R >>\nendobj\n"
             "2 0 obj\n<< /Type /Pages /Kids [] /Count 4 >>\nendobj\n"
             "3 0 obj\n<< /Type /Pages /Kids [] /Count 9 >>\nendobj\n"),
         4},
        {"an incremental update replaces the page tree",
         pdf("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
             "2 0 obj\n<< /Type /Pages /Kids [] /Count 3 >>\nendobj\n"
             "trailer\n<< /Root 1 0 R >>\n"
             "2 0 obj\n<< /Type /Pages /Kids [] /Count 6 >>\nendobj\n",
             "<< /Root 1 0 R /Prev 0 >>"),
         6},
        {"a count given by reference is not read",
         pdf("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
             "2 0 obj\n<< /Type /Pages /Kids [] /Count 3 0 R >>\nendobj\n"
             "3 0 obj\n7\nendobj\n"),
         std::nullopt},
        {"the root is not a page tree",
         pdf("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
             "2 0 obj\n<< /Type /Page /Count 2 >>\nendobj\n"),
         std::nullopt},
        {"the objects are inside a compressed object stream",
         pdf("5 0 obj\n<< /Type /ObjStm /N 2 /First 10 /Filter /FlateDecode /Length 3 >>\n"
             "stream\nx\x9c\x03\nendstream\nendobj\n",
             "<< /Type /XRef /Root 1 0 R /Size 6 >>"),
         std::nullopt},
        {"no trailer", "%PDF-1.4\n1 0 obj\n<< /Type /Pages /Count 2 >>\nendobj\n", std::nullopt},
        {"not a PDF", "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj trailer << /Root 1 0 R >>",
         std::nullopt},
        {"an empty file", "", std::nullopt},
    };
    QTemporaryDir dir;
    // All cases reuse one path; Truncate stops a longer earlier case from leaving bytes behind.
    for (const Case& c : cases) {
        const QString path = dir.filePath("case.pdf");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(PdfPageCount(path), c.pages) << c.what;
    }
    // A file that does not exist gives no count; it does not throw.
    EXPECT_EQ(PdfPageCount(dir.filePath("missing.pdf")), std::nullopt);
}
