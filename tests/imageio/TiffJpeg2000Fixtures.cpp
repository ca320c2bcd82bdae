/*
 * Writes the JPEG 2000 and TIFF fixtures. The byte-by-byte builders join big-endian (JPEG 2000) or
 * little-endian (TIFF) fields from the small helpers below into marker segments or directory
 * entries, and withSiz patches four SIZ fields of an existing codestream in place. encodeJpeg2000
 * hands OpenJPEG an in-memory stream whose write, skip and seek callbacks share one OutBuffer,
 * while encodeTiff lets libtiff write a file in the given directory and reads it back once it is
 * closed. tiffClaimingOneStrip lays out a directory and its tail so that the declared strip
 * offsets land on the bytes it appends.
 */
#include "TiffJpeg2000Fixtures.h"

#include "TestImages.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace orlin::test {

namespace {

// The char conversions keep only the low byte, so be16 writes bits 15..8 then 7..0 of whatever it
// gets: be32(0x01020304) gives 01 02 03 04 and le32 of the same value 04 03 02 01.
QByteArray be16(quint32 v) { return QByteArray(1, char(v >> 8)) + char(v & 0xff); }
QByteArray be32(quint32 v) { return be16(v >> 16) + be16(v & 0xffff); }
QByteArray le16(quint32 v) { return QByteArray(1, char(v & 0xff)) + char(v >> 8); }
QByteArray le32(quint32 v) { return le16(v & 0xffff) + le16(v >> 16); }

// The length field counts itself and the body but not the two code bytes: a 3-byte body becomes
// code, 00 05, body, seven bytes in all.
QByteArray marker(quint16 code, const QByteArray &body) { return be16(code) + be16(quint32(body.size() + 2)) + body; }

// Scod, progression, one layer, no colour transform; then the levels,
// 64 x 64 code-blocks, reversible 5/3, and precincts of 2^precinct on each
// side at every level when precinct is not negative.
QByteArray codingStyle(int levels, int precinct)
{
    QByteArray body = QByteArray(1, char(precinct >= 0 ? 1 : 0)) + char(0) + be16(1) + char(0);
    body += QByteArray(1, char(levels)) + char(4) + char(4) + char(0) + char(1);
    // One precinct byte per resolution, levels + 1 of them, with the same exponent in both
    // nibbles: levels 2 and precinct 5 give three bytes of 0x55.
    if (precinct >= 0)
        body += QByteArray(levels + 1, char(precinct << 4 | precinct));
    return body;
}


// The encoder's output; seekOut can move pos back into bytes already written, and a later write
// then overwrites them instead of appending.
struct OutBuffer {
    QByteArray bytes;
    qint64 pos = 0;
};

// Grows the array only when the write runs past its end, so a write after a backward seek leaves
// the size alone; every byte is reported as written.
OPJ_SIZE_T writeOut(void *data, OPJ_SIZE_T size, void *user)
{
    auto *out = static_cast<OutBuffer *>(user);
    if (out->pos + qint64(size) > out->bytes.size())
        out->bytes.resize(qsizetype(out->pos + qint64(size)));
    std::memcpy(out->bytes.data() + out->pos, data, size);
    out->pos += qint64(size);
    return size;
}

// Moves pos forward without touching any byte; the array only reaches that position when a later
// write resizes it.
OPJ_OFF_T skipOut(OPJ_OFF_T size, void *user)
{
    static_cast<OutBuffer *>(user)->pos += size;
    return size;
}

OPJ_BOOL seekOut(OPJ_OFF_T offset, void *user)
{
    static_cast<OutBuffer *>(user)->pos = offset;
    return OPJ_TRUE;
}

void quiet(const char *, void *) {}


// One 12-byte directory entry; value holds the datum itself when it fits in four bytes, otherwise
// the offset of the data in the file.
struct TiffEntry {
    quint16 tag, type;  // type 3 SHORT, 4 LONG
    quint32 count, value;
};

// A little-endian TIFF: header, one directory, then the tail.
QByteArray tiffOf(const std::vector<TiffEntry> &entries, const QByteArray &tail)
{
    // Little-endian byte-order mark and 42, then the offset 8 of the one directory, which begins
    // with its entry count.
    QByteArray bytes = QByteArray("II*\0", 4) + le32(8) + le16(quint32(entries.size()));
    for (const TiffEntry &e : entries)
        bytes += le16(e.tag) + le16(e.type) + le32(e.count) + le32(e.value);
    // A next-directory offset of 0 ends the chain, so the tail starts at 8 + 2 + 12 × entries + 4,
    // the offset tiffClaimingOneStrip computes.
    return bytes + le32(0) + tail;
}

}  // namespace

QByteArray bigEndian32(quint32 v) { return be32(v); }

