// Registry types and data in the text quennivar-reg shows and reads.

#include "reg_display.h"

#include <QtEndian>
#include <utility>

namespace qn {

namespace {

// Both lookups walk this table, one from type to name and one from name to type.
const std::pair<RegType, const char*> kTypeNames[] = {
    {REG_NONE, "REG_NONE"},     {REG_SZ, "REG_SZ"},       {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"}, {REG_DWORD, "REG_DWORD"}, {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_QWORD, "REG_QWORD"},
};

bool isShown(char32_t code) {
    // C0 controls, DEL and C1 controls (0x80–0x9f) are refused before QChar::isPrint, so they come
    // out as \xNN.
    if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0)) return false;
    return QChar::isPrint(code);
}

QString hexBytes(const QByteArray& data) {
    return QString::fromLatin1(data.toHex().toUpper());
}

// UTF-8 text with every byte that is not part of a printable character shown as \xNN.
QString escapedText(const QByteArray& data) {
    QString out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype size = data.size();
    qsizetype i = 0;
    while (i < size) {
        unsigned char lead = bytes[i];
        // A lead byte from 0x80 to 0xc1 (a continuation byte or an overlong two-byte lead), or
        // above 0xf4, gives length 0, which is never valid.
        int length = lead < 0x80                      ? 1
                     : (lead >= 0xc2 && lead <= 0xdf) ? 2
                     : (lead >= 0xe0 && lead <= 0xef) ? 3
                     : (lead >= 0xf0 && lead <= 0xf4) ? 4
                                                      : 0;
        // The mask keeps the lead's payload bits: 0x1f for two bytes, 0x0f for three, 0x07 for
        // four.
        char32_t code = length == 1 ? lead : lead & (0x7f >> length);
        bool valid = length > 0 && i + length <= size;
        for (int k = 1; valid && k < length; ++k) {
            if ((bytes[i + k] & 0xc0) != 0x80) valid = false;
            code = (code << 6) | (bytes[i + k] & 0x3f);
        }
        // Overlong three-byte forms and surrogates are refused: E0 80 80 decodes to 0, below
        // 0x800.
        if (valid && length == 3 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff)))
            valid = false;
        if (valid && length == 4 && (code < 0x10000 || code > 0x10ffff)) valid = false;

        if (valid && code == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (valid && isShown(code)) {
            out += QString::fromUcs4(&code, 1);
        } else {
            // On a bad sequence only the lead byte is escaped and the next byte is tried as a
            // start of its own: C3 28 shows as \xc3 followed by "(".
            int shown = valid ? length : 1;
            for (int k = 0; k < shown; ++k)
                out += QStringLiteral("\\x%1").arg(bytes[i + k], 2, 16, QLatin1Char('0'));
            length = shown;
        }
        i += length;
    }
    return out;
}

}  // namespace

QString RegTypeName(RegType type) {
    for (const auto& [known, name] : kTypeNames)
        if (known == type) return QString::fromLatin1(name);
    // A type missing from the table gives, for 0x20, "REG_0x20", a name RegTypeFromName does not
    // map back.
    return QStringLiteral("REG_0x%1").arg(quint32(type), 0, 16);
}

std::optional<RegType> RegTypeFromName(const QString& name) {
    for (const auto& [known, text] : kTypeNames)
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) return known;
    return std::nullopt;
}

QString RegDataDisplay(RegType type, const QByteArray& data) {
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
        case REG_MULTI_SZ:
            return escapedText(data);
        case REG_DWORD:
            // The bytes are read little-endian: 01 00 00 00 shows as 0x1. Any other size falls
            // back to hex, so three bytes 0A 0B 0C show as 0A0B0C.
            if (data.size() != 4) return hexBytes(data);
            return QStringLiteral("0x%1").arg(qFromLittleEndian<quint32>(data.constData()), 0, 16);
        case REG_QWORD:
            if (data.size() != 8) return hexBytes(data);
            return QStringLiteral("0x%1").arg(qFromLittleEndian<quint64>(data.constData()), 0, 16);
        default:
            return hexBytes(data);
    }
}

}  // namespace qn
