// Samples written by the libraries the readers decode with, so that cutting
// and flipping them hits real compressed data: Huffman and progressive
// scans, deflate, LZW, tiles, JPEG 2000 code-blocks.

#include "SampleFiles.h"

#include "imageio/ImageWriter.h"
#include "support/TestImages.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>

namespace orlin::robustness {

namespace {

using Bytes = std::vector<unsigned char>;

const QImage &picture()
{
    // Built once on the first call and shared by every sample below.
    static const QImage image = samplePicture();
    return image;
}

// Interleaved 8-bit samples of the picture: RGB, or RGBA with alpha rising
// from left to right.
Bytes pictureBytes(bool alpha)
{
    Bytes out;
    for (int y = 0; y < kSampleHeight; ++y) {
        for (int x = 0; x < kSampleWidth; ++x) {
            const QRgb c = picture().pixel(x, y);
            out.insert(out.end(), {uchar(qRed(c)), uchar(qGreen(c)), uchar(qBlue(c))});
            if (alpha)
                out.push_back(uchar(x * 255 / (kSampleWidth - 1)));
        }
    }
    return out;
}

QByteArray progressiveJpeg()
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);  // a valid picture in memory cannot fail
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates buffer and sets size when compression finishes; the bytes are copied out
    // before buffer is freed.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kSampleWidth;
    cinfo.image_height = kSampleHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Defaults are set after the input colour space, because jpeg_set_defaults reads it.
    // Progression comes after the defaults, since it replaces their scan script.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const Bytes rgb = pictureBytes(false);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are fed one at a time from the interleaved RGB buffer; the const_cast is only
        // because JSAMPROW is not const.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(cinfo.next_scanline) * kSampleWidth * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray out(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return out;
}

void appendToByteArray(png_structp png, png_bytep data, png_size_t length)
{
    // The I/O pointer is the QByteArray that writePng installs, so every write is appended to it.
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

struct PngLayout {
    int colourType;
    bool interlaced;
    // rows holds every row back to back, rowBytes apart; palette is filled only for the palette
    // colour type.
    int rowBytes = 0;
    Bytes rows;
    std::vector<png_color> palette;
};

// libpng jumps back here on a write error; nothing with a destructor lives
// in this frame.
void writePng(const PngLayout &layout, QByteArray &out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        // On error, the partial output is dropped, so the caller sees an empty array.
        out.clear();
        png_destroy_write_struct(&png, &info);
        return;
    }
    png_set_write_fn(png, &out, appendToByteArray, nullptr);
    png_set_IHDR(png, info, kSampleWidth, kSampleHeight, 8, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), int(layout.palette.size()));
    png_write_info(png, info);
    // Adam7 needs seven passes and a plain image needs one, and each pass must be fed every row
    // again.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < kSampleHeight; ++y)
            png_write_row(png, layout.rows.data() + size_t(y) * size_t(layout.rowBytes));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

QByteArray png(int colourType, bool interlaced)
{
    PngLayout layout{colourType, interlaced, 0, {}, {}};
    // Palette images store one index byte per pixel, 0..15, against the 16-entry palette.
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        for (const QByteArray &row : sampleIndexRows(kSampleWidth, kSampleHeight))
            layout.rows.insert(layout.rows.end(), row.begin(), row.end());
        layout.rowBytes = kSampleWidth;
        for (QRgb c : samplePalette())
            layout.palette.push_back({png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
    } else {
        const bool alpha = colourType == PNG_COLOR_TYPE_RGB_ALPHA;
        layout.rows = pictureBytes(alpha);
        layout.rowBytes = kSampleWidth * (alpha ? 4 : 3);
    }
    QByteArray out;
    writePng(layout, out);
    return out;
}

int appendGifBytes(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    // Returning length reports every byte as written.
    return length;
}

QByteArray gif()
{
    QByteArray out;
    int error = 0;
    // The QByteArray becomes the library's user data, which appendGifBytes appends to.
    GifFileType *file = EGifOpen(&out, appendGifBytes, &error);
    if (!file)
        return {};
    std::vector<GifColorType> colours;
    for (QRgb c : samplePalette())
        colours.push_back({GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))});
    ColorMapObject *map = GifMakeMapObject(int(colours.size()), colours.data());
    // A colour resolution of 8 with background index 0, then one frame covering the screen, not
    // interlaced and with no local map.
    bool ok = EGifPutScreenDesc(file, kSampleWidth, kSampleHeight, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(file, 0, 0, kSampleWidth, kSampleHeight, false, nullptr) == GIF_OK;
    // The row is taken by value so its data is writable for EGifPutLine. Once ok is false, no
    // further lines are written.
    for (QByteArray row : sampleIndexRows(kSampleWidth, kSampleHeight))
        ok = ok && EGifPutLine(file, reinterpret_cast<GifPixelType *>(row.data()), kSampleWidth) == GIF_OK;
    GifFreeMapObject(map);
    // EGifCloseFile runs before ok is tested, so the file is closed even after a failure.
    ok = EGifCloseFile(file, &error) == GIF_OK && ok;
    return ok ? out : QByteArray();
}

enum class TiffLayout { Strips, Tiles, LzwStrips };

