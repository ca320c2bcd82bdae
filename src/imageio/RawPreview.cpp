#include "RawPreview.h"

#include "EmbeddedThumbnail.h"
#include "ImageHeader.h"
#include "ReaderSupport.h"
#include "Readers.h"

namespace orlin::imageio::detail {

namespace {

// Passes everything on, but tells the sink the RAW's size as the image's
// own: the JPEG reader knows only the preview's.
class RawSizedSink final : public RowSink {
public:
    RawSizedSink(RowSink &inner, QSize fullSize) : inner_(inner), fullSize_(fullSize) {}

    bool start(QSize decoded, QSize, bool hasAlpha) override
    {
        started_ = true;
        return inner_.start(decoded, fullSize_, hasAlpha);
    }
    void putRow(int y, const QRgb *pixels) override { inner_.putRow(y, pixels); }
    void putUniformRow(int y, QRgb colour, int width) override { inner_.putUniformRow(y, colour, width); }
    int rowsPut() const override { return inner_.rowsPut(); }
    QImage finish(QRgb background) override { return inner_.finish(background); }

    bool started() const { return started_; }

private:
    RowSink &inner_;
    QSize fullSize_;
    bool started_ = false;
};

}  // namespace

std::optional<LoadResult> decodeRawPreview(LibRaw &processor, QSize fullSize, qint64 sourceSize,
                                           const LoadOptions &options, RowSink &sink)
{
    const libraw_thumbnail_t &thumbnail = processor.imgdata.thumbnail;
    const QSize needed = sizeToCover(options, fullSize);
    const QSize declared(thumbnail.twidth, thumbnail.theight);
    // LibRaw knows most previews' sizes once the file is open; one it does
    // not know is looked at in the JPEG itself.
    if (thumbnail.tlength == 0 || qint64(thumbnail.tlength) > sourceSize ||
        (!declared.isEmpty() && !storedPictureCovers(declared, fullSize, needed, 1)))
        return std::nullopt;
    // The preview's bytes, copied by LibRaw, are not reserved from the
    // decode budget: they are at most the file's own size, and the JPEG
    // reader may reserve a progressive preview's coefficients while they are
    // held, which must not wait on a reservation of the same decode.
    if (processor.unpack_thumb() != LIBRAW_SUCCESS || thumbnail.tformat != LIBRAW_THUMBNAIL_JPEG || !thumbnail.thumb ||
        thumbnail.tlength == 0)
        return std::nullopt;
    const QByteArray jpeg = QByteArray::fromRawData(thumbnail.thumb, qsizetype(thumbnail.tlength));
    const ImageHeader header = readImageHeader(jpeg);
    if (header.format != ImageFormat::Jpeg ||
        !storedPictureCovers(QSize(header.width, header.height), fullSize, needed, 1))
        return std::nullopt;

    LoadOptions jpegOptions;
    // Keep at least what the RAW's image needs so the final resample decides the result.
    jpegOptions.leastSize = [needed](QSize) { return needed; };
    jpegOptions.background = options.background;
    jpegOptions.progress = options.progress;
    jpegOptions.cancel = options.cancel;
    MemoryByteSource source(jpeg);
    RawSizedSink rawSized(sink, fullSize);
    LoadResult result = readJpeg(source, jpegOptions, rawSized);
    if (result.status == LoadStatus::Failed && !rawSized.started() && !options.cancelled())
        return std::nullopt;
    result.fullSize = fullSize;
    return result;
}

}  // namespace orlin::imageio::detail
