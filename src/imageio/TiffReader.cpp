#include "MemoryBudget.h"
#include "PixelConversions.h"
#include "ReaderSupport.h"
#include "Readers.h"
#include "TiffClient.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace orlin::imageio::detail {

namespace {

// Buffers up to this size (libtiff's buffer for one strip or tile, the
// band of rows decoded at once) are taken freely; a larger one comes out of
// the decode budget, or the rows are decoded in smaller pieces.
constexpr qint64 kFreeBufferBytes = qint64(64) << 20;
// The rows decoded at once when a whole strip's rows are too many to hold.
constexpr qint64 kPieceBytes = qint64(16) << 20;

struct RgbaImageEnd {
    void operator()(TIFFRGBAImage *img) const { TIFFRGBAImageEnd(img); }
};

// libtiff's raster is ABGR (red in the low byte); rows go out as ARGB.
constexpr QRgb fromAbgr(uint32_t abgr)
{
    return qRgba(int(TIFFGetR(abgr)), int(TIFFGetG(abgr)), int(TIFFGetB(abgr)), int(TIFFGetA(abgr)));
}

constexpr uint32_t toAbgr(QRgb rgb)
{
    return uint32_t(qRed(rgb)) | uint32_t(qGreen(rgb)) << 8 | uint32_t(qBlue(rgb)) << 16 | uint32_t(qAlpha(rgb)) << 24;
}

// Whether libtiff hands the alpha image out premultiplied. It stores
// associated alpha as it is in the file, and premultiplies unassociated
// alpha itself on its RGB paths (not on the grey ones).
bool rasterIsPremultiplied(const TIFFRGBAImage &img)
{
    if (img.alpha == EXTRASAMPLE_ASSOCALPHA)
        return true;
    return img.alpha == EXTRASAMPLE_UNASSALPHA && img.photometric == PHOTOMETRIC_RGB;
}

// The number of rows one strip or one row of tiles holds: decoding whole
// units per call keeps libtiff from decoding a unit twice.
uint32_t rowsPerUnit(TIFF *tif, uint32_t height)
{
    uint32_t rows = 0;
    if (TIFFIsTiled(tif))
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &rows);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    return std::clamp<uint32_t>(rows, 1, std::max<uint32_t>(height, 1));
}

// The largest buffer libtiff's RGBA reading takes for one strip or tile:
// separate planes are read into one buffer of up to four planes.
qint64 libtiffUnitBytes(TIFF *tif)
{
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    const uint64_t unit = TIFFIsTiled(tif) ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    const uint64_t planes = planar == PLANARCONFIG_SEPARATE ? 4 : 1;
    return qint64(std::min<uint64_t>(unit, uint64_t(INT64_MAX) / 8) * planes);
}

// The most bytes one byte of a strip can decode to under its compression;
// 0 when the coder has no such bound (the fax and JPEG coders).
qint64 largestExpansion(TIFF *tif)
{
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;  // two bytes repeat one up to 128 times
    case COMPRESSION_LZW: return 4096;     // a code of 9 bits or more gives a string of at most 4096
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1040;  // deflate's own limit is 1032
    default: return 0;
    }
}

// Whether every strip or tile declares at least as many bytes as its
// coder needs to fill it. A large unit declaring a handful of bytes cannot
// be whole; libtiff would allocate for it all the same.
bool unitsCanFillThemselves(TIFF *tif, uint32_t height)
{
    const qint64 expansion = largestExpansion(tif);
    if (expansion == 0)
        return true;
    const uint32_t units = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const uint32_t rowsPerStrip = rowsPerUnit(tif, height);
    const uint32_t stripsPerPlane = (height + rowsPerStrip - 1) / rowsPerStrip;
    for (uint32_t unit = 0; unit < units; ++unit) {
        uint64_t decoded = 0;
        if (TIFFIsTiled(tif)) {
            decoded = TIFFTileSize64(tif);
        } else {
            const uint32_t first = (unit % std::max<uint32_t>(stripsPerPlane, 1)) * rowsPerStrip;
            decoded = TIFFVStripSize64(tif, std::min(rowsPerStrip, height - std::min(first, height)));
        }
        const uint64_t declared = TIFFGetStrileByteCount(tif, unit);
        if (declared < std::min<uint64_t>(decoded, uint64_t(INT64_MAX)) / uint64_t(expansion))
            return false;
    }
    return true;
}

// Whether the file has uncompressed tiles of a size libtiff's own raw
// buffer would not match (see readTiff). Such tiles are small: the buffer
// given in their place costs next to nothing.
bool uncompressedTilesNeedExactBuffer(TIFF *tif)
{
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFIsTiled(tif) || compression != COMPRESSION_NONE)
        return false;
    const uint64_t tile = TIFFTileSize64(tif);
    return tile > 0 && tile % 1024 != 0 && tile <= uint64_t(kFreeBufferBytes);
}

// How the rows are read: pieceRows at a time, with what those buffers
// hold reserved from the budget when they are large. libtiffBytes is not
// 0 when libtiff's own buffer is larger than it may take freely.
struct DecodePlan {
    uint32_t pieceRows = 1;
    qint64 libtiffBytes = 0;
    MemoryReservation reservation;
    bool refused = false;
};

