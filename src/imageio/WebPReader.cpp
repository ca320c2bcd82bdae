// WebP reader on libwebp. The picture goes through libwebp's incremental
// decoder, shown a little more of the file at a time: the cancel flag is
// seen between steps, progress follows the bytes shown, and rows go to the
// sink as they are decoded, so a file that ends early keeps the rows before
// its end. An animation gives its first frame, found by the demuxer in as
// many of the file's first bytes as it takes.
//
// libwebp's rescaler shrinks while decoding to any size, averaging the
// pixels each output pixel covers, so the decode is exactly as large as the
// caller needs. It writes into one buffer for the whole decoded picture,
// keeps a full-size picture of its own for a lossless stream (or a lossy
// stream's alpha), and reads the compressed bytes from one buffer that
// grows to hold them all: each is reserved from the decode budget first.

#include "EmbeddedThumbnail.h"
#include "MemoryBudget.h"
#include "ReaderSupport.h"
#include "Readers.h"

#include <QRect>
#include <QtEndian>

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace orlin::imageio::detail {

namespace {

// The first read of the file's start; each later read doubles what is held.
constexpr qint64 kFirstRead = qint64(64) << 10;
// The most of the file's start held in memory to find the picture: the
// headers before a still image's data, or an animation up to the end of its
// first frame. A file that needs more is refused rather than read whole.
constexpr qint64 kMostHeld = qint64(64) << 20;
// The bytes the decoder is shown at a time: a sixty-fourth of the
// bitstream, within these bounds. A cancel waits for at most the decoding of
// one step; each step costs the lossless decoder a restart of the row it
// stopped in.
constexpr qint64 kLeastStep = qint64(16) << 10;
constexpr qint64 kMostStep = qint64(128) << 10;
constexpr qint64 kStepsPerBitstream = 64;

constexpr qsizetype kRiffHeaderSize = 12;
constexpr qsizetype kVp8xEnd = 30;  // the RIFF header, then the VP8X chunk's header and 10 bytes
constexpr uchar kVp8xAnimationFlag = 0x02;
constexpr quint32 kMostRiffPayload = 0xFFFFFFFFu - 8 - 1;  // libwebp's largest chunk payload
// Full-width rows libwebp's lossless decoder keeps beside its picture.
constexpr qint64 kLosslessCacheRows = 17;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr WEBP_CSP_MODE kQRgbMode = MODE_BGRA;  // B, G, R, A in memory, not premultiplied: a QRgb
#else
constexpr WEBP_CSP_MODE kQRgbMode = MODE_ARGB;
#endif

// What an animation's canvas shows where its first frame does not reach:
// transparency. The ANIM chunk's background colour is only a hint, and
// libwebp takes it so both ways: its animation decoder starts from a clear
// canvas, and its encoder crops a first frame to its pixels that are not
// transparent, leaving the rest to that clear canvas.
constexpr QRgb kClearCanvas = 0;

const uint8_t *bytesOf(const QByteArray &bytes) { return reinterpret_cast<const uint8_t *>(bytes.constData()); }

struct DemuxerFree {
    void operator()(WebPDemuxer *demuxer) const { WebPDemuxDelete(demuxer); }
};
using DemuxerPtr = std::unique_ptr<WebPDemuxer, DemuxerFree>;

struct DecoderFree {
    void operator()(WebPIDecoder *decoder) const { WebPIDelete(decoder); }
};
using DecoderPtr = std::unique_ptr<WebPIDecoder, DecoderFree>;

// The start of the file in memory: read in doubling steps until the
// parser looking at it has what it needs, then on through the bitstream as
// the decoder is shown it.
class FileStart {
public:
    explicit FileStart(ByteSource &source) : source_(source) {}

    const QByteArray &bytes() const { return bytes_; }
    QByteArray &bytes() { return bytes_; }
    bool whole() const { return bytes_.size() >= source_.size(); }
    bool overLimit() const { return overLimit_; }

    // Reads up to twice what is held (kFirstRead at first). False when the
    // whole file is held already, a read fails, or more than kMostHeld
    // would be needed.
    bool grow()
    {
        const qint64 held = bytes_.size();
        const qint64 wanted = std::min(source_.size(), std::max(kFirstRead, held * 2));
        if (wanted <= held)
            return false;
        if (wanted > kMostHeld) {
            overLimit_ = true;
            return false;
        }
        return readThrough(wanted);
    }

    // Reads on to offset end (within capacity reserved beforehand, nothing
    // moves). False when nothing more could be read.
    bool readThrough(qint64 end)
    {
        const qint64 held = bytes_.size();
        if (end <= held)
            return true;
        bytes_.resize(end);
        const qint64 got = source_.readInto(held, bytes_.data() + held, end - held);
        bytes_.resize(held + std::max<qint64>(got, 0));
        return got > 0;
    }

private:
    ByteSource &source_;
    QByteArray bytes_;
    bool overLimit_ = false;
};

// What the picture to decode is and where it lies.
struct Picture {
    QSize canvas;      // the image's full size
    QRect frame;       // where the bitstream's picture lies on the canvas
    qint64 begin = 0;  // the bitstream's bytes in the file
    qint64 end = 0;
    WebPBitstreamFeatures features{};
    bool hasAlpha = false;  // of the picture on its canvas
};

QString statusMessage(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return QStringLiteral("out of memory");
    case VP8_STATUS_UNSUPPORTED_FEATURE: return QStringLiteral("unsupported WebP feature");
    case VP8_STATUS_SUSPENDED:
    case VP8_STATUS_NOT_ENOUGH_DATA: return QStringLiteral("file ends early");
    default: return QStringLiteral("corrupt WebP data");
    }
}

// Why the start of the file, read as far as it could be, held no picture.
QString notFoundMessage(const FileStart &start, const char *whenWhole)
{
    if (start.overLimit())
        return QStringLiteral("image too large");
    return start.whole() ? QString::fromLatin1(whenWhole) : QStringLiteral("cannot read file");
}

bool tooLarge(qint64 width, qint64 height)
{
    return width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels;
}

// An extended file's canvas, from its VP8X chunk (sides stored less one,
// in 24 bits each); empty for a simple file.
QSize extendedCanvas(const QByteArray &head, bool &animated)
{
    animated = false;
    if (head.size() < kVp8xEnd || head.mid(12, 4) != "VP8X")
        return {};
    const uint8_t *p = bytesOf(head);
    animated = (p[20] & kVp8xAnimationFlag) != 0;
    const int width = 1 + (p[24] | p[25] << 8 | p[26] << 16);
    const int height = 1 + (p[27] | p[28] << 8 | p[29] << 16);
    return {width, height};
}

// libwebp refuses an image chunk that reaches past the RIFF size, though
// the file holds it: a RIFF size smaller than the file is raised to what
// the file holds, in the copy of the bytes the decoder reads. A larger one
// (a file that ends early) is left for the decoder to meet.
void raiseRiffSizeToFile(QByteArray &head, qint64 fileSize)
{
    const qint64 held = std::min<qint64>(fileSize - 8, kMostRiffPayload);
    if (held > qFromLittleEndian<quint32>(head.constData() + 4))
        qToLittleEndian(quint32(held), head.data() + 4);
}

// A still image: its bitstream is the whole file, fed from its start.
QString locateStill(FileStart &start, qint64 fileSize, Picture &picture)
{
    raiseRiffSizeToFile(start.bytes(), fileSize);
    VP8StatusCode status = WebPGetFeatures(bytesOf(start.bytes()), size_t(start.bytes().size()), &picture.features);
    while (status == VP8_STATUS_NOT_ENOUGH_DATA && start.grow()) {
        raiseRiffSizeToFile(start.bytes(), fileSize);
        status = WebPGetFeatures(bytesOf(start.bytes()), size_t(start.bytes().size()), &picture.features);
    }
    if (status == VP8_STATUS_NOT_ENOUGH_DATA)
        return notFoundMessage(start, "file ends early");
    if (status != VP8_STATUS_OK)
        return statusMessage(status);
    picture.canvas = QSize(picture.features.width, picture.features.height);
    picture.frame = QRect(QPoint(0, 0), picture.canvas);
    picture.begin = 0;
    picture.end = std::min<qint64>(fileSize, qint64(kMostRiffPayload) + 8);
    picture.hasAlpha = picture.features.has_alpha != 0;
    return {};
}

// An animation's first frame: the demuxer reads the file's start until it
// holds the whole frame, or the whole file. (libwebp's demuxer gives an
// animation's frame only once all of it is there: an animation that ends
// inside its first frame has no picture.)
QString locateFirstFrame(FileStart &start, Picture &picture)
{
    while (true) {
        const WebPData data{bytesOf(start.bytes()), size_t(start.bytes().size())};
        WebPDemuxState state = WEBP_DEMUX_PARSING_HEADER;
        const DemuxerPtr demuxer(WebPDemuxPartial(&data, &state));
        if (!demuxer && state == WEBP_DEMUX_PARSE_ERROR)
            return QStringLiteral("corrupt WebP container");
        WebPIterator frame{};
        if (demuxer && WebPDemuxGetFrame(demuxer.get(), 1, &frame)) {
            const bool complete = frame.complete != 0;
            picture.canvas = QSize(int(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH)),
                                   int(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT)));
            picture.frame = QRect(frame.x_offset, frame.y_offset, frame.width, frame.height);
            picture.begin = frame.fragment.bytes - data.bytes;
            picture.end = picture.begin + qint64(frame.fragment.size);
            WebPDemuxReleaseIterator(&frame);
            if (complete || start.whole())
                break;
        }
        if (!start.grow())
            return notFoundMessage(start, "file ends before its first frame");
    }
    const VP8StatusCode status =
        WebPGetFeatures(bytesOf(start.bytes()) + picture.begin, size_t(picture.end - picture.begin), &picture.features);
    if (status != VP8_STATUS_OK)
        return statusMessage(status);
    if (picture.features.width != picture.frame.width() || picture.features.height != picture.frame.height())
        return QStringLiteral("frame size differs from its bitstream");
    picture.hasAlpha = picture.features.has_alpha != 0 || picture.frame.size() != picture.canvas;
    return {};
}

