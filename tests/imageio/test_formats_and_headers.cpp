// Header reading: formats identified by content, sizes read without decoding,
// EXIF orientation from JPEG, PNG and TIFF, and damaged files that must give
// 0 x 0 without crashing. Every fixture is built here, by hand or with the
// image libraries the test program links.

#include "ExifReader.h"
#include "ImageHeader.h"
#include "TestImages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace orlin::imageio;
using orlin::test::writeFile;

// ---- Byte builders ----------------------------------------------------------

QByteArray twoBytes(char first, char second)
{
    // Filling both bytes with first and then overwriting the second builds the pair without a
    // string literal, so zero bytes such as those of u16be(0) are kept.
    QByteArray b(2, first);
    b[1] = second;
    return b;
}

// Big-endian puts the high byte first: u16be(0x1234) gives 12 34. u32be splits its value into two
// 16-bit halves and writes the high half first.
QByteArray u16be(quint16 v) { return twoBytes(char(v >> 8), char(v)); }
QByteArray u32be(quint32 v) { return u16be(quint16(v >> 16)) + u16be(quint16(v)); }
// Little-endian is the reverse, so u32le(0x11223344) gives 44 33 22 11.
QByteArray u16le(quint16 v) { return twoBytes(char(v), char(v >> 8)); }
QByteArray u32le(quint32 v) { return u16le(quint16(v)) + u16le(quint16(v >> 16)); }

// Overwrites two bytes in place, so the array keeps its length.
void putLe16(QByteArray &b, int at, quint16 v) { b.replace(at, 2, u16le(v)); }

QByteArray zeros(qsizetype n) { return QByteArray(n, '\0'); }

// TIFF field type codes for 16-bit and 32-bit unsigned values, written into each entry's type
// field.
constexpr quint16 kShort = 3;
constexpr quint16 kLong = 4;
// The orientation tests use two tags: the orientation in IFD0, and the pointer from IFD0 to an
// EXIF directory.
constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kExifIfdTag = 0x8769;

// One 12-byte IFD entry. value is written straight into the entry's four-byte value field and
// never as an offset to data elsewhere, so it only suits values that fit there.
struct TiffEntry {
    quint16 tag;
    quint16 type;
    quint32 count;
    quint32 value;
};

// A TIFF structure: header, zeros up to ifdOffset, IFD0 with the entries as
// given, and a next-IFD offset of 0.
QByteArray tiffBlock(bool bigEndian, const std::vector<TiffEntry> &entries, quint32 ifdOffset = 8)
{
    const auto u16 = [&](quint16 v) { return bigEndian ? u16be(v) : u16le(v); };
    const auto u32 = [&](quint32 v) { return bigEndian ? u32be(v) : u32le(v); };
    // The 8-byte header holds the byte order mark, the number 42 and the offset of IFD0.
    QByteArray b = bigEndian ? QByteArray("MM") : QByteArray("II");
    b += u16(42) + u32(ifdOffset);
    // Pads with zeros up to IFD0. The default offset of 8 adds nothing; an offset of 9000 puts the
    // entry count at byte 9000.
    b += zeros(ifdOffset - b.size());
    b += u16(quint16(entries.size()));
    for (const TiffEntry &e : entries) {
        b += u16(e.tag) + u16(e.type) + u32(e.count);
        // A single SHORT sits in the first two bytes of the value field.
        b += e.type == kShort && e.count == 1 ? u16(quint16(e.value)) + u16(0) : u32(e.value);
    }
    // A one-entry block is 8 + 2 + 12 + 4 = 26 bytes, and the final 0 is the next-IFD offset that
    // ends the chain.
    return b + u32(0);
}

// Writes a single SHORT orientation entry with IFD0 right after the header, so the value lands at
// bytes 18 and 19 in the block's own byte order.
QByteArray orientationBlock(bool bigEndian, quint32 orientation)
{
    return tiffBlock(bigEndian, {{kOrientationTag, kShort, 1, orientation}});
}

// ---- JPEG ---------------------------------------------------------------------

QByteArray encode(const QImage &image, const char *format, bool progressive = false)
{
    // Encodes through QImageWriter into memory. The write's result is not checked here; the format
    // test asserts that each fixture is non-empty.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Progressive scan gives the SOF2 frame that the progressive JPEG case looks for.
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QByteArray jpegSegment(uchar marker, const QByteArray &body)
{
    // The length field counts itself and the body but not the marker. A 5-byte body gives length
    // 7, and the largest body that fits is 65533.
    return twoBytes('\xFF', char(marker)) + u16be(quint16(body.size() + 2)) + body;
}

// Builds an APP1 segment whose body is the six-byte EXIF identifier, two zeros included, followed
// by the TIFF block.
QByteArray exifApp1(const QByteArray &tiff) { return jpegSegment(0xE1, QByteArray("Exif\0\0", 6) + tiff); }

// Inserts at offset 2, right after SOI, so the new segment comes before every segment the encoder
// wrote; after two calls, the segment from the second call is first.
QByteArray withSegmentAfterSoi(QByteArray jpeg, const QByteArray &segment) { return jpeg.insert(2, segment); }

qsizetype sofEnd(const QByteArray &jpeg, char sofMarker)
{
    const qsizetype at = jpeg.indexOf(twoBytes('\xFF', sofMarker));
    // The 9 covers marker 2, length 2, precision 1, height 2 and width 2 bytes, so the result is
    // the first offset past the width. A missing marker gives 0, which the truncation test treats
    // as no known end.
    return at < 0 ? 0 : at + 9;  // marker, length, precision, height, width
}

// Every JPEG fixture derives from this 37 x 21 picture, and the EXIF tests check the size against
// it.
QByteArray plainJpeg() { return encode(orlin::test::gradientImage(37, 21), "jpeg"); }

// ---- PNG ----------------------------------------------------------------------

quint32 crc32(const QByteArray &bytes)
{
    // Bitwise CRC without a table, one bit per step. 0u - (crc & 1u) is all ones when the low bit
    // is set and zero otherwise, so the constant is XORed in only then.
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type) + data;
    // The length counts only the data, while the CRC covers the type and data but not the length.
    return u32be(quint32(data.size())) + typed + u32be(crc32(typed));
}

