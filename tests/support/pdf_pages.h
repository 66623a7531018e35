#pragma once
// PDFs made to measure: a real one of many letter-sized pages, so that the converter takes its
// time over it, written as a word processor would, with its objects as plain text.

#include <QByteArray>

namespace qn::test {

// A complete PDF of `pages` pages, each saying "Page N".
QByteArray PdfWithPages(int pages);

}  // namespace qn::test
