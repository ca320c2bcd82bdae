// JPEG reader on libjpeg-turbo. Shrinks while decoding with the DCT scaling
// (1/8 to 8/8) when the caller says how small the result may be: decoding a
// 12-megapixel photo at 1/8 costs a fraction of a full decode. Bytes come
// from the source through a small buffer and rows go to the sink one at a
// time; only a progressive (or multi-scan) file makes libjpeg hold a whole
// image, of coefficients, which is reserved from the decode budget first.

#include "JpegBounds.h"
#include "JpegSource.h"
#include "MemoryBudget.h"
#include "ReaderSupport.h"
#include "Readers.h"

#include <algorithm>
#include <climits>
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
    bool fileEnded = false;        // the data ended before the end-of-image marker
    bool dataRanOut = false;       // the decoder needed data that was not there
    int ranOutScan = 0;            // where: the scan (1 is the first)...
    JDIMENSION ranOutImcuRow = 0;  // ...and the row of blocks it was reading
    bool cancelled = false;
    int bogusProgression = 0;      // scans that refine bits no earlier scan sent
    char message[JMSG_LENGTH_MAX] = {};  // the error that stopped the decode
    char warning[JMSG_LENGTH_MAX] = {};  // the first sign of missing data
};

void copyMessage(char (&to)[JMSG_LENGTH_MAX], const char *text) { std::snprintf(to, sizeof(to), "%s", text); }

void errorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are not printed. Missing data is remembered: libjpeg goes on and
// pads the image with grey, and the padding is not the picture. For Huffman
// coding the end of the file alone pads nothing (a file may lack only its
// end marker); the decoder needing bits past the end, or past a marker
// inside the coded data, does. The arithmetic decoder pads without a word,
// so there the end of the file is where the padding starts.
void emitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    const auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
    const int code = cinfo->err->msg_code;
    if ((code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) && !err->warning[0])
        (*cinfo->err->format_message)(cinfo, err->warning);
    if (code == JWRN_JPEG_EOF)
        err->fileEnded = true;
    const bool padding = code == JWRN_HIT_MARKER || (code == JWRN_JPEG_EOF && d->arith_code);
    if (padding && !err->dataRanOut) {
        err->dataRanOut = true;
        err->ranOutScan = d->input_scan_number;
        err->ranOutImcuRow = d->input_iMCU_row;
    }
    // A well-formed progressive file never refines what it has not sent;
    // a file that repeats its scans does so with every repeat, so many such
    // warnings mean a file built to burn time, not a damaged photo.
    if (code == JWRN_BOGUS_PROGRESSION && ++err->bogusProgression > kMaxBogusProgressionWarnings) {
        copyMessage(err->message, "inconsistent progression sequence");
        std::longjmp(err->jump, 1);
    }
    cinfo->err->num_warnings++;
}

void outputMessage(j_common_ptr) {}

struct ProgressBridge {
    jpeg_progress_mgr pub;
    ProgressReporter *reporter;
    const LoadOptions *options;
};