// End of the IHDR chunk: 8 signature bytes, then 4 length, 4 type, 13 data and 4 CRC bytes. A
// chunk inserted here comes right after IHDR and before the image data.
constexpr qsizetype kPngIhdrEnd = 8 + 25;

QByteArray plainPng() { return encode(orlin::test::gradientImage(19, 7), "png"); }

// ---- The other formats, by hand --------------------------------------------------

QByteArray gif(const char *version, quint16 w, quint16 h)
{
    // Width and height follow the six-byte version as little-endian 16-bit values and end at byte
    // 10, which is the sizeEnd the GIF cases give.
    return QByteArray(version) + u16le(w) + u16le(h) + QByteArray("\x00\x00\x00;", 4);
}

QByteArray bmpFileHeader(quint32 pixelOffset, quint32 fileSize)
{
    // The 14-byte file header: signature, file size, a reserved zero and the offset where pixel
    // data starts.
    return QByteArray("BM") + u32le(fileSize) + u32le(0) + u32le(pixelOffset);
}

QByteArray os2Bmp(quint16 w, quint16 h)
{
    // The 12-byte core header stores width and height as 16-bit fields, so widths up to 65535 fit;
    // planes are 1 and bits per pixel 24.
    const QByteArray info = u32le(12) + u16le(w) + u16le(h) + u16le(1) + u16le(24);
    // Rows are padded to a multiple of four bytes. Width 7 gives 21 bytes per row, rounded up to
    // 24, so 3 rows make 72 bytes.
    const QByteArray pixels = zeros(qsizetype((w * 3 + 3) / 4 * 4) * h);
    return bmpFileHeader(26, quint32(26 + pixels.size())) + info + pixels;
}

QByteArray topDownV5Bmp(qint32 w, qint32 h)
{
    // Height is written negated to mark rows stored top-down, so a reader must report its
    // magnitude: topDownV5Bmp(6, 5) stores -5 and the case expects 5.
    QByteArray info = u32le(124) + u32le(quint32(w)) + u32le(quint32(-h)) + u16le(1) + u16le(24);
    // Pads the info header with zeros to its declared 124 bytes.
    info += zeros(124 - info.size());
    const QByteArray pixels = zeros(qsizetype((w * 3 + 3) / 4 * 4) * h);
    return bmpFileHeader(14 + 124, quint32(14 + 124 + pixels.size())) + info + pixels;
}

QByteArray pcxHeader(quint16 xmin, quint16 ymin, quint16 w, quint16 h)
{
    // Every field not set below stays zero inside the 128-byte header.
    QByteArray b = zeros(128);
    b[0] = 0x0A;  // manufacturer
    b[1] = 5;     // version
    b[2] = 1;     // run-length encoded
    b[3] = 8;     // bits per pixel per plane
    putLe16(b, 4, xmin);
    putLe16(b, 6, ymin);
    // The max coordinates are inclusive, so xmin 3 and width 31 give xmax 33, and the size is xmax
    // - xmin + 1.
    putLe16(b, 8, quint16(xmin + w - 1));
    putLe16(b, 10, quint16(ymin + h - 1));
    b[65] = 1;  // planes
    // Bytes per line are rounded up to even, so width 31 gives 32.
    putLe16(b, 66, quint16((w + 1) / 2 * 2));
    return b;
}

QByteArray dcx(const QByteArray &page)
{
    // After the first word comes a list of page offsets ended by 0. The single page sits at offset
    // 12, right after the 4 + 4 + 4 header bytes.
    return u32le(987654321) + u32le(12) + u32le(0) + page;
}

QByteArray j2kCodestream(quint32 w, quint32 h, quint32 xo, quint32 yo)
{
    QByteArray b("\xFF\x4F\xFF\x51", 4);
    // The stored values are end coordinates and offsets, so the size is their difference.
    // j2kCodestream(33, 44, 100, 7) writes 133 and 51 and is expected to read as 33 x 44. The
    // offset fields end at byte 24.
    b += u16be(41) + u16be(0) + u32be(xo + w) + u32be(yo + h) + u32be(xo) + u32be(yo);
    b += u32be(w) + u32be(h) + u32be(0) + u32be(0) + u16be(1) + QByteArray("\x07\x01\x01", 3);
    return b + QByteArray("\xFF\xD9", 2);
}

