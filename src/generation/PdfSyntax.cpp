/*
 * Spells PDF tokens as bytes: trimmed decimal numbers, UTF-16 text strings, filtered name
 * characters, four-digit hex codes and zlib data for FlateDecode.
 */
#include "PdfSyntax.h"

#include <cmath>

namespace orlin::pdf {

QByteArray number(double value)
{
    if (!std::isfinite(value))
        return "0";
    // Four fixed decimals, then trimmed: 0.75 gives "0.7500" then "0.75", and 12 gives "12.0000"
    // then "12".
    QByteArray text = QByteArray::number(value, 'f', 4);
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    // A small negative such as -0.00001 prints as "-0.0000" and trims to "-0".
    if (text == "-0")
        return "0";
    return text;
}

QByteArray textString(const QString &text)
{
    QByteArray out = "<FEFF";
    for (const QChar c : text)
        out += hex4(c.unicode());
    out += '>';
    return out;
}

QByteArray nameText(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '+')
            out += char(u);
    }
    return out.isEmpty() ? QByteArray("X") : out;
}

// Only the low 16 bits are kept, so 0x1A gives "001A" and 0x1001A gives "001A" too.
QByteArray hex4(quint32 value) { return QByteArray::number(value & 0xFFFF, 16).toUpper().rightJustified(4, '0'); }

QByteArray flate(const QByteArray &data)
{
    // qCompress() puts the uncompressed length in front of the zlib stream.
    return qCompress(data).mid(4);
}

}  // namespace orlin::pdf
