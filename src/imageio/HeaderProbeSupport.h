#pragma once

// What the header probes share: random access to the bytes they read, the
// decoding of fixed-width fields, and the recording of what they find.

#include "ByteSource.h"
#include "ImageHeader.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>

namespace orlin::imageio::probe {

using imageio::ByteSource;

inline const uchar *bytesAt(const QByteArray &b, qsizetype at)
{
    return reinterpret_cast<const uchar *>(b.constData()) + at;
}

// Callers check that the bytes exist; these only decode.
inline quint16 be16(const QByteArray &b, qsizetype at) { return qFromBigEndian<quint16>(bytesAt(b, at)); }
inline quint32 be32(const QByteArray &b, qsizetype at) { return qFromBigEndian<quint32>(bytesAt(b, at)); }
inline quint64 be64(const QByteArray &b, qsizetype at) { return qFromBigEndian<quint64>(bytesAt(b, at)); }
inline quint16 le16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(bytesAt(b, at)); }
inline quint32 le32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(bytesAt(b, at)); }
inline qint32 le32s(const QByteArray &b, qsizetype at) { return qFromLittleEndian<qint32>(bytesAt(b, at)); }

inline bool startsWithBytes(const QByteArray &b, const char *prefix, qsizetype length)
{
    return b.size() >= length && std::equal(prefix, prefix + length, b.constData());
}

void setSize(ImageHeader &header, qint64 width, qint64 height);

int exifOrientationAt(ByteSource &source, qint64 offset, qint64 length);

}  // namespace orlin::imageio::probe