const QByteArray kJp2Signature("\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12);

// The box length includes its own 8-byte header, so 14 bytes of content give 22.
QByteArray jp2Box(const char *type, const QByteArray &content)
{
    return u32be(quint32(8 + content.size())) + QByteArray(type) + content;
}

QByteArray ihdrBox(quint32 w, quint32 h)
{
    // Height is stored before width, so reading them swapped would fail the 640 x 480 and 3 x
    // 70000 cases.
    return jp2Box("ihdr", u32be(h) + u32be(w) + u16be(3) + QByteArray("\x07\x07\x00\x00", 4));
}

const QByteArray kFtypBox = jp2Box("ftyp", QByteArray("jp2 ") + u32be(0) + QByteArray("jp2 "));
const QByteArray kColrBox = jp2Box("colr", QByteArray("\x01\x00\x00", 3) + u32be(16));

// Order: signature, file type box, a header box holding the image header and then the colour box,
// and the codestream. The size ends 12 bytes after the ihdr type, past the type, height and width.
QByteArray jp2(quint32 w, quint32 h)
{
    return kJp2Signature + kFtypBox + jp2Box("jp2h", ihdrBox(w, h) + kColrBox)
           + jp2Box("jp2c", j2kCodestream(w, h, 0, 0));
}

// A JP2 with a 64-bit box length, the colour box before the image header and
// a final box whose length 0 means "to the end".
QByteArray jp2WithUnusualBoxes(quint32 w, quint32 h)
{
    const QByteArray jp2hContent = kColrBox + ihdrBox(w, h);
    // Length 1 means the real length follows the type as 64 bits: here a high word of 0 and a low
    // word of 16 plus the content, for 8 header bytes and 8 length bytes.
    const QByteArray longJp2h = u32be(1) + QByteArray("jp2h") + u32be(0) + u32be(quint32(16 + jp2hContent.size()))
                                + jp2hContent;
    // The codestream box has length 0, so it runs to the end of the file.
    return kJp2Signature + kFtypBox + longJp2h + u32be(0) + QByteArray("jp2c") + j2kCodestream(w, h, 0, 0);
}

// A grey image written by libtiff. mode: "w" little-endian, "wb" big-endian,
// "w8" BigTIFF. libtiff puts the directory after the strips, at the end.
QByteArray libtiffFile(const QString &dir, const char *mode, quint32 w, quint32 h, quint16 orientation)
{
    // The file name carries the mode, so each variant written into one folder gets its own file.
    const QString path = QDir(dir).filePath(QStringLiteral("libtiff-%1.tif").arg(QLatin1String(mode)));
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), mode);
    // On failure an empty array comes back, and the format test's non-empty assertion reports it.
    if (!tif)
        return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One strip holds every row.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    // Orientation 0 leaves the tag out entirely.
    if (orientation != 0)
        TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    // Every pixel is mid grey; only the header and directory matter to the tests.
    std::vector<uint8_t> row(w, 128);
    for (quint32 y = 0; y < h; ++y)
        TIFFWriteScanline(tif, row.data(), y, 0);
    TIFFClose(tif);
    // Reads the finished file back after TIFFClose has written the directory.
    return orlin::test::readFile(path);
}

class TemporaryFolderTest : public ::testing::Test {
protected:
    // A folder that could not be made stops the test before any fixture is written. QTemporaryDir
    // removes the folder and its contents when the fixture is destroyed.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString dir() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// Compares every field the tests look at, so the file and in-memory entry points must give
// identical results.
void expectSameHeader(const ImageHeader &a, const ImageHeader &b)
{
    EXPECT_EQ(a.format, b.format);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.hasExif, b.hasExif);
    EXPECT_EQ(a.exifOrientation, b.exifOrientation);
}

// ---- Formats and sizes ----------------------------------------------------------

struct FormatCase {
    std::string name;
    QByteArray bytes;
    ImageFormat format;
    int width;
    int height;
    qsizetype sizeEnd;  // the shortest start of the file the size can be read from; 0 when not worked out
};

