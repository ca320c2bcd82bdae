#include "Jpeg2000Codestream.h"
#include "Jpeg2000DecodeMemory.h"
#include "Jpeg2000Rows.h"
#include "MemoryBudget.h"
#include "ReaderSupport.h"
#include "Readers.h"

#include <openjpeg.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace orlin::imageio::detail {

namespace {

// What the stream callbacks read from: the first `length` bytes of the
// source, the two at eocAt (when not negative) read as an EOC marker, so
// that a file cut inside a tile-part ends cleanly after the tile-parts
// before it. OpenJPEG offers no way to stop a decode; a read that reports
// the end of the stream is the nearest thing, so a cancelled decode stops
// reading at its next read (between tiles, or between chunks of a tile)
// and the caller drops whatever was decoded.
struct StreamSource {
    ByteCursor cursor;
    const LoadOptions &options;
    qint64 length = 0;
    qint64 eocAt = -1;
};

OPJ_SIZE_T readStream(void *buffer, OPJ_SIZE_T size, void *userData)
{
    auto *source = static_cast<StreamSource *>(userData);
    const qint64 pos = source->cursor.pos();
    if (source->options.cancelled() || pos >= source->length)
        return OPJ_SIZE_T(-1);
    const qint64 wanted = std::min<qint64>(qint64(std::min<OPJ_SIZE_T>(size, INT64_MAX)), source->length - pos);
    const qint64 got = source->cursor.read(buffer, wanted);
    if (got <= 0)
        return OPJ_SIZE_T(-1);
    if (source->eocAt >= 0) {
        static constexpr unsigned char eoc[2] = {0xFF, 0xD9};
        for (qint64 i = 0; i < 2; ++i) {
            const qint64 at = source->eocAt + i - pos;
            if (at >= 0 && at < got)
                static_cast<unsigned char *>(buffer)[at] = eoc[i];
        }
    }
    return OPJ_SIZE_T(got);
}

// Skipping past the end lands on the end, as a file seek past it would
// leave the next read empty.
OPJ_OFF_T skipStream(OPJ_OFF_T size, void *userData)
{
    auto *source = static_cast<StreamSource *>(userData);
    const qint64 target = source->cursor.pos() + size;
    if (target < 0)
        return -1;
    source->cursor.seek(std::min(target, source->length));
    return size;
}

OPJ_BOOL seekStream(OPJ_OFF_T offset, void *userData)
{
    auto *source = static_cast<StreamSource *>(userData);
    return offset <= source->length && source->cursor.seek(offset) ? OPJ_TRUE : OPJ_FALSE;
}

// What the library said, kept instead of printed. Once the header has been
// read, any complaint (a tile-part longer than the file, a stream that ends
// early) means the picture is incomplete even when the library decodes on.
struct Messages {
    bool decoding = false;
    bool damaged = false;
    QString first;
};

void noteMessage(const char *text, void *userData)
{
    auto *messages = static_cast<Messages *>(userData);
    if (!messages)
        return;
    if (messages->decoding)
        messages->damaged = true;
    if (messages->first.isEmpty() && text)
        messages->first = QString::fromLatin1(text).trimmed();
}

void ignoreMessage(const char *, void *) {}

struct StreamDestroy {
    void operator()(opj_stream_t *s) const { opj_stream_destroy(s); }
};
struct CodecDestroy {
    void operator()(opj_codec_t *c) const { opj_destroy_codec(c); }
};
struct ImageDestroy {
    void operator()(opj_image_t *i) const { opj_image_destroy(i); }
};

qint64 ceilShift(qint64 value, int shift) { return (value + (qint64(1) << shift) - 1) >> shift; }

// The first component's extent at a reduction, as OpenJPEG works it out:
// from the image area's corners on the component's grid, so an area that
// does not start at 0 can come out a pixel narrower than the width halved.
QSize reducedSize(const j2k::Codestream &codestream, int reduce)
{
    const qint64 dx = codestream.components.empty() ? 1 : std::max<qint64>(codestream.components[0].dx, 1);
    const qint64 dy = codestream.components.empty() ? 1 : std::max<qint64>(codestream.components[0].dy, 1);
    const auto extent = [reduce](qint64 from, qint64 to, qint64 step) {
        return ceilShift((to + step - 1) / step, reduce) - ceilShift((from + step - 1) / step, reduce);
    };
    return QSize(int(extent(codestream.x0, codestream.x1, dx)), int(extent(codestream.y0, codestream.y1, dy)));
}

// The largest reduction whose image is still at least `least` on both
// sides, below the number of resolution levels.
int chooseReduce(const j2k::Codestream &codestream, QSize least, int levels)
{
    int reduce = 0;
    while (reduce + 1 < levels) {
        const QSize next = reducedSize(codestream, reduce + 1);
        if (next.width() < least.width() || next.height() < least.height())
            break;
        ++reduce;
    }
    return reduce;
}


// For a file cut short: the output rows of the first component that lie
// in rows of tiles whose every tile was decoded.
std::vector<bool> rowsOfWholeTileRows(const j2k::Codestream &codestream, const opj_image_comp_t &first)
{
    std::vector<bool> rows(first.h, false);
    const int reduce = int(first.factor);
    const qint64 dy = std::max<qint64>(first.dy, 1);
    const auto rowOf = [&](qint64 gridY) {
        return ceilShift((gridY + dy - 1) / dy, reduce) - ceilShift((qint64(codestream.y0) + dy - 1) / dy, reduce);
    };
    for (quint32 ty = 0; ty < codestream.tilesDown; ++ty) {
        const auto tileRow = codestream.tilesPresent.begin() + qint64(ty) * codestream.tilesAcross;
        if (!std::all_of(tileRow, tileRow + codestream.tilesAcross, [](bool present) { return present; }))
            continue;
        const qint64 top = std::max<qint64>(codestream.y0, codestream.tileY0 + qint64(ty) * codestream.tileHeight);
        const qint64 bottom =
            std::min<qint64>(codestream.y1, codestream.tileY0 + qint64(ty + 1) * codestream.tileHeight);
        for (qint64 y = std::max<qint64>(rowOf(top), 0); y < std::min<qint64>(rowOf(bottom), qint64(first.h)); ++y)
            rows[size_t(y)] = true;
    }
    return rows;
}

}  // namespace