// The size to decode a picture of size full at: the smallest of its shape
// that covers needed on both sides, never larger than full.
QSize decodeSizeFor(QSize full, QSize needed)
{
    if (needed.isEmpty() || needed.width() >= full.width() || needed.height() >= full.height())
        return full;
    const qint64 fw = full.width(), fh = full.height(), nw = needed.width(), nh = needed.height();
    qint64 w = nw, h = nh;
    if (nw * fh >= nh * fw)
        h = (fh * nw + fw - 1) / fw;  // the width binds; the height follows, rounded up
    else
        w = (fw * nh + fh - 1) / fh;
    return {int(std::clamp(w, nw, fw)), int(std::clamp(h, nh, fh))};
}

// A frame's place on a canvas decoded at another size: its edges scaled
// outwards, at least a pixel wide and high, within the canvas.
QRect scaledFrame(QRect frame, QSize canvas, QSize decoded)
{
    if (decoded == canvas)
        return frame;
    const auto scaled = [](qint64 from, qint64 fullSide, qint64 decodedSide, qint64 length) {
        const qint64 first = std::min(from * decodedSide / fullSide, decodedSide - 1);
        const qint64 last = ((from + length) * decodedSide + fullSide - 1) / fullSide;
        return std::pair<int, int>(int(first), int(std::clamp(last, first + 1, decodedSide) - first));
    };
    const auto [x, w] = scaled(frame.x(), canvas.width(), decoded.width(), frame.width());
    const auto [y, h] = scaled(frame.y(), canvas.height(), decoded.height(), frame.height());
    return {x, y, w, h};
}

