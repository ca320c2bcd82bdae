// The HEIF/HEIC and AVIF reader and header probe. Fixtures are encoded by
// libheif itself (x265 for HEIC, aom for AVIF), tiny and once for the whole
// suite, since those encoders are slow to start.

#include "HeaderProbes.h"
#include "HeifCodedSize.h"
#include "ImageHeader.h"
#include "ImageLoader.h"
#include "MemoryBudget.h"
#include "Readers.h"
#include "CancelProbe.h"
#include "ReaderProbes.h"
#include "TestImages.h"

#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <libheif/heif.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

using namespace orlin::imageio;
using orlin::test::closeColour;
using orlin::test::gradientImage;

namespace {

// Every fixture picture is 64 x 48. The height is not a multiple of 64, so an HEVC stream codes
// more rows than are shown, which CodedSizeComesFromTheStreamNotTheBoxes relies on. Halved, it
// gives the 32 x 24 grid tiles.
constexpr QSize kSize(64, 48);
// The primary and thumbnail colours are far apart, so a centre pixel within kTolerance of one of
// them tells which image was decoded.
constexpr QRgb kPrimaryColour = qRgb(40, 200, 60);
constexpr QRgb kThumbnailColour = qRgb(220, 30, 30);
// Lossy coding of a smooth gradient stays well within this; a turned or
// mirrored picture does not come near it.
constexpr int kTolerance = 20;

// ---- Encoding with libheif ------------------------------------------------

struct Encoding {
    // Defaults give an 8-bit HEVC picture with no transform, no Exif block and no thumbnail.
    // encoding() sets only the codec and picture, and a test changes the remaining fields one at a
    // time.
    heif_compression_format codec = heif_compression_HEVC;
    QImage picture;  // Format_RGB32, or Format_ARGB32 to store alpha
    int bitDepth = 8;  // 8, or 10 for a picture without alpha
    heif_orientation orientation = heif_orientation_normal;
    int exifOrientation = 0;  // 0: no Exif block
    QImage thumbnail;         // null: none; else scaled by libheif into thumbnailBox
    int thumbnailBox = 0;
};

Encoding encoding(heif_compression_format codec, const QImage &picture)
{
    Encoding e;
    e.codec = codec;
    e.picture = picture;
    return e;
}

// Deleter so an ImagePtr hands its heif_image back to libheif through heif_image_release when it
// goes out of scope.
struct HeifImageFree {
    void operator()(heif_image *image) const { heif_image_release(image); }
};
using ImagePtr = std::unique_ptr<heif_image, HeifImageFree>;

// Interleaved RGB(A) at 8 bits, or RGB at 10 bits (little-endian 16-bit
// samples, each 8-bit value times four).
ImagePtr heifImageOf(const QImage &picture, int bitDepth = 8)
{
    // Alpha is taken from the QImage format, so Format_ARGB32 adds a fourth sample per pixel and
    // Format_RGB32 does not.
    const bool alpha = picture.hasAlphaChannel();
    const bool wide = bitDepth > 8;
    // At 10 bits the chroma is always RRGGBB little-endian, so any alpha in the picture is dropped
    // for a wide image.
    const heif_chroma chroma = wide ? heif_chroma_interleaved_RRGGBB_LE
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    // The pointer starts null so that a failed heif_image_create is caught by the check below.
    heif_image *image = nullptr;
    heif_image_create(picture.width(), picture.height(), heif_colorspace_RGB, chroma, &image);
    // Ownership is taken before the plane is added, so a failure in heif_image_add_plane still
    // releases the image when nullptr is returned.
    ImagePtr owned(image);
    if (!image ||
        heif_image_add_plane(image, heif_channel_interleaved, picture.width(), picture.height(), bitDepth).code)
        return nullptr;
    int stride = 0;
    // Rows are addressed through the stride libheif reports, which may be wider than width times
    // bytes per pixel.
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < picture.height(); ++y) {
        uint8_t *p = plane + y * stride;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            for (const int value : {qRed(c), qGreen(c), qBlue(c)}) {
                // At 10 bits each 8-bit value is scaled by four into a 16-bit little-endian
                // sample. For example, 255 becomes 1020 = 0x3FC, written as 0xFC then 0x03. That
                // keeps the picture equal to the 8-bit source after decoding.
                if (wide) {
                    *p++ = uint8_t((value * 4) & 0xff);
                    *p++ = uint8_t((value * 4) >> 8);
                } else {
                    *p++ = uint8_t(value);
                }
            }
            // The alpha byte follows blue only in the 8-bit RGBA layout chosen above.
            if (alpha && !wide)
                *p++ = uint8_t(qAlpha(c));
        }
    }
    return owned;
}

// A TIFF-structured Exif block whose only tag is the orientation.
QByteArray exifWithOrientation(int orientation)
{
    QByteArray tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18);
    // The orientation is appended as a single byte after the 18 fixed bytes, then padded with
    // seven zero bytes. The fixtures use only orientation 6.
    tiff.append(char(orientation)).append(QByteArray(7, '\0'));
    return tiff;
}

