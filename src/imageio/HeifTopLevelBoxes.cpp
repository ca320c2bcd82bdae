/*
 * Walks the boxes from offset 0, reading at most 16 header bytes at each box start and jumping by
 * the declared size, so payloads are never read.
 */
#include "HeifTopLevelBoxes.h"

#include <QtEndian>

namespace orlin::imageio::detail {

std::vector<TopLevelBox> topLevelBoxes(ByteSource &source)
{
    constexpr int kMaxTopLevelBoxes = 64;
    std::vector<TopLevelBox> boxes;
    const qint64 end = source.size();
    qint64 at = 0;
    for (int i = 0; i < kMaxTopLevelBoxes && end - at >= 8; ++i) {
        const QByteArray header = source.read(at, 16);
        if (header.size() < 8)
            break;
        const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
        quint64 size = qFromBigEndian<quint32>(bytes);
        qint64 headerSize = 8;
        // Size 1: a 64-bit size follows the type and the header is 16 bytes. Size 0: the box runs
        // to the end of the data, so a box at 100 with end 1000 gets size 900.
        if (size == 1) {
            if (header.size() < 16)
                break;
            size = qFromBigEndian<quint64>(bytes + 8);
            headerSize = 16;
        } else if (size == 0) {
            size = quint64(end - at);
        }
        // A size below the header's own length would not move at forward, so the walk ends there.
        if (size < quint64(headerSize))
            break;
        TopLevelBox box;
        box.type = header.mid(4, 4);
        box.start = at;
        box.payload = at + headerSize;
        box.truncated = size > quint64(end - at);
        box.end = box.truncated ? end : at + qint64(size);
        boxes.push_back(box);
        if (box.truncated)
            break;
        at = box.end;
    }
    return boxes;
}

}  // namespace orlin::imageio::detail