// Bytes libwebp keeps of a whole picture besides the output: a lossless
// stream decodes into full-size ARGB (its back-references reach anywhere in
// it); a lossy stream keeps a full-size alpha plane, whose own lossless
// coding may take full-size ARGB besides.
qint64 libraryPictureBytes(const WebPBitstreamFeatures &features)
{
    const qint64 pixels = qint64(features.width) * features.height;
    constexpr int kLossless = 2;
    if (features.format == kLossless)
        return (pixels + qint64(features.width) * kLosslessCacheRows) * 4;
    return features.has_alpha ? pixels * 5 : 0;
}

// Hands the sink the canvas rows as the frame's rows come from the decoder.
// Where the frame does not reach, the canvas is clear: the rows above it go
// with its first row, the rows below once it is whole.
class CanvasRows {
public:
    CanvasRows(RowSink &sink, QSize canvas, QRect frame, bool opaque)
        : sink_(sink),
          canvas_(canvas),
          frame_(frame),
          opaque_(opaque)
    {
        if (frame.width() != canvas.width())
            composed_.assign(size_t(canvas.width()), kClearCanvas);
    }

    // Row y of the frame; the pixels may be changed.
    void putFrameRow(int y, QRgb *pixels)
    {
        if (!aboveDone_) {
            for (int above = 0; above < frame_.top(); ++above)
                sink_.putUniformRow(above, kClearCanvas, canvas_.width());
            aboveDone_ = true;
        }
        // A stream without alpha may still carry values in its alpha
        // channel (lossless keeps what it was given): rows say opaque.
        if (opaque_) {
            for (int x = 0; x < frame_.width(); ++x)
                pixels[x] |= 0xff000000u;
        }
        if (composed_.empty()) {
            sink_.putRow(frame_.top() + y, pixels);
            return;
        }
        std::copy_n(pixels, frame_.width(), composed_.begin() + frame_.left());
        sink_.putRow(frame_.top() + y, composed_.data());
    }