// A heif_writer callback: libheif passes the output in pieces, and each piece is appended to the
// QByteArray given as userData. Ok is always reported.
heif_error appendBytes(heif_context *, const void *data, size_t size, void *userData)
{
    static_cast<QByteArray *>(userData)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

QByteArray encodeHeif(const Encoding &e)
{
    // The context owns every item encoded below; the unique_ptr frees it on every return path.
    std::unique_ptr<heif_context, void (*)(heif_context *)> context(heif_context_alloc(), heif_context_free);
    heif_encoder *encoderRaw = nullptr;
    // Without an encoder for the codec, the failure is recorded and an empty array is returned. A
    // test using that fixture then fails on its own checks rather than crashing here.
    if (heif_context_get_encoder_for_format(context.get(), e.codec, &encoderRaw).code) {
        ADD_FAILURE() << "no encoder for codec " << int(e.codec);
        return {};
    }
    std::unique_ptr<heif_encoder, void (*)(heif_encoder *)> encoder(encoderRaw, heif_encoder_release);
    // Quality 92 keeps the lossy error on the smooth gradient inside kTolerance.
    heif_encoder_set_lossy_quality(encoder.get(), 92);
    // x265 takes a preset and aom a speed. Both are set to their fastest values to shorten fixture
    // encoding.
    heif_encoder_set_parameter(encoder.get(), e.codec == heif_compression_HEVC ? "preset" : "speed",
                               e.codec == heif_compression_HEVC ? "ultrafast" : "9");

    std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options *)> options(heif_encoding_options_alloc(),
                                                                                      heif_encoding_options_free);
    // The orientation is written as a transform on the item, so a reader must apply it to show the
    // picture as intended.
    options->image_orientation = e.orientation;
    const ImagePtr picture = heifImageOf(e.picture, e.bitDepth);
    heif_image_handle *handle = nullptr;
    // A null picture from heifImageOf and a failed encode both end the fixture as an empty array.
    if (!picture ||
        heif_context_encode_image(context.get(), picture.get(), encoder.get(), options.get(), &handle).code) {
        ADD_FAILURE() << "cannot encode the picture";
        return {};
    }
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle *)> owned(handle, heif_image_handle_release);
    // Exif is attached to the primary handle only when an orientation is asked for. The picture's
    // pixels and transforms are left as they are.
    if (e.exifOrientation) {
        const QByteArray exif = exifWithOrientation(e.exifOrientation);
        EXPECT_EQ(heif_context_add_exif_metadata(context.get(), handle, exif.constData(), int(exif.size())).code,
                  heif_error_Ok);
    }
    // The thumbnail picture is encoded with the same encoder and options, scaled by libheif to fit
    // thumbnailBox, and linked to the primary handle. Only its handle is released here; the
    // context keeps the item.
    if (!e.thumbnail.isNull()) {
        const ImagePtr thumbnail = heifImageOf(e.thumbnail);
        heif_image_handle *thumbnailHandle = nullptr;
        EXPECT_EQ(heif_context_encode_thumbnail(context.get(), thumbnail.get(), handle, encoder.get(), options.get(),
                                                e.thumbnailBox, &thumbnailHandle)
                      .code,
                  heif_error_Ok);
        EXPECT_NE(thumbnailHandle, nullptr) << "no thumbnail encoded";
        heif_image_handle_release(thumbnailHandle);
    }
    QByteArray bytes;
    // Writer API version 1 with appendBytes, so heif_context_write below collects the whole file
    // into bytes.
    heif_writer writer{1, appendBytes};
    EXPECT_EQ(heif_context_write(context.get(), &writer, &bytes).code, heif_error_Ok);
    return bytes;
}

QImage filled(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A gradient whose alpha falls from opaque at the left to clear at the right.
QImage translucentGradient(QSize size)
{
    // gradientImage is converted to ARGB32 so setPixel can store the alpha computed below.
    QImage image = gradientImage(size.width(), size.height()).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // Alpha falls linearly with x. Across the 64-pixel width, x = 0 gives 255 and x = 63
            // gives 0. The width must be at least 2, or the division is by zero.
            image.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), 255 - x * 255 / (size.width() - 1)));
        }
    }
    return image;
}

// ---- A grid image, laid out as phones write theirs ---------------------------

// libheif 1.15 writes no grids, so one is composed here: tiles encoded by
// libheif on their own, their hvcC boxes and coded data moved into a file
// whose primary item is a grid of them, described in 'idat', the tiles
// hidden. Every size field is 32 bits: the layout is fixed.

QByteArray bytesOf(std::initializer_list<int> values)
{
    // Each int is cut to its low 8 bits by the char conversion, so callers pass byte values
    // already split.
    QByteArray b;
    for (const int v : values)
        b.append(char(v));
    return b;
}
// Big-endian 16 bits. For example, 300 gives bytes 0x01, 0x2C.
QByteArray be16(int value) { return bytesOf({value >> 8, value & 0xff}); }
QByteArray be32(quint32 value) { return be16(int(value >> 16)) + be16(int(value & 0xffff)); }

