#pragma once
// The program's own light scrambling of the stored sample list. It works on single-byte codes:
// the plain text's UTF-8 bytes go in, and the scrambled text holds one character per byte,
// codes 1 to 255 (U+0001 to U+00FF), which the settings store keeps unchanged.
//
// Each byte is combined with the key's bytes in turn, cyclically: c + k, less 255 above 255;
// the way back is d - k, plus 255 below 1. Pending events run once per byte. A text of more
// than 32767 bytes raises error 6 (overflow), as its positions are 16-bit.

#include <QString>

namespace qn {

inline constexpr const char* kSampleKey = "quillmop";

QString ScrambleText(const QString& text, const QString& key);
QString UnscrambleText(const QString& scrambled, const QString& key);

}  // namespace qn