    void putRowsBelow()
    {
        for (int y = frame_.bottom() + 1; y < canvas_.height(); ++y)
            sink_.putUniformRow(y, kClearCanvas, canvas_.width());
    }

private:
    RowSink &sink_;
    QSize canvas_;
    QRect frame_;
    bool opaque_;
    bool aboveDone_ = false;
    std::vector<QRgb> composed_;  // one canvas row, when the frame is narrower than the canvas
};

// Shows libwebp's incremental decoder the bitstream a step at a time, from
// the held bytes, which it reads in place (their capacity is reserved for
// the whole bitstream, so they never move), and hands the rows decoded after
// each step to the canvas.
class IncrementalDecode {
public:
    IncrementalDecode(FileStart &start, const Picture &picture, const LoadOptions &options)
        : start_(start),
          picture_(picture),
          options_(options)
    {}

    // Stopped: the data ended or went wrong before the picture was whole;
    // status() tells which.
    enum class Outcome { Done, Stopped, Cancelled };

    // Decodes into output (libwebp's whole picture at decodedFrame's size,
    // rows of 4 bytes a pixel), handing rows to canvas as they come.
    Outcome run(QSize decodedFrame, uint8_t *output, qint64 outputBytes, CanvasRows &canvas)
    {
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config)) {
            status_ = VP8_STATUS_INVALID_PARAM;
            return Outcome::Stopped;
        }
        if (decodedFrame != picture_.frame.size()) {
            config.options.use_scaling = 1;
            config.options.scaled_width = decodedFrame.width();
            config.options.scaled_height = decodedFrame.height();
        }
        const int stride = decodedFrame.width() * 4;
        config.output.colorspace = kQRgbMode;
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = output;
        config.output.u.RGBA.stride = stride;
        config.output.u.RGBA.size = size_t(outputBytes);
        const DecoderPtr decoder(WebPIDecode(nullptr, 0, &config));
        if (!decoder) {
            status_ = VP8_STATUS_OUT_OF_MEMORY;
            return Outcome::Stopped;
        }

        ProgressReporter progress(options_.progress);
        const qint64 total = picture_.end - picture_.begin;
        const qint64 step = std::clamp(total / kStepsPerBitstream, kLeastStep, kMostStep);
        progress.report(0, total);
        qint64 shown = 0;
        status_ = VP8_STATUS_SUSPENDED;
        while (status_ == VP8_STATUS_SUSPENDED && shown < total) {
            if (options_.cancelled())
                return Outcome::Cancelled;
            start_.readThrough(picture_.begin + std::min(total, shown + step));
            const qint64 held = std::min<qint64>(start_.bytes().size() - picture_.begin, total);
            if (held <= shown)
                break;
            shown = held;
            status_ = WebPIUpdate(decoder.get(), bytesOf(start_.bytes()) + picture_.begin, size_t(shown));
            putDecodedRows(decoder.get(), output, stride, canvas);
            progress.report(shown, total);
        }
        if (options_.cancelled())
            return Outcome::Cancelled;
        if (status_ == VP8_STATUS_OK) {
            canvas.putRowsBelow();
            progress.finish();
            return Outcome::Done;
        }
        return Outcome::Stopped;
    }

    int rowsDecoded() const { return rowsPut_; }
    VP8StatusCode status() const { return status_; }