QByteArray box(const char *type, const QByteArray &payload)
{
    // An ISOBMFF box: a 32-bit size that counts its own 8-byte header, the four-character type,
    // then the payload.
    return be32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

QByteArray fullBox(const char *type, int version, int flags, const QByteArray &payload)
{
    // A full box puts the version in the top byte and the 24-bit flags below it, ahead of the
    // payload.
    return box(type, be32(quint32(version) << 24 | quint32(flags)) + payload);
}

quint64 beField(const QByteArray &b, qsizetype at, int bytes)
{
    // Reads `bytes` bytes big-endian from `at`. With a count of zero it returns 0, which is how an
    // absent base offset in iloc is read.
    quint64 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | quint8(b[at + i]);
    return value;
}

// The whole box of this type among the boxes in [from, to): start and end.
std::pair<qsizetype, qsizetype> findBox(const QByteArray &b, qsizetype from, qsizetype to, const char *type)
{
    // Walks sibling boxes by their declared sizes and stops when fewer than 8 bytes remain before
    // `to`.
    for (qsizetype at = from; at + 8 <= to;) {
        const auto size = qsizetype(beField(b, at, 4));
        // A size under 8 ends the search. This includes the 0 and 1 forms ISOBMFF uses for to-end
        // and 64-bit sizes.
        if (size < 8)
            break;
        // QByteArray equality against the C string compares all four type characters.
        if (b.mid(at + 4, 4) == type)
            return {at, at + size};
        at += size;
    }
    // On failure the pair (0, 0) is returned, so callers read from the file's start after the test
    // has already been marked failed.
    ADD_FAILURE() << "no " << type << " box";
    return {0, 0};
}

struct CodedTile {
    QByteArray hvcC;  // the whole box
    QByteArray data;
};

// The hvcC box and coded data of a file libheif wrote with one image.
CodedTile codedTile(const QByteArray &file)
{
    // meta is a full box, so its children begin 12 bytes in, past the header and the version/flags
    // word. iprp and ipco are plain boxes, so their children begin 8 bytes in.
    const auto meta = findBox(file, 0, file.size(), "meta");
    const auto iprp = findBox(file, meta.first + 12, meta.second, "iprp");
    const auto ipco = findBox(file, iprp.first + 8, iprp.second, "ipco");
    const auto hvcC = findBox(file, ipco.first + 8, ipco.second, "hvcC");
    const auto iloc = findBox(file, meta.first + 12, meta.second, "iloc");
    // In iloc, the version byte follows the 8-byte header. The 16-bit field of four nibble sizes
    // sits at +12, and the item count begins at +14.
    const int version = quint8(file[iloc.first + 8]);
    const int sizes = int(beField(file, iloc.first + 12, 2));
    // The nibbles give, in order, the byte widths of offsets, lengths and base offsets. The lowest
    // nibble is the index width, which only versions 1 and 2 use.
    const int offsetSize = sizes >> 12, lengthSize = (sizes >> 8) & 0xf, baseSize = (sizes >> 4) & 0xf;
    // Skips the item count and the first item's id, each 16 bits before version 2 and 32 bits from
    // it. Only the first item's entry is read.
    qsizetype at = iloc.first + 14 + (version < 2 ? 2 : 4) + (version < 2 ? 2 : 4);  // the count, the item id
    // Versions 1 and 2 carry a 16-bit construction method before the 16-bit data reference index.
    at += (version == 1 || version == 2 ? 2 : 0) + 2;                                // construction, data reference
    const quint64 base = beField(file, at, baseSize);
    // Skips the base offset, the 16-bit extent count and, in versions 1 and 2, the extent index.
    // This lands on the first extent's offset.
    at += baseSize + 2 + ((version == 1 || version == 2) ? (sizes & 0xf) : 0);
    const quint64 offset = beField(file, at, offsetSize);
    const quint64 length = beField(file, at + offsetSize, lengthSize);
    // The tile keeps the whole hvcC box, header included, so it can be copied into ipco unchanged.
    // Its data is the first extent at base plus offset.
    return {file.mid(hvcC.first, hvcC.second - hvcC.first), file.mid(qsizetype(base + offset), qsizetype(length))};
}

// A grid of columns x rows tiles of tileSize, row by row, whose descriptor
// declares canvas.
QByteArray gridFile(const std::vector<CodedTile> &tiles, int columns, QSize tileSize, QSize canvas)
{
    // Item 1 is the grid and items 2..n+1 are the tiles in order. The ipma property indices are
    // 1-based: tile i's hvcC is i+1, the tile ispe is n+1, and the tiles-only canvas ispe is n+2.
    const int n = int(tiles.size());
    const auto ispe = [](QSize size) {
        return fullBox("ispe", 0, 0, be32(quint32(size.width())) + be32(quint32(size.height())));
    };
    QByteArray infes, dimg, properties, associations;
    // The grid's infe uses version 2 with flags 0. Each tile's infe has flags 1, which hides it so
    // that only the grid is shown.
    infes += fullBox("infe", 2, 0, be16(1) + be16(0) + "grid" + QByteArray(1, '\0'));
    for (int i = 0; i < n; ++i) {
        infes += fullBox("infe", 2, 1, be16(2 + i) + be16(0) + "hvc1" + QByteArray(1, '\0'));
        dimg += be16(2 + i);
        properties += tiles[size_t(i)].hvcC;
        // Each tile gets two associations: its hvcC, marked essential by the 0x80 bit, and the
        // shared tile ispe at n+1.
        associations += be16(2 + i) + bytesOf({2, 0x80 | (i + 1), n + 1});
    }
    // The second ispe is what the tiles fill, columns wide and n / columns rows tall. With 4 tiles
    // in 2 columns of 32 x 24, that is 64 x 48. The descriptor's canvas may state something else,
    // which the bomb cases use.
    properties += ispe(tileSize) + ispe(QSize(columns * tileSize.width(), n / columns * tileSize.height()));
    // The grid item's own entry, carrying only the canvas ispe (index n+2), is prepended so the
    // items appear in id order.
    associations = be16(1) + bytesOf({1, n + 2}) + associations;
    // The grid descriptor is version 0 and flags 0, with rows minus one and columns minus one.
    // Flag bit 0 is clear, so the output width and height are 16 bits each.
    const QByteArray descriptor = bytesOf({0, 0, n / columns - 1, columns - 1}) +
                                  be16(canvas.width()) + be16(canvas.height());
    const QByteArray ftyp = box("ftyp", QByteArray("heic") + be32(0) + "mif1heic");
    const auto metaWith = [&](quint32 dataAt) {
        // The grid's location uses construction method 1: its single extent is the descriptor at
        // offset 0 in idat. Each tile below uses method 0, with an absolute file offset into mdat.
        QByteArray locations = be16(1) + be16(1) + be16(0) + be16(1) + be32(0) + be32(quint32(descriptor.size()));
        for (const CodedTile &tile : tiles) {
            // Tile ids come from the tile's index in the vector, matching the ids given in iinf
            // and dimg.
            locations += be16(2 + int(&tile - tiles.data())) + be16(0) + be16(0) + be16(1) + be32(dataAt) +
                         be32(quint32(tile.data.size()));
            dataAt += quint32(tile.data.size());
        }
        return fullBox("meta", 0, 0,
                       fullBox("hdlr", 0, 0, be32(0) + "pict" + QByteArray(13, '\0')) +
                           fullBox("pitm", 0, 0, be16(1)) +
                           fullBox("iloc", 1, 0, bytesOf({0x44, 0}) + be16(1 + n) + locations) +
                           fullBox("iinf", 0, 0, be16(1 + n) + infes) +
                           fullBox("iref", 0, 0, box("dimg", be16(1) + be16(n) + dimg)) +
                           box("iprp", box("ipco", properties) +
                                           fullBox("ipma", 0, 0, be32(quint32(1 + n)) + associations)) +
                           box("idat", descriptor));
    };
    // Every field in meta has a fixed width, so a first build with offset 0 has the final size.
    // The coded data then starts after ftyp, meta and the 8-byte mdat header.
    const qsizetype metaSize = metaWith(0).size();
    QByteArray coded;
    for (const CodedTile &tile : tiles)
        coded += tile.data;
    return ftyp + metaWith(quint32(ftyp.size() + metaSize + 8)) + box("mdat", coded);
}

// The tile colours are ordered top-left, top-right, bottom-left, bottom-right, matching the
// row-by-row tile order in gridFile.
constexpr QRgb kTileColours[] = {qRgb(220, 40, 40), qRgb(40, 200, 60), qRgb(40, 60, 220), qRgb(230, 220, 40)};

// Each field holds a complete file, except tiles. A test refers to a field through a member
// pointer and reads it via fixtures().
struct Fixtures {
    QByteArray heic;
    QByteArray turned;      // irot: shown turned a quarter clockwise
    QByteArray exifSix;     // EXIF orientation 6, no transform of its own
    QByteArray avif;
    QByteArray tenBit;
    QByteArray translucent;
    QByteArray withThumbnail;  // a green picture whose thumbnail is red
    // The tiles are taken from separately encoded 32 x 24 single-colour HEIC files. They are
    // reused by the bomb cases to build grids with other canvases.
    std::vector<CodedTile> tiles;  // of kSize / 2, in kTileColours
    QByteArray grid;               // those tiles, 2 x 2
};

// Encoded on first use, once for every test here.
const Fixtures &fixtures()
{
    // The initialisation of the function-local static runs once, on the first call, so the slow
    // encoders start only for the first test that needs a fixture.
    static const Fixtures f = [] {
        const QImage gradient = gradientImage(kSize.width(), kSize.height());
        Fixtures made;
        made.heic = encodeHeif(encoding(heif_compression_HEVC, gradient));
        Encoding turned = encoding(heif_compression_HEVC, gradient);
        turned.orientation = heif_orientation_rotate_90_cw;
        made.turned = encodeHeif(turned);
        Encoding exifSix = encoding(heif_compression_HEVC, gradient);
        exifSix.exifOrientation = 6;
        made.exifSix = encodeHeif(exifSix);
        made.avif = encodeHeif(encoding(heif_compression_AV1, gradient));
        Encoding tenBit = encoding(heif_compression_HEVC, gradient);
        tenBit.bitDepth = 10;
        made.tenBit = encodeHeif(tenBit);
        made.translucent = encodeHeif(encoding(heif_compression_HEVC, translucentGradient(kSize)));
        Encoding withThumbnail = encoding(heif_compression_HEVC, filled(kSize, kPrimaryColour));
        withThumbnail.thumbnail = filled(kSize, kThumbnailColour);
        withThumbnail.thumbnailBox = 32;
        made.withThumbnail = encodeHeif(withThumbnail);
        // Each tile is its own one-image HEIC file, from which codedTile pulls the hvcC box and
        // coded data.
        for (const QRgb colour : kTileColours)
            made.tiles.push_back(codedTile(encodeHeif(encoding(heif_compression_HEVC, filled(kSize / 2, colour)))));
        // The grid is 2 columns of 32 x 24 tiles, declaring the 64 x 48 canvas of the other
        // fixtures.
        made.grid = gridFile(made.tiles, 2, kSize / 2, kSize);
        return made;
    }();
    return f;
}

// Alpha within the tolerance too; the colour of a nearly clear pixel
// carries little and is skipped.
void expectClose(const QImage &actual, const QImage &expected)
{
    // ASSERT in a void helper returns only from this function. The calling test continues, but the
    // failure is recorded.
    ASSERT_EQ(actual.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            const bool alphaClose = std::abs(qAlpha(a) - qAlpha(e)) <= kTolerance;
            // Alpha must always be within kTolerance. Colour is compared only where the expected
            // alpha exceeds 64. Only the first bad pixel is reported, to keep the output short.
            if (!alphaClose || (qAlpha(e) > 64 && !closeColour(a, e, kTolerance))) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << a << ", expected " << e;
                return;
            }
        }
    }
}