QByteArray j2kDeclaring(const J2kDeclaration &d)
{
    // SIZ body: capabilities 0, image size, zero image offset, tile size, zero tile offset, then
    // the component count followed by three bytes per component.
    QByteArray siz = be16(0) + be32(d.width) + be32(d.height) + be32(0) + be32(0) + be32(d.tileWidth) +
                     be32(d.tileHeight) + be32(0) + be32(0) + be16(quint32(d.components));
    for (int c = 0; c < d.components; ++c)
        siz += QByteArray("\x07\x01\x01", 3);
    // Style byte, then one byte per subband: each level adds three subbands to the lowest one, so
    // levels 2 gives 7.
    const QByteArray qcd = QByteArray(1, char(0x40)) + QByteArray(3 * d.levels + 1, char(0x40));
    QByteArray tileHeader;
    if (d.tilePrecinct >= 0)
        tileHeader = marker(0xFF52, codingStyle(d.levels, d.tilePrecinct));
    // SOD followed by dataBytes zero bytes as the tile's whole bitstream.
    const QByteArray data = be16(0xFF93) + QByteArray(d.dataBytes, '\0');
    // The tile-part length runs from the SOT marker to the end of the data, the SOT segment itself
    // being 12 bytes: with no tile COD and 16 data bytes it is 12 + 0 + 18 = 30.
    const auto tilePartLength = quint32(12 + tileHeader.size() + data.size());
    // Tile 0, its length, then part index 0 of a single tile-part.
    const QByteArray sot = marker(0xFF90, be16(0) + be32(tilePartLength) + char(0) + char(1));
    return be16(0xFF4F) + marker(0xFF51, siz) + marker(0xFF52, codingStyle(d.levels, d.precinct)) +
           marker(0xFF5C, qcd) + sot + tileHeader + data + be16(0xFFD9);
}

// Needs SOC directly followed by SIZ somewhere in the file. From the SOC, SIZ's marker and length
// take bytes 2 to 5 and its capabilities 6 to 7, so the width starts at 8, the height at 12 and,
// past the image offsets, tile width at 24 and tile height at 28. Searching instead of assuming
// offset 0 lets the same call patch a codestream inside a JP2.
QByteArray withSiz(QByteArray file, quint32 width, quint32 height, quint32 tileWidth, quint32 tileHeight)
{
    const qsizetype siz = file.indexOf(QByteArray("\xFF\x4F\xFF\x51", 4));
    file.replace(siz + 8, 4, be32(width));
    file.replace(siz + 12, 4, be32(height));
    file.replace(siz + 24, 4, be32(tileWidth));
    file.replace(siz + 28, 4, be32(tileHeight));
    return file;
}

QByteArray encodeJpeg2000(const QImage &image, const J2kEncoding &encoding)
{
    const OPJ_UINT32 count = image.hasAlphaChannel() ? 4 : 3;
    std::vector<opj_image_cmptparm_t> params(count);
    for (opj_image_cmptparm_t &p : params) {
        std::memset(&p, 0, sizeof(p));
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(image.width());
        p.h = OPJ_UINT32(image.height());
        p.prec = 8;
    }
    opj_image_t *raw = opj_image_create(count, params.data(), OPJ_CLRSPC_SRGB);
    if (!raw)
        return {};
    raw->x1 = OPJ_UINT32(image.width());
    raw->y1 = OPJ_UINT32(image.height());
    if (count == 4)
        raw->comps[3].alpha = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Each component is a separate plane indexed row by row, so pixel (x, y) sits at y ×
            // width + x in every plane.
            const size_t i = size_t(y) * size_t(image.width()) + size_t(x);
            raw->comps[0].data[i] = qRed(p);
            raw->comps[1].data[i] = qGreen(p);
            raw->comps[2].data[i] = qBlue(p);
            if (count == 4)
                raw->comps[3].data[i] = qAlpha(p);
        }
    }
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    // One quality layer at rate 0, which sets no target ratio, with distortion allocation on.
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0;
    parameters.cp_disto_alloc = 1;
    parameters.numresolution = encoding.resolutions;
    parameters.tcp_mct = 1;
    if (encoding.tile > 0) {
        parameters.tile_size_on = OPJ_TRUE;
        parameters.cp_tdx = parameters.cp_tdy = encoding.tile;
    }
    OutBuffer out;
    opj_codec_t *codec = opj_create_compress(encoding.codec);
    opj_set_error_handler(codec, quiet, nullptr);
    opj_set_warning_handler(codec, quiet, nullptr);
    opj_set_info_handler(codec, quiet, nullptr);
    // OPJ_FALSE makes this an output stream; the callbacks set below all work on out.
    opj_stream_t *stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    opj_stream_set_user_data(stream, &out, nullptr);
    opj_stream_set_write_function(stream, writeOut);
    opj_stream_set_skip_function(stream, skipOut);
    opj_stream_set_seek_function(stream, seekOut);
    // Each stage runs only if the one before succeeded, and the stream, codec and image are freed
    // below whatever the outcome.
    const bool written = opj_setup_encoder(codec, &parameters, raw) && opj_start_compress(codec, raw, stream) &&
                         opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(raw);
    EXPECT_TRUE(written);
    return written ? out.bytes : QByteArray();
}

