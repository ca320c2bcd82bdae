#include "ImageWriter.h"

#include "PixelConversions.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

namespace orlin::imageio {

namespace {

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrorManager *>(cinfo->err)->jump, 1); }

void jpegOutputMessage(j_common_ptr) {}

QImage asRgb32(const QImage &image)
{
    if (image.format() == QImage::Format_RGB32)
        return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QByteArray encodeJpeg(const QImage &input, int quality)
{
    if (input.isNull())
        return {};
    const QImage image = asRgb32(input);

    jpeg_compress_struct cinfo{};
    JpegErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.output_message = jpegOutputMessage;

    unsigned char *volatile buffer = nullptr;
    unsigned long volatile size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, const_cast<unsigned char **>(&buffer), const_cast<unsigned long *>(&size));
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = 4;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    cinfo.in_color_space = JCS_EXT_BGRX;  // memory order of QImage::Format_RGB32
#else
    cinfo.in_color_space = JCS_EXT_XRGB;
#endif
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);

    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

QByteArray encodeBmp(const QImage &input)
{
    if (input.isNull())
        return {};
    const QImage image = asRgb32(input);
    const qint64 w = image.width();
    const qint64 h = image.height();
    const qint64 stride = (w * 3 + 3) & ~qint64(3);
    const qint64 pixelBytes = stride * h;
    const qint64 fileSize = 14 + 40 + pixelBytes;
    if (fileSize > 0x7fffffff)
        return {};

    QByteArray bytes(qsizetype(fileSize), '\0');
    auto *p = reinterpret_cast<uchar *>(bytes.data());
    // BITMAPFILEHEADER
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(quint32(fileSize), p + 2);
    qToLittleEndian<quint32>(14 + 40, p + 10);
    // BITMAPINFOHEADER: bottom-up, one plane, 24 bits, BI_RGB, 96 dpi.
    uchar *info = p + 14;
    qToLittleEndian<quint32>(40, info);
    qToLittleEndian<qint32>(qint32(w), info + 4);
    qToLittleEndian<qint32>(qint32(h), info + 8);
    qToLittleEndian<quint16>(1, info + 12);
    qToLittleEndian<quint16>(24, info + 14);
    qToLittleEndian<quint32>(0, info + 16);
    qToLittleEndian<quint32>(quint32(pixelBytes), info + 20);
    qToLittleEndian<qint32>(3780, info + 24);
    qToLittleEndian<qint32>(3780, info + 28);

    uchar *pixels = p + 54;
    for (qint64 y = 0; y < h; ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(image.constScanLine(int(h - 1 - y)));
        uchar *dst = pixels + y * stride;
        for (qint64 x = 0; x < w; ++x, dst += 3)
            detail::toBgr(src[x], dst);
    }
    return bytes;
}

namespace {

// libpng reports errors by longjmp; the bytes live outside the jump's reach.
void pngAppend(png_structp png, png_bytep data, size_t length)
{
    auto *bytes = static_cast<QByteArray *>(png_get_io_ptr(png));
    bytes->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void pngFlush(png_structp) {}

void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void pngWarning(png_structp, png_const_charp) {}

}  // namespace

QByteArray encodePng(const QImage &input)
{
    if (input.isNull())
        return {};
    const QImage image = asRgb32(input);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    QByteArray bytes;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, pngAppend, pngFlush);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows go in as QImage holds them: the unused fourth byte of each pixel
    // is dropped by libpng, and on little-endian machines the order is B, G, R.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(image.constScanLine(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

bool writeAll(QIODevice &device, const QByteArray &bytes, QString *error)
{
    // A full disk first takes part of a write and says nothing; only the
    // next write fails, and that failure carries the system's reason.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = device.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            if (error) {
                const auto *file = qobject_cast<const QFileDevice *>(&device);
                *error = file && file->error() == QFileDevice::NoError
                             ? QStringLiteral("only %1 of %2 bytes could be written").arg(written).arg(bytes.size())
                             : device.errorString();
            }
            return false;
        }
        written += n;
    }
    return true;
}

bool openForReplacing(QSaveFile &file, QString *error)
{
    // A device or a FIFO in the file's place (or at the end of a link) is
    // not replaced: the new file would be renamed over it, a device node
    // included when running as root.
    const QFileInfo existing(file.fileName());
    if (existing.exists() && !existing.isFile() && !existing.isDir()) {
        if (error)
            *error = QStringLiteral("not a regular file");
        return false;
    }
    // Unbuffered, so that every failing write is seen here with its reason:
    // a buffered tail written at commit() could fail without commit()
    // noticing, leaving a cut file in place of the page.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("nothing to write (the image could not be encoded)");
        return false;
    }
    QSaveFile file(path);
    if (!openForReplacing(file, error))
        return false;
    if (!writeAll(file, bytes, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.error() != QFileDevice::NoError ? file.errorString()
                                                          : QStringLiteral("the new file could not take its place");
        return false;
    }
    return true;
}

}  // namespace orlin::imageio
