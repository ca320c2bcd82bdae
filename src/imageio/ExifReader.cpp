#include "ExifReader.h"

#include <QtEndian>

namespace orlin::imageio {

namespace {

constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kTypeShort = 3;
constexpr qint64 kTiffHeaderSize = 8;
constexpr qint64 kIfdEntrySize = 12;

// Reads 16- and 32-bit values in the block's byte order. Callers check the
// bounds first; these only decode.
class TiffBlockView {
public:
    TiffBlockView(const QByteArray &block, bool bigEndian) : block_(block), bigEndian_(bigEndian) {}

    quint16 u16(qint64 at) const
    {
        const uchar *p = data(at);
        return bigEndian_ ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }

    quint32 u32(qint64 at) const
    {
        const uchar *p = data(at);
        return bigEndian_ ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }

private:
    const uchar *data(qint64 at) const { return reinterpret_cast<const uchar *>(block_.constData()) + at; }

    const QByteArray &block_;
    bool bigEndian_;
};

}  // namespace

int orientationFromTiffBlock(const QByteArray &block)
{
    const qint64 size = block.size();
    if (size < kTiffHeaderSize)
        return 0;

    bool bigEndian = false;
    if (block.startsWith("II"))
        bigEndian = false;
    else if (block.startsWith("MM"))
        bigEndian = true;
    else
        return 0;

    const TiffBlockView view(block, bigEndian);
    if (view.u16(2) != 42)
        return 0;

    // All arithmetic in 64 bits: a 32-bit offset near 0xFFFFFFFF plus the
    // entry table cannot wrap around into the block.
    const qint64 ifdOffset = view.u32(4);
    if (ifdOffset < kTiffHeaderSize || ifdOffset + 2 > size)
        return 0;
    const qint64 entryCount = view.u16(ifdOffset);
    const qint64 entriesStart = ifdOffset + 2;
    // The whole directory must lie inside the block; a count that runs past
    // the end means the block is damaged, and nothing in it is trusted.
    if (entriesStart + entryCount * kIfdEntrySize > size)
        return 0;

    // Only IFD0 is read, so there is no chain of offsets to follow and no
    // way to loop.
    for (qint64 i = 0; i < entryCount; ++i) {
        const qint64 entry = entriesStart + i * kIfdEntrySize;
        if (view.u16(entry) != kOrientationTag)
            continue;
        if (view.u16(entry + 2) != kTypeShort || view.u32(entry + 4) != 1)
            return 0;
        // A single SHORT sits left-justified in the 4-byte value field.
        const int value = view.u16(entry + 8);
        return value >= 1 && value <= 8 ? value : 0;
    }
    return 0;
}

}  // namespace orlin::imageio