QByteArray tiff(TiffLayout layout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sample.tif"));
    // libtiff writes to a path, so the file goes into a temporary directory and is read back once
    // it is closed.
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kSampleWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kSampleHeight));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, layout == TiffLayout::LzwStrips ? COMPRESSION_LZW : COMPRESSION_NONE);
    const Bytes rgb = pictureBytes(false);
    const size_t rowBytes = kSampleWidth * 3;
    bool ok = true;
    if (layout == TiffLayout::Tiles) {
        constexpr int kTile = 16;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(kTile));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(kTile));
        Bytes tile(kTile * kTile * 3);
        // Tiles are 16 by 16 and are filled row by row from the picture's interleaved RGB;
        // TIFFWriteTile returns -1 on error.
        for (int ty = 0; ok && ty < kSampleHeight; ty += kTile) {
            for (int tx = 0; ok && tx < kSampleWidth; tx += kTile) {
                for (int y = 0; y < kTile; ++y)
                    std::memcpy(tile.data() + y * kTile * 3, rgb.data() + (ty + y) * rowBytes + tx * 3, kTile * 3);
                ok = TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0) >= 0;
            }
        }
    } else {
        // Eight rows per strip. TIFFWriteScanline returns 1 on success, and after a failure no
        // further rows are written.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(8));
        Bytes row(rowBytes);
        for (int y = 0; ok && y < kSampleHeight; ++y) {
            std::memcpy(row.data(), rgb.data() + y * rowBytes, rowBytes);
            ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
        }
    }
    ok = ok && TIFFWriteDirectory(tif) == 1;
    // Closing before readFile puts every byte on disk; the temporary directory goes away when the
    // function returns.
    TIFFClose(tif);
    return ok ? test::readFile(path) : QByteArray();
}

// Discards every message the codec reports.
void quietOpenJpeg(const char *, void *) {}

// Lossless, three resolution levels, in a JP2 box or as a bare codestream.
QByteArray jpeg2000(OPJ_CODEC_FORMAT codecFormat)
{
    opj_image_cmptparm_t params[3];
    std::memset(params, 0, sizeof(params));
    for (opj_image_cmptparm_t &p : params) {
        // Three full-size components with no subsampling and 8-bit precision.
        p.dx = p.dy = 1;
        p.w = kSampleWidth;
        p.h = kSampleHeight;
        p.prec = 8;
    }
    opj_image_t *image = opj_image_create(3, params, OPJ_CLRSPC_SRGB);
    if (!image)
        return {};
    // Sets the image's right and bottom edges to the sample size.
    image->x1 = kSampleWidth;
    image->y1 = kSampleHeight;
    for (int i = 0; i < kSampleWidth * kSampleHeight; ++i) {
        const QRgb c = picture().pixel(i % kSampleWidth, i / kSampleWidth);
        image->comps[0].data[i] = qRed(c);
        image->comps[1].data[i] = qGreen(c);
        image->comps[2].data[i] = qBlue(c);
    }
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    // One quality layer at rate 0 with distortion allocation gives lossless coding. tcp_mct
    // applies the colour transform across the three components.
    parameters.tcp_rates[0] = 0;
    parameters.cp_disto_alloc = 1;
    parameters.numresolution = 3;
    parameters.tcp_mct = 1;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sample.j2"));
    opj_codec_t *codec = opj_create_compress(codecFormat);
    opj_set_error_handler(codec, quietOpenJpeg, nullptr);
    opj_set_warning_handler(codec, quietOpenJpeg, nullptr);
    opj_set_info_handler(codec, quietOpenJpeg, nullptr);
    opj_stream_t *stream = opj_stream_create_default_file_stream(QFile::encodeName(path).constData(), OPJ_FALSE);
    // The steps short-circuit, so a failure skips the rest; stream, codec and image are destroyed
    // whether or not encoding succeeded.
    const bool ok = stream && opj_setup_encoder(codec, &parameters, image) && opj_start_compress(codec, image, stream) &&
                    opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? test::readFile(path) : QByteArray();
}

}  // namespace

std::vector<SampleFile> librarySamples()
{
    // Any writer that fails gives its sample empty bytes.
    return {
        {"jpeg-baseline", "jpg", imageio::encodeJpeg(picture(), 90)},
        {"jpeg-progressive", "jpeg", progressiveJpeg()},
        {"png-plain", "png", png(PNG_COLOR_TYPE_RGB, false)},
        {"png-interlaced", "png", png(PNG_COLOR_TYPE_RGB, true)},
        {"png-palette", "png", png(PNG_COLOR_TYPE_PALETTE, false)},
        {"png-alpha", "png", png(PNG_COLOR_TYPE_RGB_ALPHA, false)},
        {"gif", "gif", gif()},
        {"tiff-strips", "tif", tiff(TiffLayout::Strips)},
        {"tiff-tiles", "tiff", tiff(TiffLayout::Tiles)},
        {"tiff-lzw", "tif", tiff(TiffLayout::LzwStrips)},
        {"jp2", "jp2", jpeg2000(OPJ_CODEC_JP2)},
        {"j2k", "j2k", jpeg2000(OPJ_CODEC_J2K)},
    };
}

std::vector<SampleFile> sampleFiles()
{
    // Library samples come first, then the hand-built ones, moved into the same list.
    std::vector<SampleFile> all = librarySamples();
    for (SampleFile &s : handBuiltSamples())
        all.push_back(std::move(s));
    return all;
}

}  // namespace orlin::robustness