// Scales to fit a square of `side`, keeping aspect. For example, 64 x 48 with 32 gives 32 x 24,
// and with 17 gives 17 x 12 after integer division.
QSize fitInto(QSize size, int side) { return size.scaled(side, side, Qt::KeepAspectRatio); }

// ---- Decoding ---------------------------------------------------------------

struct DecodeCase {
    const char *name;
    // A member pointer lets the case table name a fixture without calling fixtures(), so encoding
    // waits until the loop reads it.
    QByteArray Fixtures::*fixture;
    QImage expected;
    bool alpha;
};

TEST(HeifReader, DecodesAsTheSourceWithTheFileTransformsApplied)
{
    const QImage gradient = gradientImage(kSize.width(), kSize.height());
    // Qt's rotate(90) turns clockwise in its y-down coordinates, matching the irot fixture, so the
    // expected picture is 48 x 64. The Exif-6 case keeps the stored orientation.
    const DecodeCase cases[] = {
        {"HEIC", &Fixtures::heic, gradient, false},
        {"HEIC turned by irot", &Fixtures::turned, gradient.transformed(QTransform().rotate(90)), false},
        {"HEIC with EXIF orientation 6 stays as stored", &Fixtures::exifSix, gradient, false},
        {"AVIF", &Fixtures::avif, gradient, false},
        {"HEIC at 10 bits", &Fixtures::tenBit, gradient, false},
        {"HEIC with alpha", &Fixtures::translucent, translucentGradient(kSize), true},
    };
    QTemporaryDir dir;
    for (const DecodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes to the same file name in the temporary directory, replacing the
        // previous fixture before it is loaded.
        const QString path = orlin::test::writeFile(dir.path(), QStringLiteral("fixture.heic"), fixtures().*c.fixture);
        const LoadResult result = loadImage(path);
        ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
        EXPECT_EQ(result.fullSize, c.expected.size());
        // Only the alpha fixture should come back as ARGB32; the others decode to RGB32.
        EXPECT_EQ(result.image.format(), c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        expectClose(result.image, c.expected);
    }
}

struct HeaderCase {
    const char *name;
    QByteArray Fixtures::*fixture;
    QSize size;
    bool hasExif;
};

// The EXIF orientation of a HEIF file repeats what its transforms do, so
// the header never offers it for the selection list to turn by again.
TEST(HeifReader, HeaderGivesTheShownSizeAndNoExifOrientation)
{
    // The irot case reports the transposed size, 48 x 64. The Exif case must report hasExif yet an
    // exifOrientation of 0.
    const HeaderCase cases[] = {
        {"HEIC", &Fixtures::heic, kSize, false},
        {"HEIC turned by irot", &Fixtures::turned, kSize.transposed(), false},
        {"HEIC with EXIF orientation 6", &Fixtures::exifSix, kSize, true},
        {"AVIF", &Fixtures::avif, kSize, false},
    };
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ImageHeader header = readImageHeader(fixtures().*c.fixture);
        EXPECT_EQ(header.format, ImageFormat::Heif);
        EXPECT_EQ(QSize(header.width, header.height), c.size);
        EXPECT_EQ(header.exifOrientation, 0);
        EXPECT_EQ(header.hasExif, c.hasExif);
    }
}

