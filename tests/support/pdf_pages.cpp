/*
 * Builds a minimal PDF in memory, one object at a time. The `object` helper numbers each object
 * and remembers where its text starts. The cross-reference table and trailer at the end point back
 * at those offsets. Objects must be added in the order their numbers are referenced.
 */
#include "pdf_pages.h"

#include <QList>

namespace qn::test {

QByteArray PdfWithPages(int pages) {
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    // An object's number is the offsets count just after its own offset is appended, so numbers
    // start at 1 and follow call order.
    const auto object = [&](const QByteArray& body) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    // 1 catalog, 2 page tree, 3 font, then a page and its contents for each page.
    QByteArray kids;
    // Page i is object 4+2i and its contents are 5+2i; with pages=2 the kids are "4 0 R 6 0 R "
    // and the objects run 1 to 7.
    for (int i = 0; i < pages; ++i) kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i) {
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
               QByteArray::number(5 + 2 * i) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        const QByteArray text =
            "BT /F1 36 Tf 72 700 Td (Page " + QByteArray::number(i + 1) + ") Tj ET";
        // /Length must be the exact byte count of `text`, which sits between the stream keywords.
        object("<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text +
               "\nendstream");
    }
    const qsizetype xref = pdf.size();
    // Each xref entry is exactly 20 bytes (10-digit offset, generation, type, space, newline), and
    // entry 0 heads the free list; with 7 objects the section reads "0 8".
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace qn::test
