#include "MemoryBudget.h"
#include "ReaderSupport.h"
#include "Readers.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

namespace orlin::imageio::detail {

namespace {

// Deflate turns at most 1032 bytes of data into one byte of its stream (a
// 258-byte match coded in two bits). A file whose image needs more row bytes
// than that many times what is left of the file cannot hold the image; the
// slack covers zlib's own header and a rounding or two.
constexpr qint64 kDeflateMaxRatio = 1032;
constexpr qint64 kDeflateSlack = 64 * 1024;

// libpng reports errors by longjmp. Everything that must survive the jump
// lives in this struct, owned by readPng's frame outside the frames that
// call setjmp.
struct PngState {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int fileChannels = 0;  // channels as stored, before any transformation
    bool interlaced = false;
    bool hasAlpha = false;
    int passes = 1;
    size_t rowBytes = 0;  // bytes of a transformed row
    QRgb *row = nullptr;        // one row: a plain file's rows, an interlaced file's odd rows
    QRgb *evenRows = nullptr;   // interlaced: the even rows, which the first six passes build up
    png_uint_32 evenRowsPut = 0;  // interlaced: even rows already handed to the sink
    qint64 rowsDone = 0;
    bool cancelled = false;
    bool overLimits = false;  // libpng warned that a side exceeds its user limits
    char message[200] = {};

    QSize fullSize() const { return width && height ? QSize(int(width), int(height)) : QSize(); }
};

// Frees libpng's structures however readPng leaves (including by exception
// from a sink).
struct PngGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void setMessage(PngState &state, const char *message)
{
    std::strncpy(state.message, message, sizeof(state.message) - 1);
    state.message[sizeof(state.message) - 1] = '\0';
}

// Warnings are not shown, but the one that precedes libpng's refusal of a
// side over the user limits tells that refusal apart from a broken header.
void quietWarning(png_structp png, png_const_charp message)
{
    auto *state = static_cast<PngState *>(png_get_error_ptr(png));
    if (state && message && std::strstr(message, "exceeds user limit"))
        state->overLimits = true;
}

[[noreturn]] void errorJump(png_structp png, png_const_charp message)
{
    auto *state = static_cast<PngState *>(png_get_error_ptr(png));
    if (state && message)
        setMessage(*state, message);
    png_longjmp(png, 1);
}

// libpng pulls the file through here. A short read is an error: libpng has
// no way to take fewer bytes than it asked for.
void readFromCursor(png_structp png, png_bytep data, size_t length)
{
    auto *cursor = static_cast<ByteCursor *>(png_get_io_ptr(png));
    qint64 got = -1;
    try {
        got = cursor->read(data, qint64(length));
    } catch (...) {
        // Leave the handler before jumping out through libpng.
    }
    if (got < 0)
        png_error(png, "out of memory");
    if (got != qint64(length))
        png_error(png, "file ends early");
}

// The bytes the image's rows take in the deflate stream before filtering
// is undone: each row of each pass is a filter byte and its packed samples.
qint64 rawImageBytes(const PngState &state)
{
    const qint64 bitsPerPixel = qint64(state.fileChannels) * state.bitDepth;
    const auto rowBytes = [&](qint64 columns) { return 1 + (columns * bitsPerPixel + 7) / 8; };
    if (!state.interlaced)
        return qint64(state.height) * rowBytes(state.width);
    qint64 total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const qint64 columns = PNG_PASS_COLS(qint64(state.width), pass);
        const qint64 rows = PNG_PASS_ROWS(qint64(state.height), pass);
        if (columns > 0)
            total += rows * rowBytes(columns);
    }
    return total;
}

// Reads the header and sets up the transformations that turn every colour
// type and depth into 8-bit four-channel pixels laid out as QImage's 32-bit
// formats expect them in memory. No object with a destructor lives in this
// frame, so libpng's longjmp skips nothing that needs cleaning up.
bool readHeader(png_structp png, png_infop info, PngState &state)
{
    if (setjmp(png_jmpbuf(png)))
        return false;

    png_read_info(png, info);
    int colourType = 0;
    int interlace = PNG_INTERLACE_NONE;
    png_get_IHDR(png, info, &state.width, &state.height, &state.bitDepth, &colourType, &interlace, nullptr, nullptr);
    state.fileChannels = png_get_channels(png, info);
    state.interlaced = interlace != PNG_INTERLACE_NONE;
    state.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);

