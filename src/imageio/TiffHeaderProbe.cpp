/*
 * Reads image size and EXIF orientation from a classic or BigTIFF file without decoding it. The
 * byte order and format picked from the first bytes of head go into a TiffLayout, which every
 * later field read goes through. From there it reads the first directory's entry count and then
 * all its entries through source. Among the entries, width, height and orientation are taken, and
 * the EXIF pointer tag is noted.
 */
#include "HeaderProbes.h"

#include <algorithm>
#include <climits>

namespace orlin::imageio::probe {

// ---- TIFF -------------------------------------------------------------------

namespace {

struct TiffLayout {
    bool bigEndian = false;
    bool bigTiff = false;  // 64-bit offsets and counts, 20-byte entries

    // Joins bytes starting at at, first byte most significant when big-endian; little-endian bytes
    // 2A 00 give 42. It checks no bounds, so callers size the buffer first.
    quint64 unsignedAt(const QByteArray &b, qsizetype at, int bytes) const
    {
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const int index = bigEndian ? i : bytes - 1 - i;
            value = (value << 8) | uchar(b[at + index]);
        }
        return value;
    }
    int countBytes() const { return bigTiff ? 8 : 2; }
    int offsetBytes() const { return bigTiff ? 8 : 4; }
    qint64 entrySize() const { return bigTiff ? 20 : 12; }
};

}  // namespace

void readTiff(ByteSource &source, const QByteArray &head, ImageHeader &header)
{
    constexpr quint16 kTypeShort = 3;
    constexpr quint16 kTypeLong = 4;
    constexpr quint16 kTypeLong8 = 16;
    // More entries than this in one directory means a corrupt file; TIFF
    // decoders refuse such directories too.
    constexpr quint64 kMostEntries = 4096;

    if (head.size() < 8)
        return;
    TiffLayout layout;
    // Any head not starting "MM" is read little-endian.
    layout.bigEndian = head.startsWith("MM");
    const quint64 version = layout.unsignedAt(head, 2, 2);
    if (version == 43) {
        // BigTIFF: offset size 8, a reserved 0, then the 64-bit IFD0 offset.
        if (head.size() < 16 || layout.unsignedAt(head, 4, 2) != 8 || layout.unsignedAt(head, 6, 2) != 0)
            return;
        layout.bigTiff = true;
    } else if (version != 42) {
        return;
    }

    // The first directory's offset sits at byte 4 (4 bytes) in classic TIFF and at byte 8 (8
    // bytes) in BigTIFF.
    const quint64 ifdOffset = layout.unsignedAt(head, 4 * (layout.bigTiff ? 2 : 1), layout.offsetBytes());
    if (ifdOffset > quint64(source.size()))
        return;
    QByteArray countBytes;
    if (!source.readExact(qint64(ifdOffset), layout.countBytes(), countBytes))
        return;
    const quint64 entryCount = layout.unsignedAt(countBytes, 0, layout.countBytes());
    // The cap bounds the read below to at most 4096 × 20 = 81920 bytes.
    if (entryCount > kMostEntries)
        return;
    QByteArray entries;
    const qint64 entriesStart = qint64(ifdOffset) + layout.countBytes();
    if (!source.readExact(entriesStart, qint64(entryCount) * layout.entrySize(), entries))
        return;

    qint64 width = 0;
    qint64 height = 0;
    bool orientationSeen = false;
    // An entry holds tag (2), type (2) and count (4 or 8 bytes), so the value starts at byte 8 of
    // 12 or byte 12 of 20.
    const int valueField = layout.bigTiff ? 12 : 8;
    for (quint64 i = 0; i < entryCount; ++i) {
        const qsizetype entry = qsizetype(i) * layout.entrySize();
        const quint64 tag = layout.unsignedAt(entries, entry, 2);
        const quint64 type = layout.unsignedAt(entries, entry + 2, 2);
        const quint64 count = layout.unsignedAt(entries, entry + 4, layout.offsetBytes());
        // A value that fits the entry sits left-justified in its value field.
        const auto value = [&]() -> qint64 {
            if (count < 1)
                return 0;
            switch (type) {
            case kTypeShort: return qint64(layout.unsignedAt(entries, entry + valueField, 2));
            case kTypeLong: return qint64(layout.unsignedAt(entries, entry + valueField, 4));
            case kTypeLong8:
                if (!layout.bigTiff)
                    return 0;
                // Clamped so the signed cast stays positive while still exceeding INT_MAX.
                return qint64(std::min<quint64>(layout.unsignedAt(entries, entry + valueField, 8), INT_MAX + 1ull));
            default: return 0;
            }
        };
        switch (tag) {
        case 256:
            // The first nonzero width wins; a zero or unreadable value lets a later entry replace
            // it.
            if (width == 0)
                width = value();
            break;
        case 257:
            if (height == 0)
                height = value();
            break;
        case 0x0112:
            if (!orientationSeen) {
                orientationSeen = true;
                // Only a single SHORT counts; values outside 1..8 give 0.
                const qint64 orientation = type == kTypeShort && count == 1 ? value() : 0;
                header.exifOrientation = orientation >= 1 && orientation <= 8 ? int(orientation) : 0;
            }
            break;
        // The EXIF directory is only flagged, not followed.
        case 0x8769: header.hasExif = true; break;
        default: break;
        }
    }
    setSize(header, width, height);
}

}  // namespace orlin::imageio::probe
