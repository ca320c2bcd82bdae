#include "HeaderProbes.h"

#include <algorithm>

namespace orlin::imageio::probe {

// ---- JPEG 2000 ----------------------------------------------------------------

void readJ2kCodestreamSize(ByteSource &source, qint64 at, ImageHeader &header)
{
    // SOC, SIZ marker, Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz
    QByteArray siz;
    if (!source.readExact(at, 24, siz) || !startsWithBytes(siz, "\xFF\x4F\xFF\x51", 4))
        return;
    const qint64 xsiz = be32(siz, 8);
    const qint64 ysiz = be32(siz, 12);
    const qint64 xosiz = be32(siz, 16);
    const qint64 yosiz = be32(siz, 20);
    setSize(header, xsiz - xosiz, ysiz - yosiz);
}

namespace {

struct Jp2Box {
    QByteArray type;
    qint64 contentStart = 0;
    qint64 end = 0;  // may lie past the limit when the file is truncated
};

// The box at pos within [pos, limit); false when its header is missing or
// its length is impossible.
bool readJp2Box(ByteSource &source, qint64 pos, qint64 limit, Jp2Box &box)
{
    QByteArray head;
    if (!source.readExact(pos, 8, head))
        return false;
    box.type = head.mid(4, 4);
    quint64 length = be32(head, 0);
    qint64 headerSize = 8;
    if (length == 1) {  // 64-bit length follows the type
        QByteArray extended;
        if (!source.readExact(pos + 8, 8, extended))
            return false;
        length = be64(extended, 0);
        headerSize = 16;
    } else if (length == 0) {  // runs to the end
        length = quint64(limit - pos);
    }
    if (length < quint64(headerSize))
        return false;
    box.contentStart = pos + headerSize;
    box.end = length > quint64(source.size()) ? source.size() + 1 : pos + qint64(length);
    return true;
}

}  // namespace

void readJp2(ByteSource &source, ImageHeader &header)
{
    const qint64 fileEnd = source.size();
    Jp2Box box;
    for (qint64 pos = kJp2SignatureSize; pos < fileEnd && readJp2Box(source, pos, fileEnd, box); pos = box.end) {
        if (box.type == "jp2h") {
            // The image header box inside gives height, then width.
            const qint64 jp2hEnd = std::min(box.end, fileEnd);
            Jp2Box child;
            for (qint64 at = box.contentStart; at < jp2hEnd && readJp2Box(source, at, jp2hEnd, child); at = child.end) {
                QByteArray ihdr;
                if (child.type == "ihdr" && source.readExact(child.contentStart, 8, ihdr)) {
                    setSize(header, be32(ihdr, 4), be32(ihdr, 0));
                    return;
                }
            }
            return;
        }
        if (box.type == "jp2c") {  // codestream without a usable header box
            readJ2kCodestreamSize(source, box.contentStart, header);
            return;
        }
    }
}

}  // namespace orlin::imageio::probe