    if (state.bitDepth == 16)
        png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && state.bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (!(colourType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
#else
    png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
    png_set_swap_alpha(png);
#endif
    state.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    state.rowBytes = png_get_rowbytes(png, info);
    return true;
}

// Adam7's last pass carries every pixel of the odd rows and nothing of the
// even ones; the six passes before it fill only even rows. So an odd row is
// whole the moment the last pass delivers it, and only the even rows need
// keeping until then: half the image.
bool isOddRow(png_uint_32 y) { return (y & 1u) != 0; }

QRgb *evenRow(const PngState &state, png_uint_32 y) { return state.evenRows + size_t(y / 2) * state.width; }

// Hands the sink the even rows above row end that it has not had yet. Once
// the first six passes are through, the even rows are final; putting each
// just before the odd row below it keeps the rows in order, which lets a
// resampling sink keep only a few rows of sums.
void putEvenRowsBefore(png_uint_32 end, PngState &state, RowSink &sink)
{
    for (png_uint_32 y = state.evenRowsPut * 2; y < end; y += 2) {
        sink.putRow(int(y), evenRow(state, y));
        ++state.evenRowsPut;
    }
}

// Decodes every row. A plain file's rows go to the sink one by one through
// state.row. In an interlaced file the first six passes write into the even
// rows in state.evenRows, each pass into what the earlier ones filled, so a
// file that ends during a later pass keeps the coarser passes; the last
// pass's odd rows come whole into state.row and go straight to the sink.
// libpng touches the buffer it is given only on the rows of the current
// pass, so the odd rows, which only the last pass reaches, never need one of
// their own. Returns false when libpng raised an error or the load was
// cancelled.
bool readRows(png_structp png, const LoadOptions &options, PngState &state, RowSink &sink,
              ProgressReporter &progress)
{
    if (setjmp(png_jmpbuf(png)))
        return false;

    const qint64 totalRows = qint64(state.passes) * state.height;
    for (int pass = 0; pass < state.passes; ++pass) {
        const bool lastPass = state.interlaced && pass == state.passes - 1;
        for (png_uint_32 y = 0; y < state.height; ++y) {
            if (options.cancelled()) {
                state.cancelled = true;
                return false;
            }
            const bool buffered = state.interlaced && !isOddRow(y);
            QRgb *row = buffered ? evenRow(state, y) : state.row;
            png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
            if (!state.interlaced) {
                sink.putRow(int(y), row);
            } else if (lastPass && isOddRow(y)) {
                putEvenRowsBefore(y, state, sink);
                sink.putRow(int(y), row);
            }
            ++state.rowsDone;
            progress.report(state.rowsDone, totalRows);
        }
    }
    return true;
}

}  // namespace

LoadResult readPng(ByteSource &source, const LoadOptions &options, RowSink &sink)
{
    ByteCursor cursor(source);
    png_byte signature[8] = {};
    if (cursor.read(signature, sizeof(signature)) != qint64(sizeof(signature)) ||
        png_sig_cmp(signature, 0, sizeof(signature)) != 0)
        return failed(QStringLiteral("not a PNG file"));

    PngState state;
    PngGuard guard;
    guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, errorJump, quietWarning);
    if (!guard.png)
        return failed(QStringLiteral("out of memory"));
    guard.info = png_create_info_struct(guard.png);
    if (!guard.info)
        return failed(QStringLiteral("out of memory"));
    png_structp png = guard.png;
    png_set_benign_errors(png, 1);
    // libpng refuses larger sides itself, while reading the header.
    png_set_user_limits(png, png_uint_32(kMaxImageSide), png_uint_32(kMaxImageSide));
    // Skip every ancillary chunk but tRNS: the picture needs none of them,
    // and libpng allocates some (eXIf, iCCP, text) at their declared length
    // before reading them, so a few bytes could ask for 2 GB.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_fn(png, &cursor, readFromCursor);
    png_set_sig_bytes(png, sizeof(signature));

