// Decoding names with their invalid bytes kept, and showing them.

#include "fs/name_bytes.h"

namespace qn {

namespace {

// An invalid byte b is stored as U+DC00 + b; bytes below 0x80 are always valid alone, so only
// U+DC80 to U+DCFF ever occur.
constexpr char16_t kEscapeBase = 0xDC00;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence starting at `at`, or 0 when there is none: overlong
// forms, encoded surrogates and code points above U+10FFFF are not valid.
qsizetype SequenceLength(QByteArrayView bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    qsizetype length = 0;
    // Narrowing the second byte's range rejects overlong and out-of-range forms that a plain
    // continuation check would pass.
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 needs A0 or more, rejecting overlong three-byte forms; ED stops at 9F, rejecting
        // encoded surrogates.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 needs 90 or more, rejecting overlong four-byte forms; F4 stops at 8F, keeping code
        // points at or below U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off at the end is invalid: the trailing bytes E2 82 become U+DCE2 then
    // U+DC82, because a lone continuation byte is invalid too.
    if (at + length > bytes.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (qsizetype i = 2; i < length; ++i)
        if (!IsContinuation(byte(i))) return 0;
    return length;
}

bool IsKeptByte(char16_t unit) {
    return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
}

}  // namespace

QString NameFromBytes(QByteArrayView bytes) {
    QString name;
    qsizetype validFrom = 0;
    qsizetype at = 0;
    // Each valid run is decoded in one fromUtf8 call rather than one call per sequence.
    const auto flushValid = [&] {
        if (at > validFrom) name += QString::fromUtf8(bytes.sliced(validFrom, at - validFrom));
    };
    while (at < bytes.size()) {
        const qsizetype length = SequenceLength(bytes, at);
        if (length > 0) {
            at += length;
            continue;
        }
        flushValid();
        // For example, byte 0xFF becomes U+DCFF and the scan moves on by one byte.
        name += QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[at])));
        validFrom = ++at;
    }
    flushValid();
    return name;
}

QByteArray NameBytes(const QString& name) {
    QByteArray bytes;
    qsizetype validFrom = 0;
    for (qsizetype at = 0; at < name.size(); ++at) {
        if (!IsKeptByte(name.at(at).unicode())) continue;
        // The text since the previous kept unit is re-encoded as UTF-8, then the kept unit goes
        // back to its one byte, so U+DCFF gives 0xFF.
        bytes += name.mid(validFrom, at - validFrom).toUtf8();
        bytes += char(name.at(at).unicode() - kEscapeBase);
        validFrom = at + 1;
    }
    return bytes + name.mid(validFrom).toUtf8();
}

bool HasInvalidBytes(const QString& name) {
    for (const QChar c : name)
        if (IsKeptByte(c.unicode())) return true;
    return false;
}

QString ShownName(const QString& name) {
    if (!HasInvalidBytes(name)) return name;
    QString shown;
    for (const QChar c : name) {
        // U+DCFF is shown as \xff.
        if (IsKeptByte(c.unicode()))
            shown += QStringLiteral("\\x%1").arg(c.unicode() - kEscapeBase, 2, 16, QChar(u'0'));
        else
            shown += c;
    }
    return shown;
}

QString EscapedName(const QString& name) {
    QString escaped;
    escaped.reserve(name.size());
    for (const QChar c : name) {
        switch (c.unicode()) {
            // Doubling a real backslash keeps a name that literally holds "\xff" apart from one
            // with an escaped byte.
            case u'\\':
                escaped += QLatin1String("\\\\");
                break;
            case u'\t':
                escaped += QLatin1String("\\t");
                break;
            case u'\n':
                escaped += QLatin1String("\\n");
                break;
            case u'\r':
                escaped += QLatin1String("\\r");
                break;
            default:
                escaped += c;
        }
    }
    return ShownName(escaped);  // kept bytes become \xNN; a real backslash is \\ by now
}

}  // namespace qn
