#include "ImageHeader.h"

#include "ExifReader.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <new>

// The header of every file a user adds is read, so a reading must touch only
// the few bytes it needs: the file is read in small blocks at the offsets the
// format's structure points to, never as a whole.

namespace orlin::imageio {

namespace {

// Random access to the bytes of a file or of a buffer already in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    virtual qint64 size() const = 0;

    // Up to length bytes from offset: fewer at the end of the data, none when
    // offset lies outside it.
    virtual QByteArray read(qint64 offset, qint64 length) = 0;

    // Exactly length bytes from offset into out, or false.
    bool readExact(qint64 offset, qint64 length, QByteArray &out)
    {
        if (offset < 0 || length < 0 || offset > size() || length > size() - offset)
            return false;
        out = read(offset, length);
        return out.size() == length;
    }
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(const QByteArray &bytes) : bytes_(bytes) {}

    qint64 size() const override { return bytes_.size(); }

    QByteArray read(qint64 offset, qint64 length) override
    {
        if (offset < 0 || length <= 0 || offset >= size())
            return {};
        return bytes_.mid(offset, std::min(length, size() - offset));
    }

private:
    const QByteArray &bytes_;
};

// Reads through one cached block, so walking a chain of small structures
// that sit close together (JPEG marker segments, PNG chunk headers) costs one
// system call per block rather than one per structure.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const QString &path) : file_(path)
    {
        // Unbuffered: the block cache below is the only buffer, so QFile does
        // not read ahead past what a header needs.
        if (file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            size_ = file_.size();
    }

    qint64 size() const override { return size_; }

    QByteArray read(qint64 offset, qint64 length) override
    {
        if (offset < 0 || length <= 0 || offset >= size_)
            return {};
        length = std::min(length, size_ - offset);
        if (offset >= cacheStart_ && offset + length <= cacheStart_ + cache_.size())
            return cache_.mid(offset - cacheStart_, length);
        if (length > kBlockSize)
            return readDirect(offset, length);
        cache_ = readDirect(offset, std::min(kBlockSize, size_ - offset));
        cacheStart_ = offset;
        return cache_.left(length);
    }

private:
    static constexpr qint64 kBlockSize = 4096;

    QByteArray readDirect(qint64 offset, qint64 length)
    {
        if (!file_.seek(offset))
            return {};
        return file_.read(length);
    }

    QFile file_;
    qint64 size_ = 0;
    QByteArray cache_;
    qint64 cacheStart_ = 0;
};

const uchar *bytesAt(const QByteArray &b, qsizetype at) { return reinterpret_cast<const uchar *>(b.constData()) + at; }

// Callers check that the bytes exist; these only decode.
quint16 be16(const QByteArray &b, qsizetype at) { return qFromBigEndian<quint16>(bytesAt(b, at)); }
quint32 be32(const QByteArray &b, qsizetype at) { return qFromBigEndian<quint32>(bytesAt(b, at)); }
quint64 be64(const QByteArray &b, qsizetype at) { return qFromBigEndian<quint64>(bytesAt(b, at)); }
quint16 le16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(bytesAt(b, at)); }
quint32 le32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(bytesAt(b, at)); }
qint32 le32s(const QByteArray &b, qsizetype at) { return qFromLittleEndian<qint32>(bytesAt(b, at)); }

bool startsWithBytes(const QByteArray &b, const char *prefix, qsizetype length)
{
    return b.size() >= length && std::equal(prefix, prefix + length, b.constData());
}

// Sets both sides or neither: a header is either fully sized or 0 x 0.
void setSize(ImageHeader &header, qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        return;
    header.width = int(width);
    header.height = int(height);
}

// The orientation of a TIFF-structured EXIF block of the given length at
// offset. IFD0 almost always sits right after the 8-byte TIFF header, so a
// short first look, usually inside the block already read, settles most
// files; only when that finds nothing is the rest of the block read.
int exifOrientationAt(ByteSource &source, qint64 offset, qint64 length)
{
    constexpr qint64 kFirstLook = 1024;
    // A block larger than this is not an EXIF block worth reading in full.
    constexpr qint64 kLargestBlock = qint64(1) << 20;

    const qint64 firstLength = std::min(length, kFirstLook);
    const int orientation = orientationFromTiffBlock(source.read(offset, firstLength));
    if (orientation != 0 || length <= firstLength)
        return orientation;
    return orientationFromTiffBlock(source.read(offset, std::min(length, kLargestBlock)));
}

// ---- JPEG -------------------------------------------------------------------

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

// ---- TIFF -------------------------------------------------------------------

struct TiffLayout {
    bool bigEndian = false;
    bool bigTiff = false;  // 64-bit offsets and counts, 20-byte entries

