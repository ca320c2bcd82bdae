#include "HeaderProbes.h"

// ---- WebP ---------------------------------------------------------------------
//
// The first chunk after the 12-byte RIFF header sizes the image: a lossy
// key frame (VP8), a lossless stream (VP8L), or the extended header (VP8X)
// with the canvas of a still image or an animation. Thirty bytes hold each.
// The RIFF size is not trusted: chunks are walked as far as the data goes.

namespace orlin::imageio::probe {

namespace {

constexpr qsizetype kFirstChunk = 12;    // after "RIFF", its size and "WEBP"
constexpr qsizetype kFirstPayload = 20;  // after the first chunk's type and size
constexpr qsizetype kHeadSize = 30;      // the largest of the three size fields ends here
constexpr uchar kVp8xExifFlag = 0x08;
// More chunks than any real file has before its EXIF chunk (an animation
// has one per frame); a walk past this gives up.
constexpr int kMostChunks = 100000;

quint32 le24(const QByteArray &b, qsizetype at)
{
    return quint32(bytesAt(b, at)[0]) | quint32(bytesAt(b, at)[1]) << 8 | quint32(bytesAt(b, at)[2]) << 16;
}

// A lossy key frame: a 3-byte frame tag (bit 0 clear), the start code
// 9d 01 2a, then width and height in 14 bits each (the top two bits scale
// the display, not the image).
void readVp8Size(const QByteArray &head, ImageHeader &header)
{
    const qsizetype p = kFirstPayload;
    if (head.size() < p + 10 || (uchar(head[p]) & 1) != 0 || !startsWithBytes(head.mid(p + 3), "\x9d\x01\x2a", 3))
        return;
    setSize(header, le16(head, p + 6) & 0x3fff, le16(head, p + 8) & 0x3fff);
}

// A lossless stream: the signature byte 0x2f, then width - 1 and height - 1
// in 14 bits each.
void readVp8lSize(const QByteArray &head, ImageHeader &header)
{
    const qsizetype p = kFirstPayload;
    if (head.size() < p + 5 || uchar(head[p]) != 0x2f)
        return;
    const quint32 bits = le32(head, p + 1);
    setSize(header, (bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1);
}

// The EXIF chunk's orientation. The chunk usually follows the image data,
// so only chunk headers are read on the way. Its payload is a TIFF block,
// which some writers put behind the "Exif\0\0" of a JPEG's APP1.
void readExifChunk(ByteSource &source, ImageHeader &header)
{
    qint64 pos = kFirstChunk;
    for (int chunks = 0; chunks < kMostChunks; ++chunks) {
        QByteArray chunk;
        if (!source.readExact(pos, 8, chunk))
            return;
        const qint64 length = le32(chunk, 4);
        if (chunk.startsWith("EXIF")) {
            header.hasExif = true;
            qint64 block = pos + 8;
            qint64 blockLength = length;
            if (startsWithBytes(source.read(block, 6), "Exif\0\0", 6)) {
                block += 6;
                blockLength -= 6;
            }
            if (blockLength > 0)
                header.exifOrientation = exifOrientationAt(source, block, blockLength);
            return;
        }
        pos += 8 + length + (length & 1);  // payloads are padded to an even length
    }
}

}  // namespace

bool looksLikeWebP(const QByteArray &head)
{
    return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

void readWebP(ByteSource &source, ImageHeader &header)
{
    const QByteArray head = source.read(0, kHeadSize);
    if (head.size() < kFirstPayload)
        return;
    const QByteArray type = head.mid(kFirstChunk, 4);
    if (type == "VP8 ") {
        readVp8Size(head, header);
    } else if (type == "VP8L") {
        readVp8lSize(head, header);
    } else if (type == "VP8X" && head.size() >= kHeadSize) {
        // Canvas width - 1 and height - 1, 24 bits each, after the flags.
        setSize(header, qint64(le24(head, kFirstPayload + 4)) + 1, qint64(le24(head, kFirstPayload + 7)) + 1);
        if (uchar(head[kFirstPayload]) & kVp8xExifFlag)
            readExifChunk(source, header);
    }
}

}  // namespace orlin::imageio::probe
