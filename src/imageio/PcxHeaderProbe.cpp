#include "HeaderProbes.h"

namespace orlin::imageio::probe {

// ---- PCX and DCX --------------------------------------------------------------

// The fixed fields of a PCX header that say it is one; the plane count is
// checked only when that much of the header is present.
bool looksLikePcx(const QByteArray &b)
{
    if (b.size() < 4 || uchar(b[0]) != 0x0A || uchar(b[1]) > 5 || uchar(b[2]) > 1)
        return false;
    const uchar bits = uchar(b[3]);
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8)
        return false;
    if (b.size() > 65) {
        const uchar planes = uchar(b[65]);
        if (planes < 1 || planes > 4)
            return false;
    }
    return true;
}

void readPcxSize(const QByteArray &pcxHeader, ImageHeader &header)
{
    if (pcxHeader.size() < kPcxHeaderSize || !looksLikePcx(pcxHeader))
        return;
    const qint64 xmin = le16(pcxHeader, 4);
    const qint64 ymin = le16(pcxHeader, 6);
    const qint64 xmax = le16(pcxHeader, 8);
    const qint64 ymax = le16(pcxHeader, 10);
    setSize(header, xmax - xmin + 1, ymax - ymin + 1);
}

void readDcx(ByteSource &source, const QByteArray &head, ImageHeader &header)
{
    if (head.size() < 8)
        return;
    const quint32 firstPage = le32(head, 4);  // 0 ends the page table
    QByteArray pcxHeader;
    if (firstPage < 8 || !source.readExact(firstPage, kPcxHeaderSize, pcxHeader))
        return;
    readPcxSize(pcxHeader, header);
}

}  // namespace orlin::imageio::probe