    quint64 unsignedAt(const QByteArray &b, qsizetype at, int bytes) const
    {
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const int index = bigEndian ? i : bytes - 1 - i;
            value = (value << 8) | uchar(b[at + index]);
        }
        return value;
    }
    int countBytes() const { return bigTiff ? 8 : 2; }
    int offsetBytes() const { return bigTiff ? 8 : 4; }
    qint64 entrySize() const { return bigTiff ? 20 : 12; }
};

void readTiff(ByteSource &source, const QByteArray &head, ImageHeader &header)
{
    constexpr quint16 kTypeShort = 3;
    constexpr quint16 kTypeLong = 4;
    constexpr quint16 kTypeLong8 = 16;
    // More entries than this in one directory means a corrupt file; TIFF
    // decoders refuse such directories too.
    constexpr quint64 kMostEntries = 4096;

    if (head.size() < 8)
        return;
    TiffLayout layout;
    layout.bigEndian = head.startsWith("MM");
    const quint64 version = layout.unsignedAt(head, 2, 2);
    if (version == 43) {
        // BigTIFF: offset size 8, a reserved 0, then the 64-bit IFD0 offset.
        if (head.size() < 16 || layout.unsignedAt(head, 4, 2) != 8 || layout.unsignedAt(head, 6, 2) != 0)
            return;
        layout.bigTiff = true;
    } else if (version != 42) {
        return;
    }

    const quint64 ifdOffset = layout.unsignedAt(head, 4 * (layout.bigTiff ? 2 : 1), layout.offsetBytes());
    if (ifdOffset > quint64(source.size()))
        return;
    QByteArray countBytes;
    if (!source.readExact(qint64(ifdOffset), layout.countBytes(), countBytes))
        return;
    const quint64 entryCount = layout.unsignedAt(countBytes, 0, layout.countBytes());
    if (entryCount > kMostEntries)
        return;
    QByteArray entries;
    const qint64 entriesStart = qint64(ifdOffset) + layout.countBytes();
    if (!source.readExact(entriesStart, qint64(entryCount) * layout.entrySize(), entries))
        return;

    qint64 width = 0;
    qint64 height = 0;
    bool orientationSeen = false;
    const int valueField = layout.bigTiff ? 12 : 8;
    for (quint64 i = 0; i < entryCount; ++i) {
        const qsizetype entry = qsizetype(i) * layout.entrySize();
        const quint64 tag = layout.unsignedAt(entries, entry, 2);
        const quint64 type = layout.unsignedAt(entries, entry + 2, 2);
        const quint64 count = layout.unsignedAt(entries, entry + 4, layout.offsetBytes());
        // A value that fits the entry sits left-justified in its value field.
        const auto value = [&]() -> qint64 {
            if (count < 1)
                return 0;
            switch (type) {
            case kTypeShort: return qint64(layout.unsignedAt(entries, entry + valueField, 2));
            case kTypeLong: return qint64(layout.unsignedAt(entries, entry + valueField, 4));
            case kTypeLong8:
                if (!layout.bigTiff)
                    return 0;
                return qint64(std::min<quint64>(layout.unsignedAt(entries, entry + valueField, 8), INT_MAX + 1ull));
            default: return 0;
            }
        };
        switch (tag) {
        case 256:
            if (width == 0)
                width = value();
            break;
        case 257:
            if (height == 0)
                height = value();
            break;
        case 0x0112:
            if (!orientationSeen) {
                orientationSeen = true;
                const qint64 orientation = type == kTypeShort && count == 1 ? value() : 0;
                header.exifOrientation = orientation >= 1 && orientation <= 8 ? int(orientation) : 0;
            }
            break;
        case 0x8769: header.hasExif = true; break;
        default: break;
        }
    }
    setSize(header, width, height);
}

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

// ---- PCX and DCX --------------------------------------------------------------

constexpr qint64 kPcxHeaderSize = 128;

// The fixed fields of a PCX header that say it is one; the plane count is
// checked only when that much of the header is present.
bool looksLikePcx(const QByteArray &b)
{
    if (b.size() < 4 || uchar(b[0]) != 0x0A || uchar(b[1]) > 5 || uchar(b[2]) > 1)
        return false;
    const uchar bits = uchar(b[3]);
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8)
        return false;
    if (b.size() > 65) {
        const uchar planes = uchar(b[65]);
        if (planes < 1 || planes > 4)
            return false;
    }
    return true;
}

void readPcxSize(const QByteArray &pcxHeader, ImageHeader &header)
{
    if (pcxHeader.size() < kPcxHeaderSize || !looksLikePcx(pcxHeader))
        return;
    const qint64 xmin = le16(pcxHeader, 4);
    const qint64 ymin = le16(pcxHeader, 6);
    const qint64 xmax = le16(pcxHeader, 8);
    const qint64 ymax = le16(pcxHeader, 10);
    setSize(header, xmax - xmin + 1, ymax - ymin + 1);
}

