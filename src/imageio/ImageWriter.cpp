#include "ImageWriter.h"

#include "PixelConversions.h"

#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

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

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("nothing to write (the image could not be encoded)");
        return false;
    }
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace orlin::imageio