TEST(HeifReader, RecognisedByAHeifBrandWithinItsFtypBox)
{
    // Builds a ftyp box, with major brand, zero minor version and compatible brands, followed by
    // 16 zero bytes. A non-zero size overrides the true box size, to test brands outside the
    // declared box.
    const auto ftyp = [](const char *major, const QByteArray &compatible, quint32 size = 0) {
        const QByteArray brands = QByteArray(major, 4) + be32(0) + compatible;
        return be32(size ? size : quint32(8 + brands.size())) + "ftyp" + brands + QByteArray(16, '\0');
    };
    struct BrandCase {
        const char *name;
        QByteArray head;
        bool heif;
    };
    // In the size-20 case the box ends after the header, major brand, minor version and "abcd", so
    // "heic" lies outside it. The 1 MiB case declares far more than the head holds.
    const BrandCase cases[] = {
        {"major heic", ftyp("heic", "mif1"), true},
        {"major avif", ftyp("avif", ""), true},
        {"heic among the compatible brands", ftyp("xyzw", QByteArray("abcd") + "heic"), true},
        {"msf1 among the compatible brands", ftyp("xyzw", "msf1"), true},
        {"a camera RAW's brand", ftyp("crx ", "isom"), false},
        {"a video's brands", ftyp("isom", QByteArray("iso2") + "mp41"), false},
        {"heic past the end of its box", ftyp("xyzw", QByteArray("abcd") + "heic", 20), false},
        {"an ftyp box too large to be one", ftyp("heic", "mif1", 1u << 20), false},
    };
    for (const BrandCase &c : cases)
        EXPECT_EQ(probe::looksLikeHeif(c.head), c.heif) << c.name;
}

