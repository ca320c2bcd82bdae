#include "HeaderProbes.h"

#include <algorithm>

namespace orlin::imageio::probe {

// ---- JPEG -------------------------------------------------------------------

namespace {

bool isStartOfFrame(uchar marker)
{
    // SOF0..SOF15, less DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The offset of the next 0xFF at or after pos, skipping stray bytes between
// segments as decoders do; -1 when there is none close by.
qint64 nextMarkerByte(ByteSource &source, qint64 pos)
{
    constexpr qint64 kLongestGap = 65536;
    const qint64 limit = std::min(source.size(), pos + kLongestGap);
    while (pos < limit) {
        const QByteArray block = source.read(pos, std::min<qint64>(4096, limit - pos));
        if (block.isEmpty())
            return -1;
        const qsizetype found = block.indexOf('\xFF');
        if (found >= 0)
            return pos + found;
        pos += block.size();
    }
    return -1;
}

}  // namespace

void readJpeg(ByteSource &source, ImageHeader &header)
{
    qint64 pos = 2;  // after SOI
    while (true) {
        // FF, the marker code, and for segments with a body, its length.
        const QByteArray head = source.read(pos, 4);
        if (head.isEmpty())
            return;
        if (uchar(head[0]) != 0xFF) {
            pos = nextMarkerByte(source, pos);
            if (pos < 0)
                return;
            continue;
        }
        if (head.size() < 2)
            return;
        const uchar marker = uchar(head[1]);
        if (marker == 0xFF) {  // fill byte before the marker
            pos += 1;
            continue;
        }
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;  // stand-alone markers carry no length
            continue;
        }
        if (marker == 0x00 || marker == 0xD9 || marker == 0xDA)
            return;  // end of image or start of scan before any frame header
        if (head.size() < 4)
            return;
        const qint64 length = be16(head, 2);  // counts itself, not the marker
        if (length < 2)
            return;
        const qint64 body = pos + 4;
        const qint64 bodyLength = length - 2;

        if (isStartOfFrame(marker)) {
            // precision, height, width
            QByteArray frame;
            if (bodyLength >= 5 && source.readExact(body, 5, frame))
                setSize(header, be16(frame, 3), be16(frame, 1));
            return;
        }
        if (marker == 0xE1 && !header.hasExif && bodyLength >= 6 &&
            startsWithBytes(source.read(body, 6), "Exif\0\0", 6)) {
            header.hasExif = true;
            header.exifOrientation = exifOrientationAt(source, body + 6, bodyLength - 6);
        }
        pos = body + bodyLength;
    }
}

}  // namespace orlin::imageio::probe