DecodePlan planDecode(TIFF *tif, uint32_t width, uint32_t height, const LoadOptions &options)
{
    DecodePlan plan;
    const qint64 libtiff = libtiffUnitBytes(tif);
    const qint64 rowBytes = qint64(width) * qint64(sizeof(uint32_t));
    plan.pieceRows = rowsPerUnit(tif, height);
    plan.libtiffBytes = libtiff > kFreeBufferBytes ? libtiff : 0;
    qint64 band = rowBytes * plan.pieceRows > kFreeBufferBytes ? rowBytes * plan.pieceRows : 0;
    if (plan.libtiffBytes + band > kDecodeMemoryBudget) {
        // A band too tall to hold (one strip of thousands of rows) is read
        // a part at a time: libtiff decodes a strip only as far as asked.
        band = 0;
        const qint64 rows = std::max<qint64>(kPieceBytes / rowBytes, 1);
        plan.pieceRows = uint32_t(rows >= 16 ? rows / 16 * 16 : rows);  // whole chroma blocks
    }
    if (plan.libtiffBytes + band > 0) {
        plan.reservation = reserveDecodeMemory(plan.libtiffBytes + band, options.cancel);
        plan.refused = !plan.reservation.granted();
    }
    return plan;
}

QString errorOf(const TiffClient &client, const char *fallback)
{
    return client.firstError.isEmpty() ? QString::fromLatin1(fallback) : client.firstError;
}

}  // namespace

LoadResult readTiff(ByteSource &source, const LoadOptions &options, RowSink &sink)
{
    TiffClient client(source);
    TiffPtr tif = openTiff(client, tmsize_t(kFreeBufferBytes));
    if (!tif)
        return failed(errorOf(client, "not a TIFF file"));

    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    const QSize fullSize(int(std::min<uint32_t>(width, INT_MAX)), int(std::min<uint32_t>(height, INT_MAX)));
    if (width == 0 || height == 0 || width > uint32_t(kMaxImageSide) || height > uint32_t(kMaxImageSide) ||
        qint64(width) * height > kMaxImagePixels)
        return failed(QStringLiteral("image too large or empty"), fullSize);

    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif.get(), message))
        return failed(QString::fromLocal8Bit(message), fullSize);

    // Only units that cost much are worth the check.
    const qint64 bandBytes = qint64(width) * qint64(sizeof(uint32_t)) * rowsPerUnit(tif.get(), height);
    if ((libtiffUnitBytes(tif.get()) > kFreeBufferBytes || bandBytes > kFreeBufferBytes) &&
        !unitsCanFillThemselves(tif.get(), height))
        return failed(QStringLiteral("TIFF data is too short for its size"), fullSize);
    DecodePlan plan = planDecode(tif.get(), width, height, options);
    if (plan.refused)
        return options.cancelled() ? cancelledLoad(fullSize) : failed(QStringLiteral("image too large"), fullSize);
    if (plan.libtiffBytes > 0) {
        // The budget holds libtiff's strip buffer: open again allowing it.
        tif.reset();
        client.firstError.clear();
        tif = openTiff(client, tmsize_t(plan.libtiffBytes));
        if (!tif)
            return failed(errorOf(client, "not a TIFF file"), fullSize);
    }

    // libtiff reading an uncompressed tile from a file it has not mapped
    // checks its own raw buffer, which it rounds up to a multiple of 1024
    // bytes, against the tile's size, and so refuses every tile whose size
    // is not such a multiple (16 x 16 RGB, say). A buffer of exactly the
    // tile's size, given to it, passes that check.
    std::vector<unsigned char> rawTile;
    if (uncompressedTilesNeedExactBuffer(tif.get())) {
        rawTile.resize(size_t(TIFFTileSize64(tif.get())));
        TIFFReadBufferSetup(tif.get(), rawTile.data(), tmsize_t(rawTile.size()));
    }

    TIFFRGBAImage img = {};
    if (!TIFFRGBAImageBegin(&img, tif.get(), 1, message))
        return failed(QString::fromLocal8Bit(message), fullSize);
    std::unique_ptr<TIFFRGBAImage, RgbaImageEnd> imgEnd(&img);

    // Rows come as stored, top row first: asking for the file's own
    // orientation means libtiff flips nothing.
    img.req_orientation = img.orientation;

    const bool hasAlpha = img.alpha != 0;
    const bool premultiplied = rasterIsPremultiplied(img);
    if (!sink.start(QSize(int(width), int(height)), fullSize, hasAlpha))
        return failed(QStringLiteral("image too large"), fullSize);

    std::vector<uint32_t> raster(size_t(width) * plan.pieceRows);
    const uint32_t backgroundAbgr = toAbgr(options.background);
    ProgressReporter progress(options.progress);
    progress.report(0, 1);

    for (uint32_t row = 0; row < height; row += plan.pieceRows) {
        if (options.cancelled())
            return cancelledLoad(fullSize);
        const uint32_t rows = std::min(plan.pieceRows, height - row);
        std::fill_n(raster.begin(), size_t(width) * rows, backgroundAbgr);

        img.row_offset = int(row);
        img.col_offset = 0;
        const bool pieceOk = TIFFRGBAImageGet(&img, raster.data(), width, rows) != 0;
        if (!pieceOk && row == 0)
            return failed(errorOf(client, "cannot decode TIFF"), fullSize);

        // Turned from ABGR to ARGB in place, a row at a time. A piece that
        // failed still gives what libtiff put into it before it stopped
        // (the tiles of a band before the broken one); the rest stays
        // background.
        for (uint32_t i = 0; i < rows; ++i) {
            uint32_t *line = raster.data() + size_t(i) * width;
            auto *pixels = reinterpret_cast<QRgb *>(line);
            for (uint32_t x = 0; x < width; ++x) {
                const QRgb p = fromAbgr(line[x]);
                pixels[x] = premultiplied ? unpremultiply(p) : p;
            }
            sink.putRow(int(row + i), pixels);
        }
        if (!pieceOk)
            return rowsResult(LoadStatus::Partial, fullSize, errorOf(client, "cannot decode TIFF"));
        progress.report(row + rows, height);
    }
    progress.finish();
    return rowsResult(LoadStatus::Ok, fullSize);
}

}  // namespace orlin::imageio::detail