void readDcx(ByteSource &source, const QByteArray &head, ImageHeader &header)
{
    if (head.size() < 8)
        return;
    const quint32 firstPage = le32(head, 4);  // 0 ends the page table
    QByteArray pcxHeader;
    if (firstPage < 8 || !source.readExact(firstPage, kPcxHeaderSize, pcxHeader))
        return;
    readPcxSize(pcxHeader, header);
}

// ---- JPEG 2000 ----------------------------------------------------------------

const char kJp2Signature[] = "\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A";
constexpr qsizetype kJp2SignatureSize = 12;

void readJ2kCodestreamSize(ByteSource &source, qint64 at, ImageHeader &header)
{
    // SOC, SIZ marker, Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz
    QByteArray siz;
    if (!source.readExact(at, 24, siz) || !startsWithBytes(siz, "\xFF\x4F\xFF\x51", 4))
        return;
    const qint64 xsiz = be32(siz, 8);
    const qint64 ysiz = be32(siz, 12);
    const qint64 xosiz = be32(siz, 16);
    const qint64 yosiz = be32(siz, 20);
    setSize(header, xsiz - xosiz, ysiz - yosiz);
}

struct Jp2Box {
    QByteArray type;
    qint64 contentStart = 0;
    qint64 end = 0;  // may lie past the limit when the file is truncated
};

// The box at pos within [pos, limit); false when its header is missing or
// its length is impossible.
bool readJp2Box(ByteSource &source, qint64 pos, qint64 limit, Jp2Box &box)
{
    QByteArray head;
    if (!source.readExact(pos, 8, head))
        return false;
    box.type = head.mid(4, 4);
    quint64 length = be32(head, 0);
    qint64 headerSize = 8;
    if (length == 1) {  // 64-bit length follows the type
        QByteArray extended;
        if (!source.readExact(pos + 8, 8, extended))
            return false;
        length = be64(extended, 0);
        headerSize = 16;
    } else if (length == 0) {  // runs to the end
        length = quint64(limit - pos);
    }
    if (length < quint64(headerSize))
        return false;
    box.contentStart = pos + headerSize;
    box.end = length > quint64(source.size()) ? source.size() + 1 : pos + qint64(length);
    return true;
}

void readJp2(ByteSource &source, ImageHeader &header)
{
    const qint64 fileEnd = source.size();
    Jp2Box box;
    for (qint64 pos = kJp2SignatureSize; pos < fileEnd && readJp2Box(source, pos, fileEnd, box); pos = box.end) {
        if (box.type == "jp2h") {
            // The image header box inside gives height, then width.
            const qint64 jp2hEnd = std::min(box.end, fileEnd);
            Jp2Box child;
            for (qint64 at = box.contentStart; at < jp2hEnd && readJp2Box(source, at, jp2hEnd, child); at = child.end) {
                QByteArray ihdr;
                if (child.type == "ihdr" && source.readExact(child.contentStart, 8, ihdr)) {
                    setSize(header, be32(ihdr, 4), be32(ihdr, 0));
                    return;
                }
            }
            return;
        }
        if (box.type == "jp2c") {  // codestream without a usable header box
            readJ2kCodestreamSize(source, box.contentStart, header);
            return;
        }
    }
}

// ---- Identification -----------------------------------------------------------

ImageHeader readHeader(ByteSource &source)
{
    constexpr quint32 kDcxMagic = 987654321;

    ImageHeader header;
    // Enough for every signature and for the fixed headers of BMP, GIF and PCX.
    const QByteArray head = source.read(0, kPcxHeaderSize);

    if (startsWithBytes(head, "\xFF\xD8\xFF", 3)) {
        header.format = ImageFormat::Jpeg;
        readJpeg(source, header);
    } else if (startsWithBytes(head, "\x89PNG\r\n\x1A\n", 8)) {
        header.format = ImageFormat::Png;
        readPng(source, head, header);
    } else if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) {
        header.format = ImageFormat::Gif;
        if (head.size() >= 10)
            setSize(header, le16(head, 6), le16(head, 8));
    } else if (startsWithBytes(head, "II*\0", 4) || startsWithBytes(head, "MM\0*", 4) ||
               startsWithBytes(head, "II+\0", 4) || startsWithBytes(head, "MM\0+", 4)) {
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

ImageHeader readHeaderSafely(ByteSource &source)
{
    try {
        return readHeader(source);
    } catch (const std::bad_alloc &) {
        return {};
    }
}

}  // namespace

ImageHeader readImageHeader(const QString &path)
{
    FileSource source(path);
    return readHeaderSafely(source);
}

ImageHeader readImageHeader(const QByteArray &bytes)
{
    MemorySource source(bytes);
    return readHeaderSafely(source);
}

}  // namespace orlin::imageio
