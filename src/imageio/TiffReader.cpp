#include "PixelConversions.h"
#include "ReaderSupport.h"
#include "Readers.h"

#include <tiffio.h>

#include <QFile>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>

namespace orlin::imageio::detail {

namespace {

// libtiff reads through these callbacks so that the file is opened by
// openFile (Unicode paths) and closed by its owner, not by libtiff.
struct TiffSource {
    std::FILE *file = nullptr;
    toff_t size = 0;
    QString firstError;
};

tmsize_t readProc(thandle_t handle, void *buffer, tmsize_t size)
{
    auto *source = static_cast<TiffSource *>(handle);
    if (size <= 0)
        return 0;
    return tmsize_t(std::fread(buffer, 1, size_t(size), source->file));
}

tmsize_t writeProc(thandle_t, void *, tmsize_t) { return -1; }

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    auto *source = static_cast<TiffSource *>(handle);
    if (seekFile(source->file, qint64(offset), whence) != 0)
        return toff_t(-1);
    return toff_t(tellFile(source->file));
}

int closeProc(thandle_t) { return 0; }

toff_t sizeProc(thandle_t handle) { return static_cast<TiffSource *>(handle)->size; }

int mapProc(thandle_t, void **, toff_t *) { return 0; }

void unmapProc(thandle_t, void *, toff_t) {}

// Per-handle handlers: nothing reaches stderr, and the first error becomes
// the result's message. Returning 1 stops libtiff from calling the global
// handlers too.
int errorHandler(TIFF *, void *userData, const char *, const char *format, va_list args)
{
    auto *source = static_cast<TiffSource *>(userData);
    if (source && source->firstError.isEmpty()) {
        char text[256];
        std::vsnprintf(text, sizeof(text), format, args);
        source->firstError = QString::fromLocal8Bit(text);
    }
    return 1;
}

int warningHandler(TIFF *, void *, const char *, const char *, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF *tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

struct OptionsFree {
    void operator()(TIFFOpenOptions *opts) const { TIFFOpenOptionsFree(opts); }
};

struct RgbaImageEnd {
    void operator()(TIFFRGBAImage *img) const { TIFFRGBAImageEnd(img); }
};

// libtiff's raster is ABGR (red in the low byte); QImage wants ARGB.
constexpr QRgb fromAbgr(uint32_t abgr)
{
    return qRgba(int(TIFFGetR(abgr)), int(TIFFGetG(abgr)), int(TIFFGetB(abgr)), int(TIFFGetA(abgr)));
}

constexpr uint32_t toAbgr(QRgb rgb)
{
    return uint32_t(qRed(rgb)) | uint32_t(qGreen(rgb)) << 8 | uint32_t(qBlue(rgb)) << 16 | uint32_t(qAlpha(rgb)) << 24;
}

// Whether libtiff hands the alpha image out premultiplied. It stores
// associated alpha as it is in the file, and premultiplies unassociated
// alpha itself on its RGB paths (not on the grey ones).
bool rasterIsPremultiplied(const TIFFRGBAImage &img)
{
    if (img.alpha == EXTRASAMPLE_ASSOCALPHA)
        return true;
    return img.alpha == EXTRASAMPLE_UNASSALPHA && img.photometric == PHOTOMETRIC_RGB;
}

// The number of rows one strip or one row of tiles holds: decoding whole
// units per call keeps libtiff from decoding a unit twice.
uint32_t rowsPerUnit(TIFF *tif, uint32_t height)
{
    uint32_t rows = 0;
    if (TIFFIsTiled(tif))
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &rows);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    return std::clamp<uint32_t>(rows, 1, std::max<uint32_t>(height, 1));
}

}  // namespace