// libjpeg calls this before every scanline it hands out and, for a
// progressive or multi-scan file, before every row of blocks of every scan
// it reads in jpeg_start_decompress. So it is where a cancelled decode and
// one with too many scans leave, through the same jump as an error, within
// a row of blocks. libjpeg counts passes and units within each; progress
// spreads them evenly over 0..100.
void progressMonitor(j_common_ptr cinfo)
{
    auto *bridge = reinterpret_cast<ProgressBridge *>(cinfo->progress);
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    if (bridge->options->cancelled()) {
        err->cancelled = true;
        std::longjmp(err->jump, 1);
    }
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
        std::snprintf(err->message, sizeof(err->message), "more than %d scans", kMaxJpegScans);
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

// A row of CMYK samples becomes QRgb pixels in the same memory: each pixel
// is read whole before its four bytes are written.
void cmykRowToRgb(JSAMPROW row, JDIMENSION width, bool inverted)
{
    auto *out = reinterpret_cast<QRgb *>(row);
    for (JDIMENSION x = 0; x < width; ++x) {
        const JSAMPLE *p = row + x * 4;
        out[x] = cmykToRgb(p[0], p[1], p[2], p[3], inverted);
    }
}

// The rows of a progressive or multi-scan file that are picture, known
// once jpeg_start_decompress has read all its scans: when the data ran out
// in the first scan, the rows of blocks from there on were never coded and
// come out grey; when it ran out in a later one, every row has its first
// pass and is only less sharp than it would be.
JDIMENSION rowsReadBeforeOutput(const jpeg_decompress_struct &cinfo, const ErrorManager &err)
{
    if (!err.dataRanOut || err.ranOutScan > 1)
        return cinfo.output_height;
    const qint64 rowsPerImcuRow = qint64(cinfo.max_v_samp_factor) * cinfo.min_DCT_scaled_size;
    return JDIMENSION(std::min<qint64>(cinfo.output_height, qint64(err.ranOutImcuRow) * rowsPerImcuRow));
}

// Everything the decode leaves behind, and everything the error path reads
// once libjpeg has jumped back. It lives in the caller's frame: locals of
// the frame that calls setjmp, changed after it, are indeterminate after
// the jump (an optimised build keeps them in registers the jump restores).
struct JpegState {
    jpeg_decompress_struct cinfo{};
    ErrorManager err;
    ProgressBridge bridge{};
    MemoryReservation coefficients;
    QSize fullSize;
    bool stoppedAtMissingData = false;
};

// Decodes into the sink. No object with a destructor lives in this frame,
// so a jump from libjpeg (an error, the cancel flag or the scan limit seen
// in the progress monitor) skips nothing that needs cleaning up. Returns
// false when the decode stopped at an error; state tells how far it got
// and why.
bool decodeJpeg(ByteCursor &cursor, const LoadOptions &options, RowSink &sink, JpegState &state)
{
    jpeg_decompress_struct &cinfo = state.cinfo;
    if (setjmp(state.err.jump))
        return false;

    jpeg_create_decompress(&cinfo);
    cinfo.progress = &state.bridge.pub;
    readJpegFrom(&cinfo, cursor);
    jpeg_read_header(&cinfo, TRUE);
    state.fullSize = QSize(int(cinfo.image_width), int(cinfo.image_height));
    if (cinfo.image_width > JDIMENSION(kMaxImageSide) || cinfo.image_height > JDIMENSION(kMaxImageSide) ||
        qint64(cinfo.image_width) * cinfo.image_height > kMaxImagePixels) {
        copyMessage(state.err.message, "image too large");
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
        cinfo.out_color_space = JCS_EXT_BGRA;  // memory order of QRgb, alpha 0xff
#else
        cinfo.out_color_space = JCS_EXT_ARGB;
#endif
    }
    jpeg_calc_output_dimensions(&cinfo);

    // A progressive file's coefficients take the budget's bytes before
    // libjpeg allocates them; libjpeg's own limit, checked when it does,
    // stops it should it ever want more than was reserved.
    const qint64 coefficientBytes = coefficientBufferBytes(cinfo);
    if (coefficientBytes > 0) {
        state.coefficients = reserveDecodeMemory(coefficientBytes, options.cancel);
        if (!state.coefficients.granted()) {
            state.err.cancelled = options.cancelled();
            copyMessage(state.err.message, "image too large");
            return false;
        }
    }
    cinfo.mem->max_memory_to_use = long(std::min<qint64>(jpegMemoryLimit(cinfo, coefficientBytes), LONG_MAX));

    if (!sink.start(QSize(int(cinfo.output_width), int(cinfo.output_height)), state.fullSize, false)) {
        copyMessage(state.err.message, "image too large");
        return false;
    }

    jpeg_start_decompress(&cinfo);
    // From libjpeg's own pool: freed with the decompressor, on every path.
    JSAMPROW row =
        (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, cinfo.output_width * 4, 1)[0];
    const bool inverted = cinfo.saw_Adobe_marker;
    const bool ranOutBeforeOutput = state.err.dataRanOut;
    const JDIMENSION pictureRows = rowsReadBeforeOutput(cinfo, state.err);
    while (cinfo.output_scanline < pictureRows) {
        const JDIMENSION y = cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
        // The rest would be padding: stop decoding it.
        if (state.err.dataRanOut && !ranOutBeforeOutput)
            break;
        if (cmyk)
            cmykRowToRgb(row, cinfo.output_width, inverted);
        sink.putRow(int(y), reinterpret_cast<const QRgb *>(row));
    }
    if (cinfo.output_scanline < cinfo.output_height) {
        // Finishing would ask for the rows not read; the decompressor is
        // destroyed unfinished instead.
        state.stoppedAtMissingData = true;
        return true;
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

LoadResult readJpeg(ByteSource &source, const LoadOptions &options, RowSink &sink)
{
    JpegState state;
    state.cinfo.err = jpeg_std_error(&state.err.pub);
    state.err.pub.error_exit = errorExit;
    state.err.pub.emit_message = emitMessage;
    state.err.pub.output_message = outputMessage;

    ProgressReporter reporter(options.progress);
    state.bridge.pub.progress_monitor = progressMonitor;
    state.bridge.reporter = &reporter;
    state.bridge.options = &options;

    ByteCursor cursor(source);
    bool complete = false;
    try {
        complete = decodeJpeg(cursor, options, sink, state);
    } catch (...) {
        // The sink ran out of memory: libjpeg's memory goes all the same.
        jpeg_destroy_decompress(&state.cinfo);
        throw;
    }
    jpeg_destroy_decompress(&state.cinfo);
    state.coefficients.release();

    if (state.err.cancelled)
        return cancelledLoad(state.fullSize);
    const bool anyRows = sink.rowsPut() > 0;
    if (!complete) {
        // The rows put before the failure are the picture; the rest shows
        // the background.
        const QString message = QString::fromLocal8Bit(state.err.message);
        return anyRows ? rowsResult(LoadStatus::Partial, state.fullSize, message) : failed(message, state.fullSize);
    }
    if (state.stoppedAtMissingData || state.err.fileEnded || state.err.dataRanOut) {
        const QString message = QString::fromLocal8Bit(state.err.warning);
        return anyRows ? rowsResult(LoadStatus::Partial, state.fullSize, message) : failed(message, state.fullSize);
    }
    reporter.finish();
    return rowsResult(LoadStatus::Ok, state.fullSize);
}

}  // namespace orlin::imageio::detail
