#include "HeaderProbes.h"

namespace orlin::imageio::probe {

// ---- BMP and headerless DIB ---------------------------------------------------

// The size from a bitmap info header at offset at; none when the header is
// missing or its size field is not one of the known layouts.
void readDibSize(const QByteArray &b, qsizetype at, ImageHeader &header)
{
    if (b.size() < at + 4)
        return;
    const quint32 headerSize = le32(b, at);
    if (headerSize == 12) {  // OS/2 1.x: 16-bit unsigned width and height
        if (b.size() < at + 8)
            return;
        setSize(header, le16(b, at + 4), le16(b, at + 6));
        return;
    }
    // Windows 40, 52, 56, 108, 124; OS/2 2.x from 16 to 64.
    const bool known = (headerSize >= 16 && headerSize <= 64) || headerSize == 108 || headerSize == 124;
    if (!known || b.size() < at + 12)
        return;
    const qint64 width = le32s(b, at + 4);
    const qint64 height = le32s(b, at + 8);  // negative: rows stored top-down
    setSize(header, width, height < 0 ? -height : height);
}

// A file that starts straight with an info header has no signature, so its
// fields must look like a real bitmap's before it is taken for one.
bool looksLikeHeaderlessDib(const QByteArray &b)
{
    if (b.size() < 4)
        return false;
    const quint32 headerSize = le32(b, 0);
    if (headerSize == 12) {
        if (b.size() < 12)
            return false;
        const quint16 bits = le16(b, 10);
        return le16(b, 4) > 0 && le16(b, 6) > 0 && le16(b, 8) == 1 &&
               (bits == 1 || bits == 4 || bits == 8 || bits == 24);
    }
    if (headerSize != 40 && headerSize != 64 && headerSize != 108 && headerSize != 124)
        return false;
    if (b.size() < 20)
        return false;
    const quint16 bits = le16(b, 14);
    const quint32 compression = le32(b, 16);
    return le32s(b, 4) > 0 && le32s(b, 8) != 0 && le16(b, 12) == 1 &&
           (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) && compression <= 6;
}

}  // namespace orlin::imageio::probe
