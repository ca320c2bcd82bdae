#include "HeifFile.h"

#include "HeifTopLevelBoxes.h"


#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace orlin::imageio::detail {

namespace {

using Reading = HeifFile::Reading;

// libheif's plugins (libde265, dav1d, aom) are registered once per process;
// the library counts its initialisations, and the one made here is never
// undone, so decodes on any thread may start at any time.
void initialiseLibheif()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

QString errorText(const heif_error &error)
{
    const QString text = QString::fromUtf8(error.message ? error.message : "");
    return text.isEmpty() ? QStringLiteral("cannot decode HEIF") : text;
}

// The payloads of the top-level 'mdat' boxes, where the coded data lies.
std::vector<std::pair<qint64, qint64>> mediaDataPayloads(ByteSource &source)
{
    std::vector<std::pair<qint64, qint64>> payloads;
    for (const TopLevelBox &box : topLevelBoxes(source)) {
        if (box.type == "mdat")
            payloads.emplace_back(box.payload, box.end);
    }
    return payloads;
}

bool zeroed(const Reading &reading, qint64 from, qint64 to)
{
    return std::any_of(reading.zeroed.begin(), reading.zeroed.end(), [&](const std::pair<qint64, qint64> &range) {
        return from >= range.first && to <= range.second;
    });
}

// The callbacks return 0 on success. libheif asks whether the data reaches
// far enough before it reads, and asserts that a read it has checked that
// way succeeds: so a read inside the data never fails. Once the cancel flag
// is set, or the source fails, it is answered with zeros and remembered;
// libheif then fails or decodes nonsense, soon, and the caller drops it.
int64_t position(void *userData) { return static_cast<Reading *>(userData)->position; }

int readBytes(void *data, size_t size, void *userData)
{
    auto *reading = static_cast<Reading *>(userData);
    const qint64 available = reading->source.size() - reading->position;
    if (size == 0)
        return 0;
    if (available <= 0 || size > quint64(available))
        return 1;
    const qint64 from = reading->position;
    reading->position += qint64(size);
    if (reading->cancel && reading->cancel->load(std::memory_order_relaxed))
        reading->cancelled = true;
    if (reading->cancelled || reading->failed || zeroed(*reading, from, from + qint64(size))) {
        std::memset(data, 0, size);
        return 0;
    }
    qint64 got = 0;
    try {
        got = reading->source.readInto(from, data, qint64(size));
    } catch (...) {
        got = 0;
    }
    if (got != qint64(size)) {
        reading->failed = true;
        std::memset(data, 0, size);
    }
    return 0;
}

int seekTo(int64_t position, void *userData)
{
    auto *reading = static_cast<Reading *>(userData);
    if (position < 0 || position > reading->source.size())
        return 1;
    reading->position = position;
    return 0;
}

// The data never grows: it holds the target or never will.
heif_reader_grow_status waitForFileSize(int64_t targetSize, void *userData)
{
    auto *reading = static_cast<Reading *>(userData);
    return targetSize <= reading->source.size() ? heif_reader_grow_status_size_reached
                                                : heif_reader_grow_status_size_beyond_eof;
}

heif_reader makeReader()
{
    heif_reader reader{};
    reader.reader_api_version = 1;
    reader.get_position = position;
    reader.read = readBytes;
    reader.seek = seekTo;
    reader.wait_for_file_size = waitForFileSize;
    return reader;
}

const heif_reader kReader = makeReader();

}  // namespace

void HeifHandleRelease::operator()(const heif_image_handle *handle) const { heif_image_handle_release(handle); }

void HeifImageRelease::operator()(const heif_image *image) const { heif_image_release(image); }

void HeifFile::ContextFree::operator()(heif_context *context) const { heif_context_free(context); }

QSize heifImageSize(const heif_image_handle &handle)
{
    return {heif_image_handle_get_width(&handle), heif_image_handle_get_height(&handle)};
}

HeifFile::HeifFile(ByteSource &source, const std::atomic<bool> *cancel) : reading_{source, cancel, 0, false, false, {}}
{}

HeifFile::~HeifFile() = default;

bool HeifFile::open()
{
    initialiseLibheif();
    context_.reset(heif_context_alloc());
    if (!context_) {
        error_ = QStringLiteral("out of memory");
        return false;
    }
    heif_context_set_maximum_image_size_limit(context_.get(), kHeifMaxSide);
    // Tiles of a grid image are decoded on the calling thread. libheif
    // 1.15's threads read the tiles' data through one stream at once and
    // mix them up (a 2 x 2 grid of four colours decoded as four tiles of
    // the first, measured); and the engine decodes several images at once
    // already.
    heif_context_set_max_decoding_threads(context_.get(), 0);
    heif_error result{};
    try {
        reading_.zeroed = mediaDataPayloads(reading_.source);
        result = heif_context_read_from_reader(context_.get(), &kReader, &reading_, nullptr);
        reading_.zeroed.clear();
    } catch (...) {
        reading_.zeroed.clear();
        throw;
    }
    if (result.code != heif_error_Ok) {
        error_ = errorText(result);
        context_.reset();
        return false;
    }
    return true;
}

HeifHandlePtr HeifFile::primaryImage()
{
    if (!context_) {
        error_ = QStringLiteral("file not open");
        return nullptr;
    }
    heif_image_handle *handle = nullptr;
    const heif_error result = heif_context_get_primary_image_handle(context_.get(), &handle);
    HeifHandlePtr owned(handle);
    if (result.code != heif_error_Ok) {
        error_ = errorText(result);
        return nullptr;
    }
    if (!handle) {
        error_ = QStringLiteral("no primary image");
        return nullptr;
    }
    return owned;
}

uint32_t HeifFile::primaryItemId()
{
    heif_item_id id = 0;
    if (!context_ || heif_context_get_primary_image_ID(context_.get(), &id).code != heif_error_Ok)
        return 0;
    return id;
}

}  // namespace orlin::imageio::detail
