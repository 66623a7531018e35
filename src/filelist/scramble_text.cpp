/*
 * Scrambles and unscrambles text with a key applied byte by byte in a cycle. ScrambleText returns
 * its bytes as Latin-1 characters. UnscrambleText turns each character back into one byte with
 * singleByteCodes before it reverses the sum.
 */
#include "filelist/scramble_text.h"

#include "platform/event_pump.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {
constexpr qsizetype kMaxLength = 32767;

// The single-byte codes of a scrambled text. A character no single byte can hold reads as
// "?" (63), as an ANSI conversion gives it.
QByteArray singleByteCodes(const QString& text) {
    QByteArray codes(text.size(), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        codes[i] = char(unit <= 0xFF ? unit : u'?');
    }
    return codes;
}

QByteArray keyBytes(const QString& key) {
    QByteArray bytes = key.toUtf8();
    if (bytes.isEmpty()) throw err::invalidCall();
    return bytes;
}
}  // namespace

QString ScrambleText(const QString& text, const QString& key) {
    const QByteArray plain = text.toUtf8();
    // The limit counts UTF-8 bytes and is checked before the empty test. The key is read only for
    // non-empty text, so an empty key throws only then.
    if (plain.size() > kMaxLength) throw err::overflow();
    if (plain.isEmpty()) return {};
    const QByteArray k = keyBytes(key);
    QByteArray result(plain.size(), '\0');
    qsizetype p = 0;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        LetEventsRun();
        const int c = quint8(plain[i]);
        const int kc = quint8(k[p]);
        // p wraps at the key's length: with a 3-byte key the bytes used are 0, 1, 2, 0, 1, and so
        // on.
        p = (p + 1) % k.size();
        int v = c + kc;
        // Example: c = 200 and kc = 100 give 300, stored as 45. UnscrambleText computes 45 - 100 =
        // -55, which is below 1, and adding 255 gives 200 back.
        if (v > 255) v -= 255;
        result[i] = char(v);
    }
    return QString::fromLatin1(result);
}

QString UnscrambleText(const QString& scrambled, const QString& key) {
    if (scrambled.size() > kMaxLength) throw err::overflow();
    if (scrambled.isEmpty()) return {};
    const QByteArray codes = singleByteCodes(scrambled);
    const QByteArray k = keyBytes(key);
    QByteArray plain(codes.size(), '\0');
    qsizetype p = 0;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        LetEventsRun();
        int v = int(quint8(codes[i])) - int(quint8(k[p]));
        if (v < 1) v += 255;
        plain[i] = char(v);
        p = (p + 1) % k.size();
    }
    return QString::fromUtf8(plain);
}

}  // namespace qn
