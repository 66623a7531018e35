/*
 * ScrambleText turns text into its UTF-8 bytes and adds to each one the key's byte at the same
 * position, cycling through the key, and brings sums above 255 down by 255, so every byte becomes
 * one character from 1 to 255; UnscrambleText reverses this back to the same text. The tests pin
 * the arithmetic, round trips over many texts and key offsets, and the length limit on both sides.
 */
#include "filelist/scramble_text.h"

#include <gtest/gtest.h>

#include "platform/runtime_error.h"

using namespace qn;

namespace {
// Builds a QString from raw code units so expected results can be written as the numbers the
// arithmetic gives.
QString Codes(std::initializer_list<char16_t> codes) {
    QString text;
    for (char16_t code : codes) text += QChar(code);
    return text;
}
}  // namespace

TEST(Scramble, EmptyTextStaysEmpty) {
    EXPECT_EQ(ScrambleText("", kSampleKey), "");
    EXPECT_EQ(UnscrambleText("", kSampleKey), "");
}

TEST(Scramble, AddsTheKeyCyclicallyAndWrapsBy255) {
    // "a" (97) + "q" (113) = 210; "b" (98) + "u" (117) = 215; the ninth byte uses "q" again.
    EXPECT_EQ(ScrambleText("ab", kSampleKey), Codes({210, 215}));
    EXPECT_EQ(ScrambleText("aaaaaaaaa", kSampleKey).back(), QChar(char16_t(210)));
    // The UTF-8 bytes of "Ê" are C3 8A: 195 + 113 = 308 -> 53; 138 + 117 = 255 stays 255.
    EXPECT_EQ(ScrambleText(QString::fromUtf8("Ê"), kSampleKey), Codes({53, 255}));
    // "Ë" is C3 8B: 139 + 117 = 256 gives 1, not 0.
    EXPECT_EQ(ScrambleText(QString::fromUtf8("Ë"), kSampleKey), Codes({53, 1}));
    EXPECT_EQ(UnscrambleText(Codes({53, 255}), kSampleKey), QString::fromUtf8("Ê"));
    EXPECT_EQ(UnscrambleText(Codes({53, 1}), kSampleKey), QString::fromUtf8("Ë"));
}

TEST(Scramble, RoundTripsAnyTextAndKeepsItsByteLength) {
    const QString texts[] = {
        "x",
        "/opt/quennivar/Samples/Quarterly Report.docx|/opt/quennivar/Samples/Memo.doc",
        QString::fromUtf8("/home/ülrich/Προσφορά/Отчёт 报告.doc|~\x7f|"),
        QString(1000, QChar(u'\xff')),
    };
    for (const QString& text : texts) {
        const QString scrambled = ScrambleText(text, kSampleKey);
        EXPECT_EQ(scrambled.size(), text.toUtf8().size());
        for (QChar c : scrambled) {
            EXPECT_GE(c.unicode(), 1);
            EXPECT_LE(c.unicode(), 255);
        }
        EXPECT_NE(scrambled, text);
        EXPECT_EQ(UnscrambleText(scrambled, kSampleKey), text);
    }
}

TEST(Scramble, EveryCodePointUpTo7FFRoundTripsAtEveryKeyPosition) {
    QString all;
    for (char16_t code = 1; code <= 0x7ff; ++code) all += QChar(code);
    // Prefixing 0 to 7 letters moves every byte of the text to each key position in turn; 0x7FF is
    // the last code point with two UTF-8 bytes.
    for (int shift = 0; shift < 8; ++shift) {
        const QString text = QString(shift, u'a') + all;
        EXPECT_EQ(UnscrambleText(ScrambleText(text, kSampleKey), kSampleKey), text) << shift;
    }
}

// 32767 bytes is the largest result; one byte more raises kOverflow, and a 32768-character input
// to UnscrambleText fails too.
TEST(Scramble, TextsBeyond32767BytesOverflow) {
    const QString limit(32767, u'a');
    EXPECT_EQ(ScrambleText(limit, kSampleKey).size(), 32767);
    try {
        ScrambleText(limit + u'a', kSampleKey);
        FAIL() << "no overflow";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), err::kOverflow);
    }
    EXPECT_THROW(UnscrambleText(QString(32768, u'b'), kSampleKey), RuntimeError);
}