// What is read: the boxes before the coded data, once, and a look at each
// top-level box header (ftyp, meta, mdat); nothing of the coded pictures.
TEST(HeifReader, HeaderReadsTheBoxesNotTheCodedPictures)
{
    const QByteArray &bytes = fixtures().withThumbnail;
    MemoryByteSource memory(bytes);
    // The counting source wraps the in-memory bytes and totals what the probe requests.
    orlin::test::CountingByteSource counting(memory);
    ImageHeader header;
    probe::readHeif(counting, header);
    EXPECT_EQ(QSize(header.width, header.height), kSize);
    // indexOf finds the mdat type, so adding 4 gives the offset of its first coded byte. The check
    // that follows rejects a missing mdat, where indexOf returns -1.
    const qsizetype codedDataAt = bytes.indexOf("mdat") + 4;
    ASSERT_GT(codedDataAt, 4);
    // The allowance of 3 * 16 gives one 16-byte look for each of the three top-level box headers
    // the comment above names.
    EXPECT_LE(counting.requested(), codedDataAt + 3 * 16);
}

// The thumbnail is red, the picture green: the colour tells which was
// decoded. A thumbnail stands in when it is twice the cell on both sides.
TEST(HeifReader, ThumbnailStandsInOnlyForACellItCovers)
{
    struct ThumbnailCase {
        const char *name;
        std::function<void(LoadOptions &)> ask;
        QSize decoded;
        QRgb colour;
    };
    // The thumbnail is fitted into 32, giving 32 x 24.
    const QSize thumbnailSize = fitInto(kSize, 32);
    // A 16 cell is 16 x 12, which twice covers 32 x 24, so the thumbnail is used. A 17 cell is 17
    // x 12, needing 34 wide, so the primary is used. The least sizes s/4 = 16 x 12 and s/3 = 21 x
    // 16 follow the same rule on the thumbnail's 32 x 24.
    const ThumbnailCase cases[] = {
        {"a cell of half the thumbnail", [](LoadOptions &o) { o.resampleTo = [](QSize s) { return fitInto(s, 16); }; },
         fitInto(kSize, 16), kThumbnailColour},
        {"a cell just over half the thumbnail",
         [](LoadOptions &o) { o.resampleTo = [](QSize s) { return fitInto(s, 17); }; }, fitInto(kSize, 17),
         kPrimaryColour},
        {"the full size", [](LoadOptions &) {}, kSize, kPrimaryColour},
        {"shrink while decoding to at least a quarter",
         [](LoadOptions &o) { o.leastSize = [](QSize s) { return s / 4; }; }, thumbnailSize, kThumbnailColour},
        {"shrink while decoding to at least a third",
         [](LoadOptions &o) { o.leastSize = [](QSize s) { return s / 3; }; }, kSize, kPrimaryColour},
    };
    for (const ThumbnailCase &c : cases) {
        SCOPED_TRACE(c.name);
        LoadOptions options;
        c.ask(options);
        const LoadResult result = loadImageData(fixtures().withThumbnail, ImageFormat::Heif, options);
        ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
        // fullSize always reports the primary's 64 x 48, even when the thumbnail was decoded.
        EXPECT_EQ(result.fullSize, kSize);
        EXPECT_EQ(result.image.size(), c.decoded);
        const QRgb centre = result.image.pixel(result.image.width() / 2, result.image.height() / 2);
        EXPECT_TRUE(closeColour(centre, c.colour, kTolerance)) << std::hex << centre;
    }
}

TEST(HeifReader, ImageBeyondTheBudgetFallsBackToItsThumbnail)
{
    // A photo beyond the decode budget (a phone's 48 megapixels) still gives
    // a cell: its thumbnail, however small, rather than a blank. The fixture
    // holds two image sizes for the primary (64 x 64 and 64 x 48) before its
    // thumbnail's; both are made 125 times larger.
    QByteArray huge = fixtures().withThumbnail;
    // The first ispe is found by its type and the second is searched for past it. These are the
    // primary's two sizes, before the thumbnail's ispe, which stays at its small size.
    const qsizetype coded = huge.indexOf("ispe");
    const qsizetype shown = huge.indexOf("ispe", coded + 4);
    ASSERT_GE(shown, 0);
    const auto declare = [&huge](qsizetype at, QSize size) {
        for (int i = 0; i < 4; ++i) {
            // Writes big-endian. From the type's offset, +8 is the width and +12 the height, after
            // the version/flags word.
            huge[at + 8 + i] = char(quint32(size.width()) >> (24 - 8 * i));
            huge[at + 12 + i] = char(quint32(size.height()) >> (24 - 8 * i));
        }
    };
    declare(coded, QSize(8000, 8000));
    declare(shown, QSize(8000, 6000));
    // 8000 x 6000 is 48 million pixels, which this test expects to be past the decode budget.
    const QSize declared(8000, 6000);
    ASSERT_EQ(readImageHeader(huge).width, declared.width());

    LoadOptions options;
    options.resampleTo = [](QSize s) { return fitInto(s, 300); };
    const LoadResult result = loadImageData(huge, ImageFormat::Heif, options);
    ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
    EXPECT_EQ(result.fullSize, declared);
    // The red thumbnail is scaled up to the cell for the declared size: fitted into 300 this is
    // 300 x 225.
    EXPECT_EQ(result.image.size(), fitInto(declared, 300));
    const QRgb centre = result.image.pixel(result.image.width() / 2, result.image.height() / 2);
    EXPECT_TRUE(closeColour(centre, kThumbnailColour, kTolerance)) << std::hex << centre;
    // After the load finishes, nothing remains reserved against the decode budget.
    EXPECT_EQ(reservedDecodeMemory(), 0);
}