private:
    void putDecodedRows(WebPIDecoder *decoder, uint8_t *output, int stride, CanvasRows &canvas)
    {
        int lastY = 0;
        if (!WebPIDecGetRGB(decoder, &lastY, nullptr, nullptr, nullptr))
            return;
        for (; rowsPut_ < lastY; ++rowsPut_)
            canvas.putFrameRow(rowsPut_, reinterpret_cast<QRgb *>(output + qint64(rowsPut_) * stride));
    }

    FileStart &start_;
    const Picture &picture_;
    const LoadOptions &options_;
    int rowsPut_ = 0;
    VP8StatusCode status_ = VP8_STATUS_SUSPENDED;
};

}  // namespace

LoadResult readWebP(ByteSource &source, const LoadOptions &options, RowSink &sink)
{
    FileStart start(source);
    start.grow();
    const QByteArray &head = start.bytes();
    if (head.size() < kRiffHeaderSize || !head.startsWith("RIFF") || head.mid(8, 4) != "WEBP")
        return failed(QStringLiteral("not a WebP file"));

    // An extended file declares its canvas first: one too large is refused
    // before anything is read for it.
    bool animated = false;
    const QSize declared = extendedCanvas(head, animated);
    if (declared.isValid() && tooLarge(declared.width(), declared.height()))
        return failed(QStringLiteral("image too large"), declared);

    Picture picture;
    const QString notFound = animated ? locateFirstFrame(start, picture) : locateStill(start, source.size(), picture);
    if (!notFound.isEmpty())
        return failed(notFound, declared.isValid() ? declared : picture.canvas);
    const QSize fullSize = picture.canvas;
    if (tooLarge(fullSize.width(), fullSize.height()))
        return failed(QStringLiteral("image too large"), fullSize);
    if (!QRect(QPoint(0, 0), fullSize).contains(picture.frame))
        return failed(QStringLiteral("frame outside its canvas"), fullSize);

    // The least size that covers what the caller needs: libwebp averages as
    // it shrinks, and the final resample has the rest to do.
    const QSize decodedCanvas = decodeSizeFor(fullSize, sizeToCover(options, fullSize));
    const QRect decodedFrame = scaledFrame(picture.frame, fullSize, decodedCanvas);
    const qint64 outputBytes = qint64(decodedFrame.width()) * decodedFrame.height() * 4;
    // A still image's bitstream runs to the end of the file; an animation's
    // first frame is held already.
    const qint64 heldBytes = std::max<qint64>(start.bytes().size(), picture.end);
    MemoryReservation reservation =
        reserveDecodeMemory(outputBytes + libraryPictureBytes(picture.features) + heldBytes, options.cancel);
    if (!reservation.granted()) {
        if (options.cancelled())
            return cancelledLoad(fullSize);
        return failed(QStringLiteral("image too large"), fullSize);
    }
    const std::unique_ptr<uint8_t[]> output(new (std::nothrow) uint8_t[size_t(outputBytes)]);
    if (!output)
        return failed(QStringLiteral("out of memory"), fullSize);
    try {
        start.bytes().reserve(heldBytes);
    } catch (const std::bad_alloc &) {
        return failed(QStringLiteral("out of memory"), fullSize);
    }

    if (!sink.start(decodedCanvas, fullSize, picture.hasAlpha))
        return failed(QStringLiteral("image too large"), fullSize);
    CanvasRows canvas(sink, decodedCanvas, decodedFrame, !picture.hasAlpha);
    IncrementalDecode decode(start, picture, options);
    switch (decode.run(decodedFrame.size(), output.get(), outputBytes, canvas)) {
    case IncrementalDecode::Outcome::Done: return rowsResult(LoadStatus::Ok, fullSize);
    case IncrementalDecode::Outcome::Cancelled: return cancelledLoad(fullSize);
    case IncrementalDecode::Outcome::Stopped: break;
    }
    // The rows decoded before the data ended or went wrong are the picture;
    // the rest shows the background.
    const QString error = statusMessage(decode.status());
    return decode.rowsDecoded() > 0 ? rowsResult(LoadStatus::Partial, fullSize, error) : failed(error, fullSize);
}

}  // namespace orlin::imageio::detail
