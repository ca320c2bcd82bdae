// JPEG reader on libjpeg-turbo. Shrinks while decoding with the DCT scaling
// (1/8 to 8/8) when the caller says how small the result may be: decoding a
// 12-megapixel photo at 1/8 costs a fraction of a full decode.

#include "ReaderSupport.h"
#include "Readers.h"

#include <QtEndian>

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace orlin::imageio::detail {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool prematureEnd = false;
    char message[JMSG_LENGTH_MAX] = {};
};

void errorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are not printed. A premature end of data is remembered so the
// result is reported as partial; libjpeg goes on and pads the image.
void emitMessage(j_common_ptr cinfo, int level)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    if (level < 0) {
        if (cinfo->err->msg_code == JWRN_JPEG_EOF)
            err->prematureEnd = true;
        cinfo->err->num_warnings++;
    }
}

void outputMessage(j_common_ptr) {}

struct ProgressBridge {
    jpeg_progress_mgr pub;
    ProgressReporter *reporter;
};

// libjpeg counts passes (several for progressive files) and units within
// each; spread them evenly over 0..100.
void progressMonitor(j_common_ptr cinfo)
{
    auto *bridge = reinterpret_cast<ProgressBridge *>(cinfo->progress);
    const jpeg_progress_mgr &p = bridge->pub;
    if (p.pass_limit <= 0 || p.total_passes <= 0)
        return;
    const qint64 scale = 1000;
    const qint64 done = qint64(p.completed_passes) * scale + qint64(p.pass_counter) * scale / p.pass_limit;
    bridge->reporter->report(done, qint64(p.total_passes) * scale);
}

// The smallest eighth n/8 at which libjpeg's output (rounded up) still
// covers the least size on both sides.
unsigned int scaleNumeratorFor(QSize full, QSize least)
{
    for (unsigned int n = 1; n < 8; ++n) {
        const qint64 w = (qint64(full.width()) * n + 7) / 8;
        const qint64 h = (qint64(full.height()) * n + 7) / 8;
        if (w >= least.width() && h >= least.height())
            return n;
    }
    return 8;
}

inline QRgb cmykToRgb(int c, int m, int y, int k, bool inverted)
{
    // Adobe writes CMYK inverted (255 = no ink); others write it plain.
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    return qRgb(c * k / 255, m * k / 255, y * k / 255);
}

}  // namespace

LoadResult readJpeg(const QString &path, const LoadOptions &options)
{
    FilePtr file = openFile(path, "rb");
    if (!file)
        return failed(QStringLiteral("cannot open file"));

    jpeg_decompress_struct cinfo{};
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = emitMessage;
    err.pub.output_message = outputMessage;

    ProgressReporter reporter(options.progress);
    ProgressBridge bridge{};
    bridge.pub.progress_monitor = progressMonitor;
    bridge.reporter = &reporter;

    // Everything setjmp may return to lives outside this block's locals that
    // change after it, or is volatile.
    QImage image;
    QSize fullSize;
    JDIMENSION volatile rowsDone = 0;
    JSAMPLE *volatile cmykRow = nullptr;

    if (setjmp(err.jump)) {
        const QString message = QString::fromLocal8Bit(err.message);
        delete[] cmykRow;
        jpeg_destroy_decompress(&cinfo);
        if (rowsDone > 0)
            return partial(std::move(image), fullSize, message);
        return failed(message, fullSize);
    }

    jpeg_create_decompress(&cinfo);
    cinfo.progress = &bridge.pub;
    jpeg_stdio_src(&cinfo, file.get());
    jpeg_read_header(&cinfo, TRUE);
    fullSize = QSize(int(cinfo.image_width), int(cinfo.image_height));
    if (qint64(cinfo.image_width) * cinfo.image_height > kMaxImagePixels) {
        jpeg_destroy_decompress(&cinfo);
        return failed(QStringLiteral("image too large"), fullSize);
    }

    if (options.leastSize) {
        // Keep at least the target size so the final resample decides the result.
        cinfo.scale_num = scaleNumeratorFor(fullSize, options.leastSize(fullSize));
        cinfo.scale_denom = 8;
    }

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (cmyk) {
        cinfo.out_color_space = JCS_CMYK;
    } else {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        cinfo.out_color_space = JCS_EXT_BGRA;  // memory order of QImage::Format_RGB32
#else
        cinfo.out_color_space = JCS_EXT_ARGB;
#endif
    }

    jpeg_start_decompress(&cinfo);
    image = allocateImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32, options.background);
    if (image.isNull()) {
        jpeg_destroy_decompress(&cinfo);
        return failed(QStringLiteral("image too large"), fullSize);
    }

    if (cmyk)
        cmykRow = new JSAMPLE[size_t(cinfo.output_width) * 4];
    const bool inverted = cinfo.saw_Adobe_marker;
    JDIMENSION goodRows = cinfo.output_height;
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION y = cinfo.output_scanline;
        if (cmyk) {
            JSAMPROW row = cmykRow;
            jpeg_read_scanlines(&cinfo, &row, 1);
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
                const JSAMPLE *p = cmykRow + x * 4;
                out[x] = cmykToRgb(p[0], p[1], p[2], p[3], inverted);
            }
        } else {
            JSAMPROW row = image.scanLine(int(y));
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        if (err.prematureEnd && goodRows == cinfo.output_height)
            goodRows = y;
        rowsDone = cinfo.output_scanline;
    }
    jpeg_finish_decompress(&cinfo);
    delete[] cmykRow;
    cmykRow = nullptr;
    jpeg_destroy_decompress(&cinfo);

    if (err.prematureEnd) {
        // Rows past the end of the data are libjpeg's padding, not the picture.
        for (int y = int(goodRows); y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            std::fill(line, line + image.width(), options.background);
        }
        return partial(std::move(image), fullSize, QStringLiteral("premature end of JPEG data"));
    }
    reporter.finish();
    return ok(std::move(image), fullSize);
}

}  // namespace orlin::imageio::detail