TEST(HeifReader, TruncatedFileGivesABlankCellNotACrash)
{
    const QByteArray &whole = fixtures().heic;
    // The lengths cut inside the boxes (12, 200), halfway through, and one byte short of the end.
    for (const qsizetype length : {qsizetype(12), qsizetype(200), whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(length);
        LoadOptions options;
        options.resampleTo = [](QSize s) { return fitInto(s, 16); };
        const LoadResult result = loadImageData(whole.left(length), ImageFormat::Heif, options);
        EXPECT_TRUE(result.status == LoadStatus::Failed || result.status == LoadStatus::Partial);
        EXPECT_FALSE(result.error.isEmpty());
        // An image must be present exactly when the status is Partial, and a Failed result carries
        // no image.
        EXPECT_EQ(result.hasImage(), result.status == LoadStatus::Partial);
    }
}

// Tiles land where the grid puts them, each quadrant in its tile's colour.
TEST(HeifReader, DecodesAGridOfTiles)
{
    const LoadResult result = loadImageData(fixtures().grid, ImageFormat::Heif);
    ASSERT_EQ(result.status, LoadStatus::Ok) << result.error.toStdString();
    ASSERT_EQ(result.image.size(), kSize);
    const int w = kSize.width(), h = kSize.height();
    // The centre of each 32 x 24 quadrant, in the same row-by-row order as kTileColours.
    const QPoint centres[] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (int i = 0; i < 4; ++i) {
        const QRgb got = result.image.pixel(centres[i]);
        EXPECT_TRUE(closeColour(got, kTileColours[i], kTolerance)) << "tile " << i << ": " << std::hex << got;
    }
    // The header probe must report the grid's declared 64 x 48 canvas rather than a tile's size.
    const ImageHeader header = readImageHeader(fixtures().grid);
    EXPECT_EQ(QSize(header.width, header.height), kSize);
}

TEST(HeifReader, ReportsProgressFromZeroToHundred)
{
    std::vector<int> reports;
    LoadOptions options;
    // The callback records every percent reported, so the checks can test the first, the last and
    // the order.
    options.progress = [&reports](int percent) { reports.push_back(percent); };
    ASSERT_EQ(loadImageData(fixtures().heic, ImageFormat::Heif, options).status, LoadStatus::Ok);
    ASSERT_GT(reports.size(), 2u);
    EXPECT_EQ(reports.front(), 0);
    EXPECT_EQ(reports.back(), 100);
    // Sorted, not strictly increasing, so repeated percents are allowed.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

TEST(HeifReader, CancelStopsTheLoad)
{
    // The first options start already cancelled. The second come from CancelProbe with 50, and
    // both must end in the same cancelled failure.
    std::atomic<bool> before{true};
    LoadOptions beforehand;
    beforehand.cancel = &before;
    orlin::test::CancelProbe partway(50);
    for (const LoadOptions *options : {&beforehand, &partway.options}) {
        const LoadResult result = loadImageData(fixtures().heic, ImageFormat::Heif, *options);
        EXPECT_EQ(result.status, LoadStatus::Failed);
        EXPECT_EQ(result.error.toStdString(), kCancelledError);
    }
    // The test expects the probe's flag to be set at a report of 50 or more, with no reports after
    // that.
    EXPECT_GE(partway.setAt, 50);
    EXPECT_EQ(partway.reportsAfter, 0);
}

// A source whose reads of the coded data set the cancel flag first, or
// fail: libheif asserts that such reads succeed, so the reader answers them
// with zeros and gives up once libheif returns.
class InterruptedSource final : public ByteSource {
public:
    // Reads that end at or before `from` are served from memory. Any read reaching `from` either
    // sets the cancel flag and still returns the data, or returns 0 when no flag is given.
    InterruptedSource(const QByteArray &bytes, qint64 from, std::atomic<bool> *cancel)
        : memory_(bytes), from_(from), cancel_(cancel)
    {
    }
    qint64 size() const override { return memory_.size(); }
    qint64 readInto(qint64 offset, void *dst, qint64 length) override
    {
        if (offset + length <= from_)
            return memory_.readInto(offset, dst, length);
        if (!cancel_)
            return 0;
        cancel_->store(true);
        return memory_.readInto(offset, dst, length);
    }

private:
    MemoryByteSource memory_;
    qint64 from_;
    std::atomic<bool> *cancel_;
};

TEST(HeifReader, StopsCleanlyWhenReadsOfTheCodedDataStop)
{
    const QByteArray &bytes = fixtures().heic;
    // The offset of the first coded byte after the mdat header, so the box reads pass and the
    // first coded read is interrupted.
    const qint64 codedDataAt = bytes.indexOf("mdat") + 4;
    std::atomic<bool> cancel{false};
    LoadOptions cancellable;
    cancellable.cancel = &cancel;
    struct InterruptCase {
        const char *name;
        std::atomic<bool> *flagSetOnRead;
        std::string error;
    };
    const InterruptCase cases[] = {
        {"cancelled as the coded data is read", &cancel, kCancelledError},
        {"the source fails", nullptr, "cannot read the file"},
    };
    for (const InterruptCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is cleared because the first case leaves it set, and the same options serve
        // both cases.
        cancel = false;
        InterruptedSource source(bytes, codedDataAt, c.flagSetOnRead);
        orlin::test::RecordingSink sink;
        // The reader is called directly so the sink can show that no row was put before the
        // failure.
        const LoadResult result = detail::readHeif(source, cancellable, sink);
        EXPECT_EQ(result.status, LoadStatus::Failed);
        EXPECT_EQ(result.error.toStdString(), c.error);
        EXPECT_EQ(sink.rowsPut(), 0);
    }
}

// ---- Declared sizes beyond what is allowed ----------------------------------

// The fixture with every ispe box (the image's declared size) saying
// width x height.
QByteArray withDeclaredSize(const QByteArray &bytes, quint32 width, quint32 height)
{
    QByteArray patched = bytes;
    // Each match of the type is patched, so a fixture with several images gets the same declared
    // size on all of them.
    for (qsizetype at = patched.indexOf("ispe"); at >= 0; at = patched.indexOf("ispe", at + 4)) {
        for (int i = 0; i < 4; ++i) {
            // Writes big-endian: +8 from the type is the width and +12 the height.
            patched[at + 8 + i] = char(width >> (24 - 8 * i));
            patched[at + 12 + i] = char(height >> (24 - 8 * i));
        }
    }
    return patched;
}

uint32_t primaryItemId(const QByteArray &bytes)
{
    std::unique_ptr<heif_context, void (*)(heif_context *)> context(heif_context_alloc(), heif_context_free);
    heif_item_id id = 0;
    // libheif parses the fixture in place, with no copy, so bytes must outlive the context, as it
    // does here. On failure the test is marked and id stays 0.
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr)
            .code ||
        heif_context_get_primary_image_ID(context.get(), &id).code)
        ADD_FAILURE() << "cannot read the fixture";
    return id;
}