LoadResult readTiff(const QString &path, const LoadOptions &options)
{
    FilePtr file = openFile(path, "rb");
    if (!file)
        return failed(QStringLiteral("cannot open file"));

    TiffSource source;
    source.file = file.get();
    if (seekFile(source.file, 0, SEEK_END) == 0) {
        source.size = toff_t(std::max<qint64>(tellFile(source.file), 0));
        seekFile(source.file, 0, SEEK_SET);
    }

    std::unique_ptr<TIFFOpenOptions, OptionsFree> openOptions(TIFFOpenOptionsAlloc());
    if (!openOptions)
        return failed(QStringLiteral("out of memory"));
    TIFFOpenOptionsSetErrorHandlerExtR(openOptions.get(), errorHandler, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(openOptions.get(), warningHandler, &source);
    // No single buffer libtiff allocates may exceed what the largest
    // accepted image needs, whatever byte counts the file claims.
    TIFFOpenOptionsSetMaxSingleMemAlloc(openOptions.get(), tmsize_t(kMaxImagePixels) * 8);

    const QByteArray name = QFile::encodeName(path);
    TiffPtr tif(TIFFClientOpenExt(name.constData(), "rm", &source, readProc, writeProc, seekProc, closeProc, sizeProc,
                                  mapProc, unmapProc, openOptions.get()));
    if (!tif)
        return failed(source.firstError.isEmpty() ? QStringLiteral("not a TIFF file") : source.firstError);

    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    const QSize fullSize(int(std::min<uint32_t>(width, INT_MAX)), int(std::min<uint32_t>(height, INT_MAX)));
    if (width == 0 || height == 0 || qint64(width) * height > kMaxImagePixels)
        return failed(QStringLiteral("image too large or empty"), fullSize);

    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif.get(), message))
        return failed(QString::fromLocal8Bit(message), fullSize);
    TIFFRGBAImage img = {};
    if (!TIFFRGBAImageBegin(&img, tif.get(), 1, message))
        return failed(QString::fromLocal8Bit(message), fullSize);
    std::unique_ptr<TIFFRGBAImage, RgbaImageEnd> imgEnd(&img);

    // Rows come as stored, top row first: asking for the file's own
    // orientation means libtiff flips nothing.
    img.req_orientation = img.orientation;

    const bool hasAlpha = img.alpha != 0;
    const bool premultiplied = rasterIsPremultiplied(img);
    QImage image = allocateImage(int(width), int(height), hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32,
                                 options.background);
    if (image.isNull())
        return failed(QStringLiteral("image too large"), fullSize);

    const uint32_t band = rowsPerUnit(tif.get(), height);
    const uint32_t backgroundAbgr = toAbgr(options.background);
    ProgressReporter progress(options.progress);
    progress.report(0, 1);

    // Each band is decoded straight into the image's own rows (32-bit rows
    // are contiguous), then turned from ABGR to ARGB in place.
    for (uint32_t row = 0; row < height; row += band) {
        if (options.cancelled())
            return cancelledLoad(fullSize);
        const uint32_t rows = std::min(band, height - row);
        auto *raster = reinterpret_cast<uint32_t *>(image.scanLine(int(row)));
        const size_t count = size_t(width) * rows;
        std::fill_n(raster, count, backgroundAbgr);

        img.row_offset = int(row);
        img.col_offset = 0;
        const bool bandOk = TIFFRGBAImageGet(&img, raster, width, rows) != 0;

        auto *pixels = reinterpret_cast<QRgb *>(raster);
        for (size_t i = 0; i < count; ++i) {
            const QRgb p = fromAbgr(raster[i]);
            pixels[i] = premultiplied ? unpremultiply(p) : p;
        }
        if (!bandOk) {
            const QString error =
                source.firstError.isEmpty() ? QStringLiteral("cannot decode TIFF") : source.firstError;
            if (row == 0)
                return failed(error, fullSize);
            return partial(std::move(image), fullSize, error);
        }
        progress.report(row + rows, height);
    }
    progress.finish();
    return ok(std::move(image), fullSize);
}

}  // namespace orlin::imageio::detail