// Shares the fixtures among the three format tests below, each of which gets its own temporary
// folder.
class ImageHeaderFormats : public TemporaryFolderTest {
protected:
    // Built afresh on each call. The libtiff cases write files, so they need the fixture's folder
    // and only work after SetUp.
    std::vector<FormatCase> formatCases() const
    {
        std::vector<FormatCase> cases;
        const QImage gradient = orlin::test::gradientImage(37, 21);

        const QByteArray jpeg = plainJpeg();
        cases.push_back({"jpeg baseline", jpeg, ImageFormat::Jpeg, 37, 21, sofEnd(jpeg, '\xC0')});
        const QByteArray progressive = encode(gradient, "jpeg", true);
        cases.push_back({"jpeg progressive (SOF2)", progressive, ImageFormat::Jpeg, 37, 21,
                         sofEnd(progressive, '\xC2')});
        // The payload holds a fake SOF, which only a walk by segment lengths skips.
        QByteArray bigPayload = QByteArray("\xFF\xC0\x00\x11\x08\x01\x02\x03\x04", 9);
        // With 65533 body bytes the segment length is 65535, the most 16 bits can hold. The fake
        // SOF at its start would give a size other than 37 x 21 if it were read.
        bigPayload += QByteArray(65533 - bigPayload.size(), '\x55');
        const QByteArray bigApp = withSegmentAfterSoi(jpeg, jpegSegment(0xE2, bigPayload));
        // The real SOF moves back by the 4 + 65533 inserted bytes, and sizeEnd moves with it.
        cases.push_back({"jpeg with a 64 KB APP2 before SOF", bigApp, ImageFormat::Jpeg, 37, 21,
                         sofEnd(jpeg, '\xC0') + 4 + bigPayload.size()});
        // DHT, JPG and DAC share the SOF range of marker codes but carry no size.
        const QByteArray lookalikes = jpegSegment(0xC4, QByteArray("\x08\x12\x34\x56\x78", 5))
                                      + jpegSegment(0xC8, QByteArray("\x08\x12\x34\x56\x78", 5))
                                      + jpegSegment(0xCC, QByteArray("\x08\x12\x34\x56\x78", 5));
        // Each lookalike body has the layout of a frame header with nonzero size bytes, so taking
        // any of them for an SOF would report the wrong size.
        const QByteArray notFrames = withSegmentAfterSoi(jpeg, lookalikes);
        cases.push_back({"jpeg with DHT, JPG, DAC before SOF", notFrames, ImageFormat::Jpeg, 37, 21,
                         sofEnd(notFrames, '\xC0')});
        QByteArray filled = jpeg;
        filled.insert(filled.indexOf("\xFF\xC0"), QByteArray("\xFF\xFF\xFF", 3));
        cases.push_back({"jpeg with fill bytes before SOF", filled, ImageFormat::Jpeg, 37, 21, sofEnd(filled, '\xC0')});
        // Decoders skip stray bytes between segments with a warning; so does the header.
        QByteArray stray = jpeg;
        // Two bytes that belong to no segment sit before the SOF. sofEnd is taken from the altered
        // array, so it includes them.
        stray.insert(stray.indexOf("\xFF\xC0"), QByteArray("\x00\x11", 2));
        cases.push_back({"jpeg with stray bytes before SOF", stray, ImageFormat::Jpeg, 37, 21, sofEnd(stray, '\xC0')});

        // 24 = 8 signature bytes, 4 length, 4 type, then 4 width and 4 height.
        cases.push_back({"png", plainPng(), ImageFormat::Png, 19, 7, 24});
        cases.push_back({"gif87a", gif("GIF87a", 300, 2), ImageFormat::Gif, 300, 2, 10});
        // A height of 65535 needs the 16-bit field read unsigned.
        cases.push_back({"gif89a", gif("GIF89a", 5, 65535), ImageFormat::Gif, 5, 65535, 10});

        // The libtiff files get sizeEnd 0 because their directory sits after the pixel data, so no
        // short prefix is worked out for them.
        cases.push_back({"tiff little-endian (libtiff)", libtiffFile(dir(), "w", 23, 11, 0), ImageFormat::Tiff, 23, 11,
                         0});
        cases.push_back({"tiff big-endian (libtiff)", libtiffFile(dir(), "wb", 23, 11, 0), ImageFormat::Tiff, 23, 11,
                         0});
        cases.push_back({"bigtiff (libtiff)", libtiffFile(dir(), "w8", 9, 4, 0), ImageFormat::Tiff, 9, 4, 0});
        const std::vector<TiffEntry> longSizes = {{256, kLong, 1, 70000}, {257, kShort, 1, 3}};
        // 70000 does not fit 16 bits, so the reader must take LONG widths. 8 + 2 + 24 is the
        // header, the entry count and the two entries.
        cases.push_back({"tiff with a LONG width", tiffBlock(false, longSizes), ImageFormat::Tiff, 70000, 3,
                         8 + 2 + 24});
        // 3 << 19 puts 1572864 bytes of zeros before IFD0, past the 1024 bytes the damage test
        // keeps and past every 300-byte prefix.
        const quint32 farAway = 3 << 19;
        cases.push_back({"tiff with IFD0 1.5 MB in", tiffBlock(true, longSizes, farAway), ImageFormat::Tiff, 70000, 3,
                         farAway + 2 + 24});

        const QByteArray qtBmp = encode(gradient, "bmp");
        // For a file, sizeEnd 26 is the 14-byte file header plus the 4-byte info size, 4-byte
        // width and 4-byte height.
        cases.push_back({"bmp (Windows info header)", qtBmp, ImageFormat::Bmp, 37, 21, 26});
        cases.push_back({"bmp top-down, V5 header", topDownV5Bmp(6, 5), ImageFormat::Bmp, 6, 5, 26});
        // A width of 40000 needs the OS/2 header's 16-bit fields read unsigned; 22 is 14 + 4 + 2 +
        // 2.
        cases.push_back({"bmp OS/2 1.x", os2Bmp(40000, 2), ImageFormat::Bmp, 40000, 2, 22});
        // Without the file header a DIB has no signature, and its sizeEnd runs past the size
        // fields. 20 ends the compression field and 12 ends planes and bit count, so the reader is
        // expected to need those fields before it gives a size.
        cases.push_back({"dib, 40-byte header", qtBmp.mid(14), ImageFormat::Bmp, 37, 21, 20});
        cases.push_back({"dib, OS/2 1.x header", os2Bmp(7, 3).mid(14), ImageFormat::Bmp, 7, 3, 12});

        // Offsets 3 and 4 with size 31 x 17 make max coordinates 33 and 20; two data bytes follow
        // the header.
        const QByteArray pcx = pcxHeader(3, 4, 31, 17) + QByteArray("\xC1\x00", 2);
        // Identified by its whole 128-byte header, which every PCX file has.
        cases.push_back({"pcx", pcx, ImageFormat::Pcx, 31, 17, 128});
        // The page starts at 12, so its size fields end at 12 + 128.
        cases.push_back({"dcx", dcx(pcx), ImageFormat::Dcx, 31, 17, 12 + 128});

        const QByteArray plainJp2 = jp2(640, 480);
        // The 12 bytes after the ihdr type cover the type itself, the height and the width.
        cases.push_back({"jp2", plainJp2, ImageFormat::Jpeg2000, 640, 480, plainJp2.indexOf("ihdr") + 12});
        const QByteArray unusualJp2 = jp2WithUnusualBoxes(3, 70000);
        cases.push_back({"jp2 with long and zero box lengths", unusualJp2, ImageFormat::Jpeg2000, 3, 70000,
                         unusualJp2.indexOf("ihdr") + 12});
        // Byte 24 ends the offset fields, which the size needs along with the end coordinates.
        cases.push_back({"j2k codestream with image offset", j2kCodestream(33, 44, 100, 7), ImageFormat::Jpeg2000, 33,
                         44, 24});
        return cases;
    }
};

TEST_F(ImageHeaderFormats, IdentifiedByContentWhateverTheExtension)
{
    const std::vector<FormatCase> cases = formatCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const FormatCase &c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        // Named as some other format, so only the content can tell.
        const QLatin1String otherExtension(c.format == ImageFormat::Gif ? "jpg" : "gif");
        const QString misleading = QStringLiteral("case%1.%2").arg(i).arg(otherExtension);
        const ImageHeader header = readImageHeader(writeFile(dir(), misleading, c.bytes));
        EXPECT_EQ(header.format, c.format) << formatName(header.format);
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        // None of these fixtures carry EXIF, so both fields must stay at their defaults.
        EXPECT_FALSE(header.hasExif);
        EXPECT_EQ(header.exifOrientation, 0);
        // The in-memory entry point must agree field for field with the file one.
        expectSameHeader(readImageHeader(c.bytes), header);
    }
}

