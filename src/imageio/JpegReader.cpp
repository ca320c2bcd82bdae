// JPEG reader on libjpeg-turbo. Shrinks while decoding with the DCT scaling
// (1/8 to 8/8) when the caller says how small the result may be: decoding a
// 12-megapixel photo at 1/8 costs a fraction of a full decode.

#include "ReaderSupport.h"
#include "Readers.h"

#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace orlin::imageio::detail {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool prematureEnd = false;  // the file ended before the picture did
    bool dataRanOut = false;    // the file ended, or a marker cut the data short
    bool cancelled = false;
    char message[JMSG_LENGTH_MAX] = {};
};

void errorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are not printed. Data that runs out (the file ends, or a marker
// turns up inside the entropy-coded data) is remembered: libjpeg goes on
// and pads the image, and the padding is not the picture. Only the end of
// the file makes an otherwise finished decode partial.
void emitMessage(j_common_ptr cinfo, int level)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    if (level < 0) {
        if (cinfo->err->msg_code == JWRN_JPEG_EOF)
            err->prematureEnd = true;
        if (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER)
            err->dataRanOut = true;
        cinfo->err->num_warnings++;
    }
}

void outputMessage(j_common_ptr) {}

struct ProgressBridge {
    jpeg_progress_mgr pub;
    ProgressReporter *reporter;
    const LoadOptions *options;
};

// libjpeg calls this before every scanline it hands out and between the
// units of the passes it makes first (progressive and multi-scan files), so
// it is also where a cancelled decode leaves, through the same jump as an
// error. libjpeg counts passes and units within each; progress spreads them
// evenly over 0..100.
void progressMonitor(j_common_ptr cinfo)
{
    auto *bridge = reinterpret_cast<ProgressBridge *>(cinfo->progress);
    if (bridge->options->cancelled()) {
        auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
        err->cancelled = true;
        std::longjmp(err->jump, 1);
    }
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

// Everything the decode leaves behind, and everything the error path reads
// once libjpeg has jumped back. It lives in the caller's frame: locals of
// the frame that calls setjmp, changed after it, are indeterminate after
// the jump (an optimised build keeps them in registers the jump restores).
struct JpegState {
    jpeg_decompress_struct cinfo{};
    ErrorManager err;
    ProgressBridge bridge{};
    QImage image;
    QSize fullSize;
    JDIMENSION rowsDone = 0;
    // The first row decoded after the data ran out; from there on the rows
    // are libjpeg's padding.
    JDIMENSION goodRows = 0;
};

void copyMessage(ErrorManager &err, const char *text)
{
    std::strncpy(err.message, text, sizeof(err.message) - 1);
    err.message[sizeof(err.message) - 1] = '\0';
}

// Decodes into state.image. No object with a destructor lives in this frame,
// so a jump from libjpeg (an error, or the cancel flag seen in the progress
// monitor) skips nothing that needs cleaning up. Returns false when the
// decode stopped early; state tells how far it got and why.
bool decodeJpeg(std::FILE *file, const LoadOptions &options, JpegState &state)
{
    jpeg_decompress_struct &cinfo = state.cinfo;
    if (setjmp(state.err.jump))
        return false;

    jpeg_create_decompress(&cinfo);
    cinfo.progress = &state.bridge.pub;
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    state.fullSize = QSize(int(cinfo.image_width), int(cinfo.image_height));
    if (qint64(cinfo.image_width) * cinfo.image_height > kMaxImagePixels) {
        copyMessage(state.err, "image too large");
        return false;
    }

    if (options.leastSize) {
        // Keep at least the target size so the final resample decides the result.
        cinfo.scale_num = scaleNumeratorFor(state.fullSize, options.leastSize(state.fullSize));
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
    state.image =
        allocateImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32, options.background);
    if (state.image.isNull()) {
        copyMessage(state.err, "image too large");
        return false;
    }

    // From libjpeg's own pool: freed with the decompressor, on every path.
    JSAMPARRAY cmykRow = cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                           cinfo.output_width * 4, 1)
                              : nullptr;
    const bool inverted = cinfo.saw_Adobe_marker;
    state.goodRows = cinfo.output_height;
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION y = cinfo.output_scanline;
        if (cmyk) {
            jpeg_read_scanlines(&cinfo, cmykRow, 1);
            auto *out = reinterpret_cast<QRgb *>(state.image.scanLine(int(y)));
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
                const JSAMPLE *p = cmykRow[0] + x * 4;
                out[x] = cmykToRgb(p[0], p[1], p[2], p[3], inverted);
            }
        } else {
            JSAMPROW row = state.image.scanLine(int(y));
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        if (state.err.dataRanOut && state.goodRows == cinfo.output_height)
            state.goodRows = y;
        state.rowsDone = cinfo.output_scanline;
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

void fillRowsFrom(QImage &image, int first, QRgb colour)
{
    for (int y = std::max(first, 0); y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line, line + image.width(), colour);
    }
}

}  // namespace

LoadResult readJpeg(const QString &path, const LoadOptions &options)
{
    FilePtr file = openFile(path, "rb");
    if (!file)
        return failed(QStringLiteral("cannot open file"));

    JpegState state;
    state.cinfo.err = jpeg_std_error(&state.err.pub);
    state.err.pub.error_exit = errorExit;
    state.err.pub.emit_message = emitMessage;
    state.err.pub.output_message = outputMessage;

    ProgressReporter reporter(options.progress);
    state.bridge.pub.progress_monitor = progressMonitor;
    state.bridge.reporter = &reporter;
    state.bridge.options = &options;

    const bool complete = decodeJpeg(file.get(), options, state);
    jpeg_destroy_decompress(&state.cinfo);

    if (!complete) {
        if (state.err.cancelled)
            return cancelledLoad(state.fullSize);
        const QString message = QString::fromLocal8Bit(state.err.message);
        if (state.rowsDone == 0 || state.image.isNull())
            return failed(message, state.fullSize);
        // The rows decoded before the failure are the picture; padding and
        // rows never reached show the background.
        fillRowsFrom(state.image, int(std::min(state.goodRows, state.rowsDone)), options.background);
        return partial(std::move(state.image), state.fullSize, message);
    }
    if (state.err.prematureEnd) {
        fillRowsFrom(state.image, int(state.goodRows), options.background);
        return partial(std::move(state.image), state.fullSize, QStringLiteral("premature end of JPEG data"));
    }
    reporter.finish();
    return ok(std::move(state.image), state.fullSize);
}

}  // namespace orlin::imageio::detail
