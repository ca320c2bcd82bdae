#pragma once

// The few pieces of PDF syntax the document writer spells: numbers, text
// strings, names, hex glyph codes and compressed streams.

#include <QByteArray>
#include <QString>

namespace orlin::pdf {

// A real number as a PDF operand: fixed point, at most four decimals,
// without trailing zeros ("0.75", "12", "-3.1416"). Not-a-number and
// infinities give "0".
QByteArray number(double value);

// A text string (document information) as UTF-16BE hex with its byte-order
// mark: <FEFF0041...>.
QByteArray textString(const QString &text);

// A name's characters without the slash: letters, digits, '-' and '+'
// kept, everything else left out; "X" when nothing is left.
QByteArray nameText(const QString &text);

// A glyph id or UTF-16 code unit as four hex digits.
QByteArray hex4(quint32 value);

// data compressed for /FlateDecode (a zlib stream).
QByteArray flate(const QByteArray &data);

}  // namespace orlin::pdf
