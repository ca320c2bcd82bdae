/*
 * Picks a reader for a format, wraps a file or bytes in a source, and runs the reader inside
 * decode. decode checks the cancel flag before and after reading and creates the row sink from the
 * options. When the reader leaves no image in the result, decode takes the image from the sink's
 * finish. A path reader's whole image is converted by passThroughSink and fed into the same sink
 * row by row. guarded wraps every decode, so no exception leaves loadImage or loadImageData.
 */
#include "ImageLoader.h"

#include "ByteSource.h"
#include "ReaderSupport.h"
#include "Readers.h"
#include "RowSink.h"

#include <new>

namespace orlin::imageio {

namespace {

using namespace detail;

using SourceReader = LoadResult (*)(ByteSource &, const LoadOptions &, RowSink &);
using PathReader = LoadResult (*)(const QString &, const LoadOptions &);

// Each format has a reader of a source; the ones still reading a file by
// path have a path reader instead, whose finished image is passed through
// the sink row by row.
struct Reader {
    SourceReader fromSource = nullptr;
    PathReader fromPath = nullptr;
};

Reader readerFor(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Jpeg: return {readJpeg, nullptr};
    case ImageFormat::Png: return {readPng, nullptr};
    case ImageFormat::Jpeg2000: return {readJpeg2000, nullptr};
    case ImageFormat::Gif: return {readGif, nullptr};
    case ImageFormat::Tiff: return {readTiff, nullptr};
    case ImageFormat::Bmp: return {readBmp, nullptr};
    case ImageFormat::Pcx: return {readPcx, nullptr};
    case ImageFormat::Dcx: return {readDcx, nullptr};
    case ImageFormat::Heif: return {readHeif, nullptr};
    case ImageFormat::WebP: return {readWebP, nullptr};
    case ImageFormat::Raw: return {readRaw, nullptr};
    case ImageFormat::Unknown: break;
    }
    // Unknown, or any value outside the enumerators, gives two null pointers, which both entry
    // points turn into Unsupported.
    return {};
}

LoadResult unsupported()
{
    LoadResult r;
    r.status = LoadStatus::Unsupported;
    r.error = QStringLiteral("no reader for this file type");
    return r;
}

// A whole image from a path reader, passed through the sink.
void passThroughSink(LoadResult &result, const LoadOptions &options, RowSink &sink)
{
    if (!result.hasImage())
        return;
    QImage image = std::move(result.image);
    const bool alpha = image.hasAlphaChannel();
    // The sink takes QRgb rows, so any other format is converted first, to ARGB32 when the image
    // has alpha.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A reader that reported no full size is taken to have decoded at full size.
    const QSize full = result.fullSize.isValid() ? result.fullSize : image.size();
    if (!sink.start(image.size(), full, alpha)) {
        result = failed(QStringLiteral("image too large"), result.fullSize);
        return;
    }
    for (int y = 0; y < image.height(); ++y)
        sink.putRow(y, reinterpret_cast<const QRgb *>(image.constScanLine(y)));
    result.image = sink.finish(options.background);
}

LoadResult decode(const Reader &reader, ByteSource *source, const QString &path, const LoadOptions &options)
{
    if (options.cancelled())
        return cancelledLoad();
    std::unique_ptr<RowSink> sink = makeRowSink(options);
    LoadResult result;
    if (reader.fromSource && source) {
        result = reader.fromSource(*source, options, *sink);
        // A source reader may return its image itself or leave it in the sink. Ok and Partial
        // without an image take the sink's finished image, and a null result from finish is
        // reported as out of memory.
        if ((result.status == LoadStatus::Ok || result.status == LoadStatus::Partial) && !result.hasImage()) {
            result.image = sink->finish(options.background);
            if (!result.hasImage())
                result = failed(QStringLiteral("out of memory"), result.fullSize);
        }
    } else if (reader.fromPath && !path.isEmpty()) {
        result = reader.fromPath(path, options);
        passThroughSink(result, options, *sink);
    } else {
        // Reached when a path reader gets no path, which always happens through loadImageData
        // since it passes an empty path.
        return failed(QStringLiteral("this format cannot be read from memory"));
    }
    // A cancel during decoding throws away whatever was decoded but keeps the full size.
    if (options.cancelled())
        return cancelledLoad(result.fullSize);
    return result;
}

// Readers report their own failures; this catch is the last guard so that
// nothing a library throws (out of memory, mostly) leaves the layer.
template <typename Fn>
LoadResult guarded(Fn &&fn)
{
    try {
        return fn();
    } catch (const std::bad_alloc &) {
        return failed(QStringLiteral("out of memory"));
    } catch (...) {
        return failed(QStringLiteral("unexpected error while decoding"));
    }
}

}  // namespace

LoadResult loadImage(const QString &path, const LoadOptions &options)
{
    // The reader follows the extension, not the content.
    const Reader reader = readerFor(formatFromExtension(path));
    if (options.cancelled())
        return cancelledLoad();
    if (!reader.fromSource && !reader.fromPath)
        return unsupported();
    return guarded([&] {
        if (!reader.fromSource)
            return decode(reader, nullptr, path, options);
        // The file source is created inside guarded, so it lives until decode has returned.
        FileByteSource file(path);
        if (!file.isOpen())
            return failed(QStringLiteral("cannot open file"));
        return decode(reader, &file, path, options);
    });
}

LoadResult loadImageData(const QByteArray &bytes, ImageFormat format, const LoadOptions &options)
{
    const Reader reader = readerFor(format);
    if (options.cancelled())
        return cancelledLoad();
    if (!reader.fromSource && !reader.fromPath)
        return unsupported();
    return guarded([&] {
        // The memory source exists only during this call, so the bytes must stay alive until it
        // returns.
        MemoryByteSource memory(bytes);
        return decode(reader, &memory, QString(), options);
    });
}

}  // namespace orlin::imageio
