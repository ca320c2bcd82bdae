#include "ReaderSupport.h"
#include "Readers.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace orlin::imageio::detail {

namespace {

// libpng reports errors by longjmp. Everything that must survive the jump
// (the image, the rows done, the message) lives in this struct, which is
// owned by a frame outside the one that calls setjmp.
struct PngState {
    QImage image;
    QSize fullSize;
    qint64 rowsDone = 0;
    bool cancelled = false;
    char message[200] = {};
};

void quietWarning(png_structp, png_const_charp) {}

[[noreturn]] void errorJump(png_structp png, png_const_charp message)
{
    auto *state = static_cast<PngState *>(png_get_error_ptr(png));
    if (state && message) {
        std::strncpy(state->message, message, sizeof(state->message) - 1);
        state->message[sizeof(state->message) - 1] = '\0';
    }
    png_longjmp(png, 1);
}

// Decodes into state.image. No object with a destructor lives in this frame,
// so the longjmp from libpng skips nothing that needs cleaning up. Returns
// false when libpng raised an error (state tells how far it got).
bool decodePng(png_structp png, png_infop info, const LoadOptions &options, PngState &state, ProgressReporter &progress)
{
    if (setjmp(png_jmpbuf(png)))
        return false;

    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    state.fullSize = QSize(int(width), int(height));

    const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);

    // Every colour type and depth becomes 8-bit four-channel pixels laid out
    // as QImage's 32-bit formats expect them in memory.
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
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
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    state.image = allocateImage(int(width), int(height), hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32,
                                options.background);
    if (state.image.isNull()) {
        std::strncpy(state.message, "image too large", sizeof(state.message) - 1);
        return false;
    }
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4) {
        std::strncpy(state.message, "unexpected row layout", sizeof(state.message) - 1);
        state.image = QImage();
        return false;
    }

    // Interlaced passes write into the rows already in the image, so a file
    // that ends during a later pass keeps the coarser passes.
    const qint64 totalRows = qint64(passes) * height;
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            if (options.cancelled()) {
                state.cancelled = true;
                return false;
            }
            png_read_row(png, state.image.scanLine(int(y)), nullptr);
            ++state.rowsDone;
            progress.report(state.rowsDone, totalRows);
        }
    }
    return true;
}

}  // namespace

LoadResult readPng(const QString &path, const LoadOptions &options)
{
    FilePtr file = openFile(path, "rb");
    if (!file)
        return failed(QStringLiteral("cannot open file"));

    png_byte signature[8] = {};
    if (std::fread(signature, 1, sizeof(signature), file.get()) != sizeof(signature) ||
        png_sig_cmp(signature, 0, sizeof(signature)) != 0)
        return failed(QStringLiteral("not a PNG file"));

    PngState state;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, errorJump, quietWarning);
    if (!png)
        return failed(QStringLiteral("out of memory"));
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return failed(QStringLiteral("out of memory"));
    }
    png_set_benign_errors(png, 1);
    png_init_io(png, file.get());
    png_set_sig_bytes(png, sizeof(signature));

    ProgressReporter progress(options.progress);
    progress.report(0, 1);
    const bool complete = decodePng(png, info, options, state, progress);
    png_destroy_read_struct(&png, &info, nullptr);

    if (complete) {
        progress.finish();
        return ok(std::move(state.image), state.fullSize);
    }
    if (state.cancelled)
        return cancelledLoad(state.fullSize);
    const QString error = QString::fromLatin1(state.message);
    if (state.rowsDone == 0 || state.image.isNull())
        return failed(error.isEmpty() ? QStringLiteral("cannot decode PNG") : error, state.fullSize);
    return partial(std::move(state.image), state.fullSize, error);
}

}  // namespace orlin::imageio::detail