// A file cut anywhere gives either its true size or 0 x 0, never a size read
// from the wrong bytes; cut before its size fields, always 0 x 0.
TEST_F(ImageHeaderFormats, TruncatedFileGivesTrueSizeOrNone)
{
    for (const FormatCase &c : formatCases()) {
        SCOPED_TRACE(c.name);
        std::vector<qsizetype> lengths;
        // Lengths tried: every prefix up to 300 bytes, the four around sizeEnd, forty evenly
        // spaced cuts and one byte short of the whole. Duplicates only repeat a check.
        for (qsizetype n = 0; n <= std::min<qsizetype>(c.bytes.size(), 300); ++n)
            lengths.push_back(n);
        // With sizeEnd 0 this runs from -2 to 1, and the negative lengths are skipped below.
        for (qsizetype n = c.sizeEnd - 2; n <= c.sizeEnd + 1; ++n)
            lengths.push_back(n);
        for (int k = 1; k <= 40; ++k)
            lengths.push_back(c.bytes.size() * k / 41);
        lengths.push_back(c.bytes.size() - 1);

        for (const qsizetype n : lengths) {
            if (n < 0 || n > c.bytes.size())
                continue;
            SCOPED_TRACE(n);
            const ImageHeader header = readImageHeader(c.bytes.left(n));
            // A short prefix may lose the format but must not be mistaken for another one.
            EXPECT_TRUE(header.format == c.format || header.format == ImageFormat::Unknown);
            const bool none = header.width == 0 && header.height == 0;
            EXPECT_TRUE(none || (header.width == c.width && header.height == c.height))
                << header.width << " x " << header.height;
            // Before sizeEnd no size may come out. With sizeEnd 0 this check never fires.
            if (n < c.sizeEnd) {
                EXPECT_TRUE(none) << header.width << " x " << header.height;
            }
        }
        // The file path gets the same boundary: one byte short of sizeEnd gives 0 x 0, and exactly
        // sizeEnd gives the true size. Each case overwrites the same two file names.
        if (c.sizeEnd > 0) {
            const QString cutPath = writeFile(dir(), QStringLiteral("cut"), c.bytes.left(c.sizeEnd - 1));
            const ImageHeader cut = readImageHeader(cutPath);
            EXPECT_EQ(cut.width, 0);
            EXPECT_EQ(cut.height, 0);
            const QString wholePath = writeFile(dir(), QStringLiteral("whole"), c.bytes.left(c.sizeEnd));
            const ImageHeader whole = readImageHeader(wholePath);
            EXPECT_EQ(whole.width, c.width);
            EXPECT_EQ(whole.height, c.height);
        }
    }
}

TEST_F(ImageHeaderFormats, RandomlyDamagedHeadersGiveBothSidesOrNeither)
{
    // A fixed seed makes every run damage the same bytes, so a failure can be repeated.
    std::mt19937 random(20240611);
    for (const FormatCase &c : formatCases()) {
        SCOPED_TRACE(c.name);
        // The headers sit in the first bytes; damage there reaches every branch.
        const QByteArray start = c.bytes.left(1024);
        // Positions span the kept start, which is at most 1024 bytes.
        std::uniform_int_distribution<qsizetype> position(0, start.size() - 1);
        for (int round = 0; round < 300; ++round) {
            QByteArray damaged = start;
            // Rounds cycle through 1 to 4 changed bytes, and a changed byte may by chance keep its
            // value.
            for (int k = 0; k < 1 + round % 4; ++k)
                damaged[position(random)] = char(random());
            const ImageHeader header = readImageHeader(damaged);
            // Only consistency is checked: either both sides are positive or neither is, whatever
            // their values.
            EXPECT_EQ(header.width > 0, header.height > 0);
        }
    }
}

// ---- Damaged and unreadable files -------------------------------------------------

class ImageHeaderDamaged : public TemporaryFolderTest {};

TEST_F(ImageHeaderDamaged, UnreadableFilesGiveNoSize)
{
    const QString dirPath = QDir(dir()).filePath(QStringLiteral("a folder"));
    ASSERT_TRUE(QDir().mkpath(dirPath));
    // An empty file, a path that does not exist and a folder: none of them can be read as an
    // image.
    const QString paths[] = {
        writeFile(dir(), QStringLiteral("empty.jpg"), {}),
        QDir(dir()).filePath(QStringLiteral("missing.jpg")),
        dirPath,
    };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const ImageHeader header = readImageHeader(path);
        EXPECT_EQ(header.format, ImageFormat::Unknown);
        EXPECT_EQ(header.width, 0);
        EXPECT_EQ(header.height, 0);
        EXPECT_FALSE(header.hasExif);
    }
}