    ProgressReporter progress(options.progress);
    progress.report(0, 1);
    if (!readHeader(png, guard.info, state)) {
        if (state.overLimits)
            return failed(QStringLiteral("image too large"));
        const QString error = QString::fromLatin1(state.message);
        return failed(error.isEmpty() ? QStringLiteral("cannot decode PNG") : error, state.fullSize());
    }
    const QSize fullSize = state.fullSize();
    if (state.width > png_uint_32(kMaxImageSide) || state.height > png_uint_32(kMaxImageSide) ||
        qint64(state.width) * state.height > kMaxImagePixels)
        return failed(QStringLiteral("image too large"), fullSize);
    if (state.rowBytes != size_t(state.width) * 4)
        return failed(QStringLiteral("unexpected row layout"), fullSize);
    // The header is read up to the first image data: whatever is left of
    // the file bounds the compressed data, and so the rows it can give.
    if (rawImageBytes(state) > kDeflateMaxRatio * cursor.remaining() + kDeflateSlack)
        return failed(QStringLiteral("image too large for its data"), fullSize);

    // A plain file needs one row. An interlaced one also keeps its even rows
    // until the last pass: (height + 1) / 2 rows, reserved from the budget.
    const size_t evenRowCount = state.interlaced ? (size_t(state.height) + 1) / 2 : 0;
    const size_t evenPixels = evenRowCount * state.width;
    MemoryReservation reservation;
    if (state.interlaced) {
        reservation = reserveDecodeMemory(qint64(evenPixels * sizeof(QRgb)), options.cancel);
        if (!reservation.granted()) {
            if (options.cancelled())
                return cancelledLoad(fullSize);
            return failed(QStringLiteral("image too large"), fullSize);
        }
    }
    const size_t pixels = evenPixels + state.width;
    std::unique_ptr<QRgb[]> buffer(new (std::nothrow) QRgb[pixels]);
    if (!buffer)
        return failed(QStringLiteral("out of memory"), fullSize);
    // Pixels an interlaced file never reaches (it ended early) show the background.
    std::fill_n(buffer.get(), pixels, options.background);
    state.evenRows = state.interlaced ? buffer.get() : nullptr;
    state.row = buffer.get() + evenPixels;

    if (!sink.start(fullSize, fullSize, state.hasAlpha))
        return failed(QStringLiteral("image too large"), fullSize);

    const bool complete = readRows(png, options, state, sink, progress);
    if (state.cancelled)
        return cancelledLoad(fullSize);
    // The even rows not yet put: all of them when the file ended before the
    // last pass. Odd rows it never delivered are left to the sink, which
    // gives rows never put the background, as an unreached row would show.
    if (state.interlaced && state.rowsDone > 0) {
        for (png_uint_32 y = state.evenRowsPut * 2; y < state.height; y += 2) {
            if (options.cancelled())
                return cancelledLoad(fullSize);
            sink.putRow(int(y), evenRow(state, y));
        }
    }
    if (complete) {
        progress.finish();
        return rowsResult(LoadStatus::Ok, fullSize);
    }
    const QString error = QString::fromLatin1(state.message);
    if (state.rowsDone == 0)
        return failed(error.isEmpty() ? QStringLiteral("cannot decode PNG") : error, fullSize);
    return rowsResult(LoadStatus::Partial, fullSize, error.isEmpty() ? QStringLiteral("cannot decode PNG") : error);
}

}  // namespace orlin::imageio::detail
