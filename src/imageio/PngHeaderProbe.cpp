#include "HeaderProbes.h"

namespace orlin::imageio::probe {

// ---- PNG --------------------------------------------------------------------

void readPng(ByteSource &source, const QByteArray &head, ImageHeader &header)
{
    // signature, IHDR length and type, width, height
    if (head.size() < 24 || head.mid(12, 4) != "IHDR")
        return;
    setSize(header, be32(head, 16), be32(head, 20));

    // eXIf counts only before the image data.
    qint64 pos = 8;
    while (true) {
        QByteArray chunk;
        if (!source.readExact(pos, 8, chunk))
            return;
        const qint64 length = be32(chunk, 0);
        const QByteArray type = chunk.mid(4, 4);
        if (length > 0x7FFFFFFF || type == "IDAT" || type == "IEND")
            return;
        if (type == "eXIf") {
            header.hasExif = true;
            header.exifOrientation = exifOrientationAt(source, pos + 8, length);
            return;
        }
        pos += 12 + length;  // length, type, data, CRC
    }
}

}  // namespace orlin::imageio::probe
