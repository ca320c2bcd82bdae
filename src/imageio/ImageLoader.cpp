#include "ImageLoader.h"

#include "ReaderSupport.h"
#include "Readers.h"

#include <new>

namespace orlin::imageio {

LoadResult loadImage(const QString &path, const LoadOptions &options)
{
    using namespace detail;
    LoadResult (*reader)(const QString &, const LoadOptions &) = nullptr;
    switch (formatFromExtension(path)) {
    case ImageFormat::Jpeg: reader = readJpeg; break;
    case ImageFormat::Png: reader = readPng; break;
    case ImageFormat::Jpeg2000: reader = readJpeg2000; break;
    case ImageFormat::Gif: reader = readGif; break;
    case ImageFormat::Tiff: reader = readTiff; break;
    case ImageFormat::Bmp: reader = readBmp; break;
    case ImageFormat::Pcx: reader = readPcx; break;
    case ImageFormat::Dcx: reader = readDcx; break;
    case ImageFormat::Unknown: break;
    }
    if (options.cancelled())
        return cancelledLoad();
    if (!reader) {
        LoadResult r;
        r.status = LoadStatus::Unsupported;
        r.error = QStringLiteral("no reader for this file type");
        return r;
    }
    // Readers report their own failures; this catch is the last guard so
    // that nothing a library throws (out of memory, mostly) leaves the layer.
    try {
        return reader(path, options);
    } catch (const std::bad_alloc &) {
        return failed(QStringLiteral("out of memory"));
    } catch (...) {
        return failed(QStringLiteral("unexpected error while decoding"));
    }
}

}  // namespace orlin::imageio