LoadResult readJpeg2000(ByteSource &source, const LoadOptions &options, RowSink &sink)
{
    // The declarations first: OpenJPEG allocates from them before it
    // reads any data, so they are checked before it sees the file.
    j2k::Codestream codestream;
    QString error;
    switch (j2k::readCodestream(source, codestream, error)) {
    case j2k::ReadStatus::NotJpeg2000: return failed(QStringLiteral("not a JPEG 2000 file"));
    case j2k::ReadStatus::Damaged: return failed(error);
    case j2k::ReadStatus::Ok: break;
    }
    const qint64 fullWidth = codestream.width();
    const qint64 fullHeight = codestream.height();
    if (fullWidth > kMaxImageSide || fullHeight > kMaxImageSide || fullWidth * fullHeight > kMaxImagePixels)
        return failed(QStringLiteral("image too large"),
                      QSize(int(std::min<qint64>(fullWidth, INT_MAX)), int(std::min<qint64>(fullHeight, INT_MAX))));
    // The picture is the first component's grid: a first component
    // subsampled on the reference grid gives a smaller image.
    const QSize fullSize = reducedSize(codestream, 0);
    if (fullSize.isEmpty())
        return failed(QStringLiteral("JPEG 2000 header is inconsistent"));

    // A file cut inside a tile-part: the tile-parts before the cut are
    // decoded as a whole codestream, and rows of tiles never reached stay
    // background. Strict decoding refuses the cut tile-part itself.
    const qint64 cutEnd = codestream.wholeTilePartsEnd;
    const bool cutShort = codestream.cutShort;
    if (cutShort &&
        (cutEnd + 2 > source.size() || std::none_of(codestream.tilesPresent.begin(), codestream.tilesPresent.end(),
                                                    [](bool present) { return present; })))
        return failed(QStringLiteral("JPEG 2000 data is cut short"), fullSize);

    int reduce = 0;
    if (options.leastSize)
        reduce = chooseReduce(codestream, options.leastSize(fullSize), codestream.fewestResolutions());
    // Component planes, tile buffers and code-block structures: OpenJPEG
    // allocates them all inside one call, so the budget holds them first.
    MemoryReservation reservation = reserveDecodeMemory(j2k::decodeMemory(codestream, reduce), options.cancel);
    if (!reservation.granted())
        return options.cancelled() ? cancelledLoad(fullSize) : failed(QStringLiteral("image too large"), fullSize);

    ProgressReporter progress(options.progress);
    progress.report(0, 1);

    std::unique_ptr<opj_stream_t, StreamDestroy> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream)
        return failed(QStringLiteral("out of memory"), fullSize);
    StreamSource streamSource{ByteCursor(source), options, cutShort ? cutEnd + 2 : source.size(),
                              cutShort ? cutEnd : -1};
    opj_stream_set_user_data(stream.get(), &streamSource, nullptr);
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(streamSource.length));
    opj_stream_set_read_function(stream.get(), readStream);
    opj_stream_set_skip_function(stream.get(), skipStream);
    opj_stream_set_seek_function(stream.get(), seekStream);

    std::unique_ptr<opj_codec_t, CodecDestroy> codec(
        opj_create_decompress(codestream.container == j2k::Container::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec)
        return failed(QStringLiteral("out of memory"), fullSize);
    Messages messages;
    opj_set_error_handler(codec.get(), noteMessage, &messages);
    opj_set_warning_handler(codec.get(), noteMessage, &messages);
    opj_set_info_handler(codec.get(), ignoreMessage, nullptr);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return failed(QStringLiteral("cannot set up the JPEG 2000 decoder"), fullSize);
    // Callers decode several files in parallel already; the library adds no
    // threads of its own, whatever OPJ_NUM_THREADS says.
    opj_codec_set_threads(codec.get(), 0);
    // Lenient decoding of a file cut short reads code-block data past what
    // the tile holds: a truncated file fails instead.
    opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);

    opj_image_t *rawImage = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &rawImage)) {
        opj_image_destroy(rawImage);
        return failed(messages.first.isEmpty() ? QStringLiteral("cannot read the JPEG 2000 header") : messages.first,
                      fullSize);
    }
    std::unique_ptr<opj_image_t, ImageDestroy> image(rawImage);
    // OpenJPEG must have read the header the checks were made on.
    if (image->x0 != codestream.x0 || image->y0 != codestream.y0 || image->x1 != codestream.x1 ||
        image->y1 != codestream.y1 || image->numcomps != codestream.components.size())
        return failed(QStringLiteral("JPEG 2000 header is inconsistent"), fullSize);
    if (reduce > 0 && !opj_set_decoded_resolution_factor(codec.get(), OPJ_UINT32(reduce)))
        return failed(QStringLiteral("JPEG 2000 resolution levels are inconsistent"), fullSize);

    if (options.cancelled())
        return cancelledLoad(fullSize);
    messages.decoding = true;
    messages.first.clear();
    const bool decoded =
        opj_decode(codec.get(), stream.get(), image.get()) && opj_end_decompress(codec.get(), stream.get());
    // The code-block structures go now; the planes stay until the rows are out.
    codec.reset();
    stream.reset();
    if (options.cancelled())
        return cancelledLoad(fullSize);

    // A decode that failed partway can leave planes of another size than
    // the header promised (a broken channel definition, say): those are
    // not the picture at any scale.
    const QSize expected = reducedSize(codestream, reduce);
    if (image->numcomps > 0 && image->comps &&
        (qint64(image->comps[0].w) != expected.width() || qint64(image->comps[0].h) != expected.height()))
        return failed(messages.first.isEmpty() ? QStringLiteral("JPEG 2000 data is damaged or incomplete")
                                               : messages.first,
                      fullSize);

    std::vector<bool> rowsWanted;
    if (cutShort && image->numcomps > 0 && image->comps && image->comps[0].data)
        rowsWanted = rowsOfWholeTileRows(codestream, image->comps[0]);
    const j2k::RowsOutcome rows = j2k::putRows(*image, fullSize, options, sink, cutShort ? &rowsWanted : nullptr);
    if (rows == j2k::RowsOutcome::Cancelled || options.cancelled())
        return cancelledLoad(fullSize);
    if (rows == j2k::RowsOutcome::Refused)
        return failed(QStringLiteral("image too large"), fullSize);
    error = messages.first.isEmpty() ? QStringLiteral("JPEG 2000 data is damaged or incomplete") : messages.first;
    if (cutShort && decoded)
        error = QStringLiteral("JPEG 2000 data is cut short");
    if (rows == j2k::RowsOutcome::Unusable || sink.rowsPut() == 0)
        return failed(error, fullSize);
    if (!decoded || messages.damaged || cutShort)
        return rowsResult(LoadStatus::Partial, fullSize, error);
    progress.finish();
    return rowsResult(LoadStatus::Ok, fullSize);
}

}  // namespace orlin::imageio::detail
