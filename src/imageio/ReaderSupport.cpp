/*
 * Holds the helpers every reader shares. It opens files by a Unicode path, with 64-bit seek and
 * tell on each platform. It allocates images with a size check, turning every failure into a null
 * image. A progress reporter forwards a percentage only when it changes, and small builders fill
 * in LoadResult values.
 */
#include "ReaderSupport.h"

#include <QFile>

#include <algorithm>
#include <cstring>

#include <new>

namespace orlin::imageio::detail {

FilePtr openFile(const QString &path, const char *mode)
{
#ifdef _WIN32
    // _wfopen wants a wide mode string; widening byte by byte is enough for ASCII modes such as
    // "rb".
    std::wstring wmode(mode, mode + std::strlen(mode));
    return FilePtr(_wfopen(reinterpret_cast<const wchar_t *>(path.utf16()), wmode.c_str()));
#else
    return FilePtr(std::fopen(QFile::encodeName(path).constData(), mode));
#endif
}

#ifdef _WIN32
int seekFile(std::FILE *f, qint64 offset, int whence) { return _fseeki64(f, offset, whence); }
qint64 tellFile(std::FILE *f) { return _ftelli64(f); }
#else
int seekFile(std::FILE *f, qint64 offset, int whence) { return fseeko(f, off_t(offset), whence); }
qint64 tellFile(std::FILE *f) { return ftello(f); }
#endif

QImage allocateImage(int width, int height, QImage::Format format, QRgb background)
{
    // The product is taken in 64 bits so that two large int sides cannot overflow before the
    // kMaxImagePixels check.
    if (width <= 0 || height <= 0 || qint64(width) * height > kMaxImagePixels)
        return {};
    try {
        QImage image(width, height, format);
        if (image.isNull())
            return {};
        image.fill(background);
        return image;
    } catch (const std::bad_alloc &) {
        return {};
    }
}

void ProgressReporter::report(qint64 done, qint64 total)
{
    if (!fn_ || total <= 0)
        return;
    // For example, done 3 of total 7 gives 300 / 7 = 42. The clamp keeps done values past total or
    // below zero inside 0..100.
    const int percent = int(std::clamp<qint64>(done * 100 / total, 0, 100));
    // last_ starts at -1, so the first report, even at 0, goes through. After that, many rows
    // within one percent make a single call.
    if (percent != last_) {
        last_ = percent;
        fn_(percent);
    }
}

LoadResult failed(const QString &error, QSize fullSize)
{
    LoadResult r;
    r.status = LoadStatus::Failed;
    r.error = error;
    r.fullSize = fullSize;
    return r;
}

LoadResult rowsResult(LoadStatus status, QSize fullSize, const QString &error)
{
    LoadResult r;
    r.status = status;
    r.fullSize = fullSize;
    r.error = error;
    return r;
}

LoadResult cancelledLoad(QSize fullSize) { return failed(QString::fromLatin1(kCancelledError), fullSize); }

}  // namespace orlin::imageio::detail
