/*
 * Writes large synthetic RGB pictures as PNG or LZW TIFF without ever holding a whole picture:
 * PhotoRows refills one reused row buffer per call, and each writer asks for rows 0 to height-1 in
 * order. That order matters because one noise generator carries its state from row to row, so a
 * given size always yields the same pixels. writeBigPng opens the file itself and hands it to a
 * helper whose setjmp frame holds no objects with destructors. Both writers report any failure as
 * false.
 */
#include "BigImages.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <png.h>
#include <tiffio.h>

namespace orlin::robustness {

namespace {

// Row y of the picture as interleaved RGB: red and green follow x and y,
// blue their sum, each with a few levels of noise from a fixed generator.
class PhotoRows {
public:
    PhotoRows(int width, int height) : width_(width), height_(height), row_(size_t(width) * 3) {}

    const unsigned char *row(int y)
    {
        for (int x = 0; x < width_; ++x) {
            // For width 100, x = 50 gives red 127; blue's (x+y)*127/(w+h)+64 stays within 64..190.
            const int base[3] = {x * 255 / width_, y * 255 / height_, (x + y) * 127 / (width_ + height_) + 64};
            for (int c = 0; c < 3; ++c) {
                // A linear congruential step that wraps modulo 2^64; shifting by 59 and masking
                // gives 0..15, so the noise spans -8..7.
                state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
                const int noise = int((state_ >> 59) & 15) - 8;
                row_[size_t(x) * 3 + size_t(c)] = static_cast<unsigned char>(std::clamp(base[c] + noise, 0, 255));
            }
        }
        return row_.data();
    }

private:
    int width_;
    int height_;
    std::vector<unsigned char> row_;
    unsigned long long state_ = 0x5EED;
};

// libpng jumps back here on a write error; nothing with a destructor lives
// in this frame.
bool writePngRows(std::FILE *file, PhotoRows &rows, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A nonzero return means a later libpng call hit a write error and jumped back here, where
    // both structs are freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);  // one filter: trying all five costs seconds
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rows.row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writeBigPng(const QString &path, int width, int height)
{
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    PhotoRows rows(width, height);
    const bool written = writePngRows(file, rows, width, height);
    // fclose runs even after a failed write, and a failing close also counts as failure.
    return std::fclose(file) == 0 && written;
}

bool writeBigLzwTiff(const QString &path, int width, int height)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    PhotoRows rows(width, height);
    bool ok = true;
    for (int y = 0; ok && y < height; ++y)
        ok = TIFFWriteScanline(tif, const_cast<unsigned char *>(rows.row(y)), uint32_t(y), 0) == 1;
    // The directory is written only when every row went in, and TIFFClose runs either way.
    ok = ok && TIFFWriteDirectory(tif) == 1;
    TIFFClose(tif);
    return ok;
}

}  // namespace orlin::robustness