QByteArray encodeTiff(const QTemporaryDir &dir, const QImage &image, const TiffLayout &layout)
{
    // Every call writes the same name in dir, replacing a file from an earlier call; the bytes are
    // read back only after TIFFClose.
    const QString path = dir.filePath(QStringLiteral("encoded.tif"));
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return {};
    const auto w = uint32_t(image.width());
    const auto h = uint32_t(image.height());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    // Three samples only: an image's alpha is dropped, since rgbOf writes red, green and blue.
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, layout.orientation);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
    auto rgbOf = [&image](uint32_t x, uint32_t y, uint8_t *out) {
        const QRgb p = image.pixel(int(x), int(y));
        out[0] = uint8_t(qRed(p));
        out[1] = uint8_t(qGreen(p));
        out[2] = uint8_t(qBlue(p));
    };
    bool written = true;
    if (layout.tile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, layout.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, layout.tile);
        std::vector<uint8_t> tile(size_t(layout.tile) * layout.tile * 3);
        for (uint32_t ty = 0; written && ty < h; ty += layout.tile) {
            for (uint32_t tx = 0; written && tx < w; tx += layout.tile) {
                // Cleared for every tile so that edge tiles are zero past the image instead of
                // holding the previous tile's pixels: a 40-pixel-wide image with 16-pixel tiles
                // fills columns 32 to 39 of the last tile column and leaves 40 to 47 zero.
                std::fill(tile.begin(), tile.end(), 0);
                for (uint32_t y = ty; y < std::min(ty + layout.tile, h); ++y) {
                    for (uint32_t x = tx; x < std::min(tx + layout.tile, w); ++x)
                        rgbOf(x, y, tile.data() + ((y - ty) * layout.tile + (x - tx)) * 3);
                }
                // TIFFWriteTile returns -1 on failure; written then stops both loops.
                written = TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0) >= 0;
            }
        }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                     layout.rowsPerStrip ? layout.rowsPerStrip : TIFFDefaultStripSize(tif, 0));
        std::vector<uint8_t> row(size_t(w) * 3);
        for (uint32_t y = 0; written && y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x)
                rgbOf(x, y, row.data() + x * 3);
            // TIFFWriteScanline returns 1 on success; rows go in order from 0.
            written = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
        }
    }
    TIFFClose(tif);
    EXPECT_TRUE(written);
    return written ? readFile(path) : QByteArray();
}

QByteArray tiffClaimingOneStrip(quint32 width, quint32 height, quint16 samples, quint16 bits, quint16 compression)
{
    // Three samples add a PlanarConfiguration entry, so ten entries against nine.
    const quint32 entries = samples == 3 ? 10 : 9;
    // Where the tail begins: 8 + 2 + 12 × 10 + 4 = 134 for three samples, 122 otherwise.
    const quint32 tail = 8 + 2 + 12 * entries + 4;
    const quint32 bitsAt = tail;
    // Three SHORT bits-per-sample values need 6 bytes, more than an entry holds, so they go first
    // in the tail at bitsAt and the strip starts 6 bytes later, at 140; with one sample the value
    // sits in the entry and the strip starts at 122.
    const quint32 dataAt = tail + (samples == 3 ? 6 : 0);
    // Width, height, bits per sample, compression, photometric (2 RGB, 1 grey), strip offset,
    // samples per pixel, rows per strip equal to the height so one strip covers the image, and a
    // strip byte count of 20 whatever the declared size.
    std::vector<TiffEntry> directory = {
        {256, 4, 1, width},
        {257, 4, 1, height},
        {258, 3, samples, samples == 3 ? bitsAt : bits},
        {259, 3, 1, compression},
        {262, 3, 1, samples == 3 ? 2u : 1u},
        {273, 4, 1, dataAt},
        {277, 3, 1, samples},
        {278, 4, 1, height},
        {279, 4, 1, 20},
    };
    if (samples == 3)
        directory.push_back({284, 3, 1, 1});
    QByteArray tailBytes;
    if (samples == 3)
        tailBytes += le16(bits) + le16(bits) + le16(bits);
    // Always 20 bytes of 0x80, matching the declared byte count, however many the width, height
    // and samples call for.
    tailBytes += QByteArray(20, '\x80');
    return tiffOf(directory, tailBytes);
}


}  // namespace orlin::test