TEST_F(ImageHeaderDamaged, CorruptHeadersGiveNoSize)
{
    std::mt19937 random(7);
    // 4 KB of noise from a seeded generator, the same on every run.
    QByteArray noise(4096, '\0');
    for (char &c : noise)
        c = char(random());
    noise[0] = 'x';  // not a signature by accident

    const QByteArray jpeg = plainJpeg();
    // The + 6 keeps the marker, length, precision and only the first height byte.
    QByteArray sofBeyondEnd = jpeg.left(jpeg.indexOf("\xFF\xC0") + 6);  // SOF's size fields cut off

    const QByteArray png = plainPng();
    QByteArray pngWrongFirstChunk = png;
    // Bytes 12 to 15 are the first chunk's type, after the 8-byte signature and 4-byte length.
    pngWrongFirstChunk.replace(12, 4, "IHDX");
    QByteArray pngHugeWidth = png;
    // Bytes 16 to 19 are the IHDR width, and 0x80000000 does not fit a signed 32-bit int.
    pngHugeWidth.replace(16, 4, u32be(0x80000000u));

    const std::vector<TiffEntry> sizes = {{256, kShort, 1, 20}, {257, kShort, 1, 10}};
    QByteArray tiffIfdAtFFFFFFFF = tiffBlock(false, sizes);
    // Bytes 4 to 7 hold the IFD0 offset, and 0xFFFFFFFF lies far past the 38-byte block.
    tiffIfdAtFFFFFFFF.replace(4, 4, u32le(0xFFFFFFFFu));
    QByteArray tiffHugeEntryCount = tiffBlock(false, sizes);
    // Bytes 8 and 9 are the entry count; 65535 entries would need 786420 bytes.
    tiffHugeEntryCount.replace(8, 2, u16le(65535));
    QByteArray bigTiffHugeIfdOffset = libtiffFile(dir(), "w8", 9, 4, 0);
    // Bytes 8 to 15 hold BigTIFF's 64-bit IFD0 offset, and all ones is the largest value it can
    // take.
    bigTiffHugeIfdOffset.replace(8, 8, QByteArray(8, '\xFF'));

    QByteArray bmpNegativeWidth = encode(orlin::test::gradientImage(4, 4), "bmp");
    // With the 14-byte file header and the 40-byte info header, the width sits at 18, the height
    // at 22 and the info size at 14.
    bmpNegativeWidth.replace(18, 4, u32le(quint32(-4)));
    QByteArray bmpHeightIntMin = encode(orlin::test::gradientImage(4, 4), "bmp");
    // -2^31 is the one negative height whose magnitude does not fit a signed 32-bit value.
    bmpHeightIntMin.replace(22, 4, u32le(0x80000000u));
    QByteArray bmpUnknownInfoSize = encode(orlin::test::gradientImage(4, 4), "bmp");
    // An info size of 1000 matches none of the header sizes the other cases use.
    bmpUnknownInfoSize.replace(14, 4, u32le(1000));

    QByteArray pcxMaxBeforeMin = pcxHeader(10, 10, 5, 5);
    // xmax 2 lies below xmin 10.
    putLe16(pcxMaxBeforeMin, 8, 2);
    QByteArray dcxPageBeyondEnd = dcx(pcxHeader(0, 0, 5, 5));
    // Bytes 4 to 7 are the first page offset.
    dcxPageBeyondEnd.replace(4, 4, u32le(0xFFFFFFFFu));

    // Eight 0xFF bytes make the largest 64-bit box length.
    const QByteArray huge = QByteArray(8, '\xFF');
    // A first box claiming more than the file swallows the header box after it.
    const QByteArray jp2h = jp2Box("jp2h", ihdrBox(5, 5));
    const QByteArray jp2HugeBox = kJp2Signature + u32be(0xFFFFFFFFu) + QByteArray("ftyp") + jp2h;
    const QByteArray jp2HugeLongBox = kJp2Signature + u32be(1) + QByteArray("ftyp") + huge + jp2h;
    // A length of 3 is less than the 8-byte box header it sits in.
    const QByteArray jp2BoxShorterThanItsHeader = kJp2Signature + u32be(3) + QByteArray("ftyp") + jp2h;
    // An ihdr box with no content, only its 8-byte header.
    const QByteArray jp2EmptyIhdr = kJp2Signature + jp2Box("jp2h", jp2Box("ihdr", {}));

    const struct {
        const char *name;
        QByteArray bytes;
        // format is what the reader must still name. Only random bytes, text, the 3-plane DIB and
        // the 9-plane PCX must come back Unknown, because nothing else marks them.
        ImageFormat format;
    } cases[] = {
        {"random bytes", noise, ImageFormat::Unknown},
        {"text", QByteArray("Just some words, not a picture.\n"), ImageFormat::Unknown},
        {"jpeg: SOI only", QByteArray("\xFF\xD8\xFF", 3), ImageFormat::Jpeg},
        {"jpeg: scan before any frame header",
         QByteArray("\xFF\xD8", 2) + jpegSegment(0xE0, "JFIF") + jpegSegment(0xDA, zeros(10))
             + QByteArray("\xFF\xD9", 2),
         ImageFormat::Jpeg},
        {"jpeg: segment length 0", QByteArray("\xFF\xD8\xFF\xE0\x00\x00\xFF\xC0\x00\x11\x08\x00\x05\x00\x05", 15),
         ImageFormat::Jpeg},
        {"jpeg: SOF cut short", sofBeyondEnd, ImageFormat::Jpeg},
        {"jpeg: zero height (DNL)", QByteArray(jpeg).replace(jpeg.indexOf("\xFF\xC0") + 5, 2, u16be(0)),
         ImageFormat::Jpeg},
        {"png: first chunk not IHDR", pngWrongFirstChunk, ImageFormat::Png},
        {"png: width past 2^31", pngHugeWidth, ImageFormat::Png},
        {"png: signature only", png.left(8), ImageFormat::Png},
        {"gif: no screen descriptor", QByteArray("GIF89a\x05", 7), ImageFormat::Gif},
        {"tiff: IFD0 at 0xFFFFFFFF", tiffIfdAtFFFFFFFF, ImageFormat::Tiff},
        {"tiff: 65535 entries in a tiny file", tiffHugeEntryCount, ImageFormat::Tiff},
        {"tiff: no size tags", tiffBlock(true, {{kOrientationTag, kShort, 1, 3}}), ImageFormat::Tiff},
        {"tiff: width 0xFFFFFFFF", tiffBlock(false, {{256, kLong, 1, 0xFFFFFFFFu}, {257, kShort, 1, 4}}),
         ImageFormat::Tiff},
        {"tiff: size tags of type ASCII", tiffBlock(false, {{256, 2, 1, 5}, {257, 2, 1, 4}}), ImageFormat::Tiff},
        {"bigtiff: IFD0 offset 2^64-1", bigTiffHugeIfdOffset, ImageFormat::Tiff},
        {"bmp: negative width", bmpNegativeWidth, ImageFormat::Bmp},
        {"bmp: height -2^31", bmpHeightIntMin, ImageFormat::Bmp},
        {"bmp: unknown info header size", bmpUnknownInfoSize, ImageFormat::Bmp},
        {"bmp: file header only", QByteArray("BM") + zeros(12), ImageFormat::Bmp},
        {"dib: 40-byte header with 3 planes", u32le(40) + u32le(4) + u32le(4) + u16le(3) + u16le(24) + zeros(24),
         ImageFormat::Unknown},
        {"pcx: xmax before xmin", pcxMaxBeforeMin, ImageFormat::Pcx},
        {"pcx: header cut at 100 bytes", pcxHeader(0, 0, 5, 5).left(100), ImageFormat::Pcx},
        {"pcx: 9 planes", pcxHeader(0, 0, 5, 5).replace(65, 1, "\x09"), ImageFormat::Unknown},
        {"dcx: first page past the end", dcxPageBeyondEnd, ImageFormat::Dcx},
        {"dcx: no pages", u32le(987654321) + u32le(0), ImageFormat::Dcx},
        {"dcx: page is not pcx", u32le(987654321) + u32le(12) + u32le(0) + zeros(128), ImageFormat::Dcx},
        {"jp2: box length 0xFFFFFFFF", jp2HugeBox, ImageFormat::Jpeg2000},
        {"jp2: 64-bit box length 2^64-1", jp2HugeLongBox, ImageFormat::Jpeg2000},
        {"jp2: box shorter than its header", jp2BoxShorterThanItsHeader, ImageFormat::Jpeg2000},
        {"jp2: empty ihdr", jp2EmptyIhdr, ImageFormat::Jpeg2000},
        {"jp2: signature only", kJp2Signature, ImageFormat::Jpeg2000},
        {"j2k: offset past the size", j2kCodestream(0, 0, 50, 50).replace(8, 4, u32be(10)), ImageFormat::Jpeg2000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ImageHeader header = readImageHeader(writeFile(dir(), QStringLiteral("damaged"), c.bytes));
        EXPECT_EQ(header.format, c.format) << formatName(header.format);
        EXPECT_EQ(header.width, 0);
        EXPECT_EQ(header.height, 0);
        // Each damaged case must give the same answer through the in-memory entry point.
        expectSameHeader(readImageHeader(c.bytes), header);
    }
}

// ---- EXIF orientation ---------------------------------------------------------------

TEST(ExifOrientationBlock, ReadsOnlyAWellFormedOrientationTag)
{
    QByteArray ifdAtFFFFFFFF = orientationBlock(false, 6);
    // The IFD0 offset points far past the 26-byte block.
    ifdAtFFFFFFFF.replace(4, 4, u32le(0xFFFFFFFFu));
    QByteArray hugeEntryCount = orientationBlock(false, 6) + zeros(4);  // 30 bytes
    // 65535 entries are claimed where only 20 bytes follow the count.
    hugeEntryCount.replace(8, 2, u16le(65535));
    QByteArray ifdInsideHeader = orientationBlock(false, 6);
    // Offset 4 points back into the 8-byte header itself.
    ifdInsideHeader.replace(4, 4, u32le(4));
    QByteArray magic43 = orientationBlock(false, 6);
    // 43 replaces 42, and the block is expected to give 0.
    magic43.replace(2, 2, u16le(43));
    QByteArray mixedOrder = orientationBlock(false, 6);
    // The byte order must be II or MM, so a mixed IM is expected to give 0.
    mixedOrder.replace(0, 2, "IM");

    // Orientation sits fourth among five entries of several types in a big-endian block, so the
    // reader must step over entries by their fixed 12-byte size.
    const std::vector<TiffEntry> crowded = {{0x010F, 2, 4, 0},
                                            {0x0110, 2, 4, 0},
                                            {0x011A, 5, 1, 100},
                                            {kOrientationTag, kShort, 1, 8},
                                            {kExifIfdTag, kLong, 1, 0}};

    // expected is the orientation the block gives, or 0 when the block or tag is rejected. Values
    // 0 and 9 are rejected, and so are type LONG and a count of 2.
    const struct {
        const char *name;
        QByteArray block;
        int expected;
    } cases[] = {
        {"II 1", orientationBlock(false, 1), 1},
        {"II 3", orientationBlock(false, 3), 3},
        {"II 6", orientationBlock(false, 6), 6},
        {"II 8", orientationBlock(false, 8), 8},
        {"MM 6", orientationBlock(true, 6), 6},
        {"MM 8 among other tags", tiffBlock(true, crowded), 8},
        {"II 5 with IFD0 far into the block", tiffBlock(false, {{kOrientationTag, kShort, 1, 5}}, 9000), 5},
        {"no next-IFD offset after IFD0", orientationBlock(false, 6).chopped(4), 6},
        {"value 0", orientationBlock(false, 0), 0},
        {"value 9", orientationBlock(false, 9), 0},
        {"type LONG", tiffBlock(false, {{kOrientationTag, kLong, 1, 6}}), 0},
        {"count 2", tiffBlock(false, {{kOrientationTag, kShort, 2, 6}}), 0},
        {"no orientation tag", tiffBlock(false, {{256, kShort, 1, 6}}), 0},
        {"IFD0 at 0xFFFFFFFF", ifdAtFFFFFFFF, 0},
        {"65535 entries in 30 bytes", hugeEntryCount, 0},
        {"last entry cut short", orientationBlock(false, 6).chopped(5), 0},
        {"IFD0 inside the header", ifdInsideHeader, 0},
        {"magic 43", magic43, 0},
        {"byte order IM", mixedOrder, 0},
        {"header only", QByteArray("II*\0\x08\0\0\0", 8), 0},
        {"shorter than a header", QByteArray("MM\0*", 4), 0},
        {"empty", QByteArray(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orientationFromTiffBlock(c.block), c.expected);
    }
}

class ExifOrientationFiles : public TemporaryFolderTest {
protected:
    // Both entry points must agree; the file one is what the program uses.
    ImageHeader readBoth(const QByteArray &bytes, const char *name)
    {
        // Writes the bytes, reads the file and checks that the in-memory reading matches before
        // returning the file result.
        const ImageHeader fromFile = readImageHeader(writeFile(dir(), QString::fromLatin1(name), bytes));
        expectSameHeader(readImageHeader(bytes), fromFile);
        return fromFile;
    }
};

TEST_F(ExifOrientationFiles, JpegApp1)
{
    const QByteArray jpeg = plainJpeg();
    const char xmp[] = "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>";
    // An APP1 whose identifier is an XMP namespace rather than the EXIF one. sizeof - 1 drops the
    // literal's final terminator but keeps the embedded zero.
    const QByteArray notExif(xmp, sizeof xmp - 1);
    // A block whose IFD0 entries run past the end: EXIF present, orientation unknown.
    QByteArray damaged = orientationBlock(false, 6);
    // Entry count 65535 in a 26-byte block.
    damaged.replace(8, 2, u16le(65535));

    const struct {
        const char *name;
        QByteArray bytes;
        bool hasExif;
        // hasExif says an EXIF block was found; orientation is 0 when the block lacks the tag or
        // cannot be parsed.
        int orientation;
    } cases[] = {
        {"orientation 1", withSegmentAfterSoi(jpeg, exifApp1(orientationBlock(false, 1))), true, 1},
        {"orientation 3", withSegmentAfterSoi(jpeg, exifApp1(orientationBlock(false, 3))), true, 3},
        {"orientation 6", withSegmentAfterSoi(jpeg, exifApp1(orientationBlock(false, 6))), true, 6},
        {"orientation 8", withSegmentAfterSoi(jpeg, exifApp1(orientationBlock(false, 8))), true, 8},
        {"orientation 6, big-endian", withSegmentAfterSoi(jpeg, exifApp1(orientationBlock(true, 6))), true, 6},
        {"IFD0 6000 bytes into the block",
         withSegmentAfterSoi(jpeg, exifApp1(tiffBlock(true, {{kOrientationTag, kShort, 1, 7}}, 6000))), true, 7},
        {"EXIF without an orientation tag", withSegmentAfterSoi(jpeg, exifApp1(tiffBlock(false, {}))), true, 0},
        {"malformed EXIF block", withSegmentAfterSoi(jpeg, exifApp1(damaged)), true, 0},
        {"no EXIF", jpeg, false, 0},
        {"XMP in APP1 is not EXIF", withSegmentAfterSoi(jpeg, jpegSegment(0xE1, notExif)), false, 0},
        {"EXIF after a 64 KB APP2",
         withSegmentAfterSoi(withSegmentAfterSoi(jpeg, exifApp1(orientationBlock(true, 3))),
                             jpegSegment(0xE2, QByteArray(65533, '\xFF'))),
         true, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ImageHeader header = readBoth(c.bytes, "photo.jpg");
        EXPECT_EQ(header.format, ImageFormat::Jpeg);
        // The EXIF segments must not disturb the frame size, which is 37 x 21 in every case.
        EXPECT_EQ(header.width, 37);
        EXPECT_EQ(header.height, 21);
        EXPECT_EQ(header.hasExif, c.hasExif);
        EXPECT_EQ(header.exifOrientation, c.orientation);
    }
}

TEST_F(ExifOrientationFiles, PngExifChunk)
{
    const QByteArray png = plainPng();
    // Inserts the eXIf chunk right after IHDR, before the image data.
    const auto beforeImageData = [&](const QByteArray &block) {
        return QByteArray(png).insert(kPngIhdrEnd, pngChunk("eXIf", block));
    };
    // An eXIf chunk placed before the final 12-byte chunk, after the image data, is expected to be
    // ignored. A malformed block still counts as EXIF present.
    const struct {
        const char *name;
        QByteArray bytes;
        bool hasExif;
        int orientation;
    } cases[] = {
        {"little-endian, 6", beforeImageData(orientationBlock(false, 6)), true, 6},
        {"big-endian, 8", beforeImageData(orientationBlock(true, 8)), true, 8},
        {"after a text chunk",
         QByteArray(png).insert(kPngIhdrEnd, pngChunk("tEXt", QByteArray("Comment\0hello", 13))
                                                 + pngChunk("eXIf", orientationBlock(false, 3))),
         true, 3},
        {"malformed block", beforeImageData(QByteArray("II*\0\xFF\xFF\xFF\xFF", 8)), true, 0},
        {"after the image data",
         QByteArray(png).insert(png.size() - 12, pngChunk("eXIf", orientationBlock(false, 6))), false, 0},
        {"none", png, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ImageHeader header = readBoth(c.bytes, "picture.png");
        EXPECT_EQ(header.format, ImageFormat::Png);
        EXPECT_EQ(header.width, 19);
        EXPECT_EQ(header.height, 7);
        EXPECT_EQ(header.hasExif, c.hasExif);
        EXPECT_EQ(header.exifOrientation, c.orientation);
    }
}

// In a TIFF the orientation lives in IFD0 itself; "has EXIF" means IFD0
// points to an EXIF directory, and the two are independent.
TEST_F(ExifOrientationFiles, TiffIfd0)
{
    // Every TIFF case is 12 x 9, and extra entries are appended after the two size entries.
    const std::vector<TiffEntry> size = {{256, kShort, 1, 12}, {257, kShort, 1, 9}};
    const auto with = [&](std::vector<TiffEntry> extra, bool bigEndian) {
        std::vector<TiffEntry> entries = size;
        entries.insert(entries.end(), extra.begin(), extra.end());
        return tiffBlock(bigEndian, entries);
    };
    // The EXIF pointer value 4000 lies past the block, so only its presence sets hasExif. The
    // libtiff files carry no such pointer, so they report an orientation without EXIF.
    const struct {
        const char *name;
        QByteArray bytes;
        bool hasExif;
        int orientation;
    } cases[] = {
        {"libtiff, orientation 6", libtiffFile(dir(), "w", 12, 9, 6), false, 6},
        {"libtiff big-endian, orientation 8", libtiffFile(dir(), "wb", 12, 9, 8), false, 8},
        {"BigTIFF, orientation 3", libtiffFile(dir(), "w8", 12, 9, 3), false, 3},
        {"EXIF pointer and orientation 3",
         with({{kOrientationTag, kShort, 1, 3}, {kExifIfdTag, kLong, 1, 4000}}, true), true, 3},
        {"EXIF pointer, no orientation", with({{kExifIfdTag, kLong, 1, 4000}}, false), true, 0},
        {"orientation of type LONG", with({{kOrientationTag, kLong, 1, 6}}, false), false, 0},
        {"orientation 9", with({{kOrientationTag, kShort, 1, 9}}, true), false, 0},
        {"no tags beyond the size", with({}, false), false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ImageHeader header = readBoth(c.bytes, "scan.tif");
        EXPECT_EQ(header.format, ImageFormat::Tiff);
        EXPECT_EQ(header.width, 12);
        EXPECT_EQ(header.height, 9);
        EXPECT_EQ(header.hasExif, c.hasExif);
        EXPECT_EQ(header.exifOrientation, c.orientation);
    }
}

}  // namespace
