#pragma once

// PNG fixtures encoded in memory by libpng, and a reference decode of
// interlaced files the way the reader once did it: the whole image in one
// buffer, every pass written into it. The reader now keeps only the rows
// the last pass does not bring whole; the reference tells whether a cut
// file still decodes to what it did.

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include <png.h>

namespace orlin::test::png {

inline void appendToBytes(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// No object with a destructor lives in this frame: libpng may jump out of it.
inline bool writePngBytes(QByteArray *out, int width, int height, bool alpha, bool interlaced, int level,
                          const std::vector<uint8_t> *rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendToBytes, nullptr);
    if (level >= 0)
        png_set_compression_level(png, level);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    const size_t rowBytes = size_t(width) * (alpha ? 4 : 3);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y)
            png_write_row(png, rows->data() + size_t(y) * rowBytes);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// An 8-bit RGB (or RGBA, for an image with alpha) PNG of image. level 0
// stores the rows uncompressed, so a cut at a share of the file is a cut at
// about that share of the rows.
inline QByteArray encodePng(const QImage &image, bool interlaced, int level = -1)
{
    const bool alpha = image.hasAlphaChannel();
    std::vector<uint8_t> rows;
    rows.reserve(size_t(image.width()) * image.height() * 4);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            rows.insert(rows.end(), {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))});
            if (alpha)
                rows.push_back(uint8_t(qAlpha(c)));
        }
    }
    QByteArray out;
    EXPECT_TRUE(writePngBytes(&out, image.width(), image.height(), alpha, interlaced, level, &rows));
    return out;
}

// ---- The whole-buffer reference decode -------------------------------------

struct MemoryReader {
    const char *data;
    size_t size;
    size_t position;
};

inline void readFromMemory(png_structp png, png_bytep out, size_t length)
{
    auto *reader = static_cast<MemoryReader *>(png_get_io_ptr(png));
    if (length > reader->size - reader->position)
        png_error(png, "file ends early");
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

[[noreturn]] inline void jumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
inline void ignoreWarning(png_structp, png_const_charp) {}

// Every row of every pass into rgba, a width x height buffer of RGBA bytes,
// counting the rows read. No object with a destructor lives in this frame.
inline bool readEveryPass(png_structp png, png_infop info, uint8_t *rgba, int width, int height, qint64 *rowsRead)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    if (png_get_image_width(png, info) != png_uint_32(width) || png_get_image_height(png, info) != png_uint_32(height))
        return false;
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            png_read_row(png, rgba + size_t(y) * size_t(width) * 4, nullptr);
            ++*rowsRead;
        }
    }
    return true;
}

struct WholeBufferDecode {
    std::vector<QRgb> pixels;  // row by row; background where no pass reached
    qint64 rowsRead = 0;       // png_read_row calls that returned
    bool complete = false;
};

// An 8-bit RGB or RGBA PNG of size, decoded into one whole-image buffer of
// background, each pass writing only its own pixels: what the reader gave
// for an interlaced file before it stopped buffering the odd rows.
inline WholeBufferDecode decodeWholeBuffer(const QByteArray &bytes, QSize size, QRgb background)
{
    WholeBufferDecode result;
    std::vector<uint8_t> rgba;
    for (qint64 i = 0; i < qint64(size.width()) * size.height(); ++i)
        rgba.insert(rgba.end(), {uint8_t(qRed(background)), uint8_t(qGreen(background)),
                                 uint8_t(qBlue(background)), uint8_t(qAlpha(background))});
    MemoryReader reader{bytes.constData(), size_t(bytes.size()), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info) {
        png_set_read_fn(png, &reader, readFromMemory);
        png_set_benign_errors(png, 1);
        result.complete = readEveryPass(png, info, rgba.data(), size.width(), size.height(), &result.rowsRead);
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        result.pixels.push_back(qRgba(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]));
    return result;
}

}  // namespace orlin::test::png
