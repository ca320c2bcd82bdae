#include "ImageHeader.h"

#include "HeaderProbes.h"

#include <QFile>

#include <algorithm>
#include <new>

// The header of every file a user adds is read, so a reading must touch only
// the few bytes it needs: the file is read in small blocks at the offsets the
// format's structure points to, never as a whole.

namespace orlin::imageio {

namespace {

using namespace probe;

// ---- Identification -----------------------------------------------------------

// rawByName: the file's name says camera RAW, so a plain TIFF (NEF, ARW,
// PEF, ...) is read as the RAW it is, not as the small picture in its first
// directory.
ImageHeader readHeader(ByteSource &source, bool rawByName)
{
    constexpr quint32 kDcxMagic = 987654321;

    ImageHeader header;
    // Enough for every signature and for the fixed headers of BMP, GIF and PCX.
    const QByteArray head = source.read(0, kPcxHeaderSize);
    const bool tiffLike = startsWithBytes(head, "II*\0", 4) || startsWithBytes(head, "MM\0*", 4) ||
                          startsWithBytes(head, "II+\0", 4) || startsWithBytes(head, "MM\0+", 4);

    if ((rawByName && tiffLike) || looksLikeRaw(source, head)) {
        header.format = ImageFormat::Raw;
        readRaw(source, header);
    } else if (looksLikeHeif(head)) {
        header.format = ImageFormat::Heif;
        readHeif(source, header);
    } else if (looksLikeWebP(head)) {
        header.format = ImageFormat::WebP;
        readWebP(source, header);
    } else if (startsWithBytes(head, "\xFF\xD8\xFF", 3)) {
        header.format = ImageFormat::Jpeg;
        readJpeg(source, header);
    } else if (startsWithBytes(head, "\x89PNG\r\n\x1A\n", 8)) {
        header.format = ImageFormat::Png;
        readPng(source, head, header);
    } else if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) {
        header.format = ImageFormat::Gif;
        if (head.size() >= 10)
            setSize(header, le16(head, 6), le16(head, 8));
    } else if (tiffLike) {
        header.format = ImageFormat::Tiff;
        readTiff(source, head, header);
    } else if (startsWithBytes(head, kJp2Signature, kJp2SignatureSize)) {
        header.format = ImageFormat::Jpeg2000;
        readJp2(source, header);
    } else if (startsWithBytes(head, "\xFF\x4F\xFF\x51", 4)) {
        header.format = ImageFormat::Jpeg2000;
        readJ2kCodestreamSize(source, 0, header);
    } else if (head.size() >= 4 && le32(head, 0) == kDcxMagic) {
        header.format = ImageFormat::Dcx;
        readDcx(source, head, header);
    } else if (head.startsWith("BM")) {
        header.format = ImageFormat::Bmp;
        readDibSize(head, 14, header);
    } else if (looksLikePcx(head)) {
        header.format = ImageFormat::Pcx;
        readPcxSize(head, header);
    } else if (looksLikeHeaderlessDib(head)) {
        header.format = ImageFormat::Bmp;
        readDibSize(head, 0, header);
    }
    return header;
}

ImageHeader readHeaderSafely(ByteSource &source, bool rawByName = false)
{
    try {
        return readHeader(source, rawByName);
    } catch (const std::bad_alloc &) {
        return {};
    }
}

}  // namespace

ImageHeader readImageHeader(const QString &path)
{
    FileByteSource source(path);
    return readHeaderSafely(source, formatFromExtension(path) == ImageFormat::Raw);
}

ImageHeader readImageHeader(const QByteArray &bytes)
{
    MemoryByteSource source(bytes);
    return readHeaderSafely(source);
}

}  // namespace orlin::imageio