// What a decode allocates follows the coded data, whatever the boxes say:
// libheif 1.15 decodes a stream larger than its ispe at the stream's size.
// A coded picture may be larger than the one shown (x265 codes whole
// 64-pixel blocks and crops the rest), never smaller.
TEST(HeifReader, CodedSizeComesFromTheStreamNotTheBoxes)
{
    struct CodedCase {
        const char *name;
        QByteArray bytes;
    };
    // The cases cover HEVC, AV1, HEVC with alpha, and ispe boxes both smaller and larger than the
    // stream. The coded size must ignore the patched boxes.
    const CodedCase cases[] = {
        {"HEVC sequence parameter set", fixtures().heic},
        {"AV1 sequence header", fixtures().avif},
        {"HEVC with alpha", fixtures().translucent},
        {"ispe declaring less than the stream", withDeclaredSize(fixtures().heic, 4, 3)},
        {"ispe declaring more than the stream", withDeclaredSize(fixtures().heic, 640, 480)},
    };
    // The shown size is 64 x 48 = 3072 pixels. One 64 x 64 block is 4096 pixels, the most x265
    // codes for this picture.
    const qint64 shown = qint64(kSize.width()) * kSize.height();
    const qint64 inWholeBlocks = 64 * 64;
    for (const CodedCase &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryByteSource source(c.bytes);
        const std::optional<qint64> coded = detail::heifCodedPixels(source, primaryItemId(c.bytes));
        ASSERT_TRUE(coded.has_value());
        EXPECT_GE(*coded, shown);
        EXPECT_LE(*coded, inWholeBlocks);
    }
    // 64 bytes of 'x' hold no parsable box, so no coded size can be found.
    const QByteArray noBoxes(64, 'x');
    MemoryByteSource garbage(noBoxes);
    EXPECT_FALSE(detail::heifCodedPixels(garbage, 1).has_value());

    // The stream decides the budget charged (seen while the rows are put,
    // when the decoded picture is still held), the picture, and the full
    // size reported.
    qint64 charged = 0;
    LoadOptions options;
    // The progress callback samples the reservation as rows go out, keeping the largest value
    // seen.
    options.progress = [&charged](int) { charged = std::max(charged, reservedDecodeMemory()); };
    const LoadResult understated = loadImageData(withDeclaredSize(fixtures().heic, 4, 3), ImageFormat::Heif, options);
    ASSERT_EQ(understated.status, LoadStatus::Ok) << understated.error.toStdString();
    // The stream's 64 x 48 is charged at six or more bytes per shown pixel, although ispe claims
    // only 4 x 3.
    EXPECT_GE(charged, shown * 6);
    EXPECT_EQ(understated.image.size(), kSize);
    EXPECT_EQ(understated.fullSize, kSize);
}

TEST(HeifReader, BombHeaderIsRefusedBeforeAllocating)
{
    struct BombCase {
        const char *name;
        QByteArray bytes;
    };
    // The sides run from 40000 down to 12000 (1.6 billion, 900 million and 144 million pixels).
    // The grid cases keep the true 64 x 48 ispe and put the large canvas only in the descriptor.
    const BombCase cases[] = {
        {"ispe beyond libheif's side limit", withDeclaredSize(fixtures().heic, 40000, 40000)},
        {"ispe beyond the pixel limit", withDeclaredSize(fixtures().heic, 30000, 30000)},
        {"ispe beyond the decode budget", withDeclaredSize(fixtures().heic, 12000, 12000)},
        // libheif would allocate the canvas the descriptor declares.
        {"grid canvas beyond the pixel limit behind a small ispe",
         gridFile(fixtures().tiles, 2, kSize / 2, QSize(30000, 30000))},
        {"grid canvas beyond the decode budget behind a small ispe",
         gridFile(fixtures().tiles, 2, kSize / 2, QSize(12000, 12000))},
    };
    for (const BombCase &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryByteSource source(c.bytes);
        orlin::test::RecordingSink sink;
        // Each case must fail before the sink is started and leave nothing reserved, so the
        // refusal comes before any allocation for pixels.
        const LoadResult result = detail::readHeif(source, LoadOptions{}, sink);
        EXPECT_EQ(result.status, LoadStatus::Failed);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(sink.starts, 0);
        EXPECT_EQ(reservedDecodeMemory(), 0);
    }
}

}  // namespace
