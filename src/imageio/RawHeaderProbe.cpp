#include "HeaderProbes.h"

#include "RawFile.h"

namespace orlin::imageio::probe {

namespace {

// LibRaw's identification goes back and forth between a directory and the
// values it points to: a window of this size mostly serves both from one
// read, and keeps what it fetches close to what it needs (16 KB of a 48 MB
// DNG).
constexpr qint64 kProbeWindow = 16 * 1024;

bool isTiff(const QByteArray &head) { return startsWithBytes(head, "II*\0", 4) || startsWithBytes(head, "MM\0*", 4); }

// A classic TIFF whose first directory holds a DNGVersion tag. Only that
// directory's entries are read, and only when there are no more of them
// than a sane file has.
bool carriesDngVersion(ByteSource &source, const QByteArray &head)
{
    constexpr quint16 kDngVersionTag = 0xC612;
    constexpr qint64 kEntrySize = 12;
    constexpr quint16 kMostEntries = 4096;

    if (!isTiff(head) || head.size() < 8)
        return false;
    const bool bigEndian = head.startsWith("MM");
    const qint64 ifdOffset = bigEndian ? be32(head, 4) : le32(head, 4);
    QByteArray countBytes;
    if (ifdOffset < 8 || !source.readExact(ifdOffset, 2, countBytes))
        return false;
    const quint16 count = bigEndian ? be16(countBytes, 0) : le16(countBytes, 0);
    QByteArray entries;
    if (count == 0 || count > kMostEntries || !source.readExact(ifdOffset + 2, count * kEntrySize, entries))
        return false;
    for (qint64 at = 0; at < entries.size(); at += kEntrySize) {
        const quint16 tag = bigEndian ? be16(entries, at) : le16(entries, at);
        if (tag == kDngVersionTag)
            return true;
    }
    return false;
}

}  // namespace

bool looksLikeRaw(ByteSource &source, const QByteArray &head)
{
    // Canon CR2: a TIFF with "CR" after its header.
    if (startsWithBytes(head, "II*\0", 4) && head.size() >= 10 && head[8] == 'C' && head[9] == 'R')
        return true;
    // Canon CR3: an ISO base media file of brand "crx ".
    if (head.size() >= 12 && head.mid(4, 8) == QByteArrayLiteral("ftypcrx "))
        return true;
    if (head.startsWith("FUJIFILMCCD-RAW"))  // Fujifilm RAF
        return true;
    if (head.startsWith("IIRO") || head.startsWith("IIRS") || head.startsWith("MMOR"))  // Olympus ORF
        return true;
    if (startsWithBytes(head, "IIU\0", 4))  // Panasonic RW2
        return true;
    return carriesDngVersion(source, head);
}

// Neither the size nor the orientation is turned: the reader hands over the
// pixels as stored, and the program turns them by exifOrientation. A file
// LibRaw does not open that is a TIFF (a plain TIFF under a RAW's name, or
// a camera LibRaw does not know) is measured as the TIFF it is, which is
// how the reader then decodes it.
void readRaw(ByteSource &source, ImageHeader &header)
{
    detail::RawFile raw(source, kProbeWindow);
    if (raw.open() == LIBRAW_SUCCESS) {
        const QSize size = raw.developedSize();
        setSize(header, size.width(), size.height());
        header.exifOrientation = raw.exifOrientation();
        header.hasExif = header.exifOrientation != 0;
        return;
    }
    const QByteArray head = source.read(0, kPcxHeaderSize);
    if (startsWithBytes(head, "II*\0", 4) || startsWithBytes(head, "MM\0*", 4) || startsWithBytes(head, "II+\0", 4) ||
        startsWithBytes(head, "MM\0+", 4)) {
        header.format = ImageFormat::Tiff;
        readTiff(source, head, header);
    }
}

}  // namespace orlin::imageio::probe
