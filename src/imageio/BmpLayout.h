#pragma once

// What the BMP reader's parts share: the layout of a bitmap as its headers
// describe it, the little-endian field readers, and the row order.

#include "ByteSource.h"

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <QtEndian>

#include <array>

namespace orlin::imageio::detail {

enum class PixelEncoding { Indexed, Bgr24, BitFields, Rle4, Rle8, Rle24 };

enum class HeaderKind { Os2Core, Os2V2, Windows };

struct BmpLayout {
    HeaderKind kind = HeaderKind::Windows;
    qint64 width = 0;
    qint64 height = 0;  // always positive; topDown gives the row order
    bool topDown = false;
    int bitCount = 0;
    PixelEncoding encoding = PixelEncoding::Indexed;
    std::array<quint32, 4> masks{};  // red, green, blue, alpha
    std::array<QRgb, 256> palette{};
    qint64 bitsOffset = 0;
};

inline quint16 u16At(const uchar *p) { return qFromLittleEndian<quint16>(p); }
inline quint32 u32At(const uchar *p) { return qFromLittleEndian<quint32>(p); }
inline qint32 s32At(const uchar *p) { return qFromLittleEndian<qint32>(p); }

// Reads the headers, masks and palette and finds the pixel data, fetching
// only those bytes. On failure returns the reason; layout.width/height are
// set as soon as they are known.
QString parseLayout(ByteSource &source, BmpLayout &layout);

// Maps the n-th row stored in the file to its image row.
inline int imageRow(const BmpLayout &layout, qint64 storedRow)
{
    return int(layout.topDown ? storedRow : layout.height - 1 - storedRow);
}

}  // namespace orlin::imageio::detail
