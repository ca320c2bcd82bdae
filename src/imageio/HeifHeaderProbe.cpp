#include "HeaderProbes.h"

#include "HeifFile.h"

#include <libheif/heif.h>

#include <algorithm>

namespace orlin::imageio::probe {

namespace {

// An ftyp box longer than this is not one a HEIF writer makes.
constexpr quint32 kMaxFtypSize = 4096;

bool isHeifBrand(const QByteArray &head, qsizetype at)
{
    static constexpr const char *kBrands[] = {"heic", "heix", "heim", "heis", "hevc",
                                              "hevx", "mif1", "msf1", "avif", "avis"};
    for (const char *brand : kBrands) {
        if (std::equal(brand, brand + 4, head.constData() + at))
            return true;
    }
    return false;
}

}  // namespace

// The major brand, then the compatible brands as far as the box and the
// bytes at hand reach: writers name HEIF in either place, and put brands of
// their own beside it.
bool looksLikeHeif(const QByteArray &head)
{
    constexpr qsizetype kMajorBrandAt = 8;
    constexpr qsizetype kCompatibleBrandsAt = 16;
    if (head.size() < kCompatibleBrandsAt || head.mid(4, 4) != "ftyp")
        return false;
    const quint32 boxSize = be32(head, 0);
    if (boxSize < kCompatibleBrandsAt || boxSize > kMaxFtypSize)
        return false;
    if (isHeifBrand(head, kMajorBrandAt))
        return true;
    const qsizetype end = std::min<qsizetype>(boxSize, head.size());
    for (qsizetype at = kCompatibleBrandsAt; at + 4 <= end; at += 4) {
        if (isHeifBrand(head, at))
            return true;
    }
    return false;
}

// libheif reads the boxes that describe the images (ftyp, meta and what it
// holds: item locations, properties, Exif items) and none of the coded
// pictures. The EXIF orientation is left at 0 on purpose: a HEIF decode
// applies the file's own transforms, which that orientation only repeats.
void readHeif(ByteSource &source, ImageHeader &header)
{
    try {
        detail::HeifFile file(source);
        // Zeros stand in for bytes the source could not give: nothing read
        // then is to be trusted.
        if (!file.open() || file.readFailed())
            return;
        const detail::HeifHandlePtr primary = file.primaryImage();
        if (!primary)
            return;
        const QSize size = detail::heifImageSize(*primary);
        setSize(header, size.width(), size.height());
        header.hasExif = heif_image_handle_get_number_of_metadata_blocks(primary.get(), "Exif") > 0;
    } catch (...) {
        // Nothing libheif throws leaves a probe: the header stays unread.
        header.width = 0;
        header.height = 0;
        header.hasExif = false;
    }
}

}  // namespace orlin::imageio::probe
