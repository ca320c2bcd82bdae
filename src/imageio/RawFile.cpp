#include "RawFile.h"

#include "MemoryBudget.h"

#include <cmath>

namespace orlin::imageio::detail {

// Without their callbacks LibRaw says nothing of memory and data errors; it
// still counts the data errors (error_count()).
RawFile::RawFile(ByteSource &source, qint64 windowBytes)
    : stream_(source, windowBytes),
      processor_(std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_MEMERR_CALLBACK | LIBRAW_OPIONS_NO_DATAERR_CALLBACK))
{
    // Sensor data larger than the whole decode budget is refused by LibRaw
    // itself before it allocates (identification is not limited by it).
    processor_->imgdata.params.max_raw_memory_mb = unsigned(kDecodeMemoryBudget >> 20);
}

int RawFile::open() { return processor_->open_datastream(&stream_); }

QSize RawFile::developedSize() const
{
    const libraw_image_sizes_t &sizes = processor_->imgdata.sizes;
    double width = sizes.width;
    double height = sizes.height;
    // As LibRaw's adjust_sizes_info_only() works them out, without the
    // swap for the orientation.
    if (const int fujiWidth = processor_->is_fuji_rotated()) {
        const double step = std::sqrt(0.5);
        width = std::floor(fujiWidth / step);
        height = std::floor((sizes.height - fujiWidth) / step);
    }
    if (sizes.pixel_aspect < 0.995 && sizes.pixel_aspect > 0)
        height = std::floor(height / sizes.pixel_aspect + 0.5);
    else if (sizes.pixel_aspect > 1.005)
        width = std::floor(width * sizes.pixel_aspect + 0.5);
    if (!(width >= 1 && height >= 1 && width <= 1e9 && height <= 1e9))
        return {};
    return {int(width), int(height)};
}

// LibRaw's flip values for the four turns; a mirrored orientation has no
// turn the program could apply.
int RawFile::exifOrientation() const
{
    switch (processor_->imgdata.sizes.flip) {
    case 0: return 1;
    case 3: return 3;
    case 5: return 8;
    case 6: return 6;
    default: return 0;
    }
}

QString rawErrorText(int code) { return QString::fromLatin1(libraw_strerror(code)); }

}  // namespace orlin::imageio::detail
