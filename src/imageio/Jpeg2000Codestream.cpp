#include "Jpeg2000Codestream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orlin::imageio::detail::j2k {

namespace {

constexpr quint16 kSoc = 0xFF4F;
constexpr quint16 kSiz = 0xFF51;
constexpr quint16 kCod = 0xFF52;
constexpr quint16 kCoc = 0xFF53;
constexpr quint16 kSot = 0xFF90;
constexpr quint16 kSod = 0xFF93;
constexpr quint16 kEoc = 0xFFD9;

// OpenJPEG refuses more tiles than this, and more tile-parts than 255 per tile.
constexpr qint64 kMaxTiles = 65535;
constexpr qint64 kMaxTileParts = kMaxTiles * 255;
// The fewest bytes a tile can take: a tile-part header (SOT) and SOD.
constexpr qint64 kLeastTileBytes = 14;
// Bounds on walking structures a file could make endless.
constexpr int kMaxBoxes = 4096;
constexpr int kMaxMarkersPerHeader = 65536;
constexpr size_t kMaxStyles = 256;

using Bytes = std::vector<uchar>;

// Exactly length bytes from offset into out, or false.
bool readBytes(ByteSource &source, qint64 offset, qint64 length, Bytes &out)
{
    if (offset < 0 || length < 0 || offset > source.size() || length > source.size() - offset)
        return false;
    out.resize(size_t(length));
    return length == 0 || source.readInto(offset, out.data(), length) == length;
}

// Callers check that the bytes are there.
quint16 be16(const Bytes &b, size_t at) { return quint16(b[at] << 8 | b[at + 1]); }
quint32 be32(const Bytes &b, size_t at) { return quint32(be16(b, at)) << 16 | be16(b, at + 2); }
quint64 be64(const Bytes &b, size_t at) { return quint64(be32(b, at)) << 32 | be32(b, at + 4); }

qint64 ceilDiv(qint64 a, qint64 b) { return (a + b - 1) / b; }

// ---- JP2 boxes ----------------------------------------------------------

struct Box {
    char type[4] = {};
    qint64 contentStart = 0;
    qint64 end = 0;  // may lie past the data when the file is cut short
};

bool isBox(const Box &box, const char (&type)[5]) { return std::memcmp(box.type, type, 4) == 0; }

bool readBox(ByteSource &source, qint64 pos, qint64 limit, Box &box)
{
    Bytes head;
    if (!readBytes(source, pos, 8, head))
        return false;
    std::memcpy(box.type, head.data() + 4, 4);
    quint64 length = be32(head, 0);
    qint64 headerSize = 8;
    if (length == 1) {  // a 64-bit length follows the type
        Bytes extended;
        if (!readBytes(source, pos + 8, 8, extended))
            return false;
        length = be64(extended, 0);
        headerSize = 16;
    } else if (length == 0) {  // runs to the end
        length = quint64(limit - pos);
    }
    if (length < quint64(headerSize))
        return false;
    box.contentStart = pos + headerSize;
    box.end = length > quint64(limit - pos) ? limit + 1 : pos + qint64(length);
    return true;
}

// Columns of the palette box in a JP2 header box: a palette turns one
// component into that many, each as large as the first.
int paletteColumns(ByteSource &source, const Box &jp2h, qint64 limit)
{
    const qint64 end = std::min(jp2h.end, limit);
    Box child;
    int boxes = 0;
    for (qint64 at = jp2h.contentStart; at < end && ++boxes < kMaxBoxes && readBox(source, at, end, child);
         at = child.end) {
        Bytes pclr;
        if (isBox(child, "pclr") && readBytes(source, child.contentStart, 3, pclr))
            return pclr[2];
    }
    return 0;
}

bool findCodestreamInJp2(ByteSource &source, Codestream &out)
{
    const qint64 limit = source.size();
    Box box;
    int boxes = 0;
    for (qint64 pos = 12; pos < limit && ++boxes < kMaxBoxes && readBox(source, pos, limit, box); pos = box.end) {
        if (isBox(box, "jp2h"))
            out.paletteColumns = std::max(out.paletteColumns, paletteColumns(source, box, limit));
        if (isBox(box, "jp2c")) {
            out.start = box.contentStart;
            out.end = std::min(box.end, limit);
            return true;
        }
    }
    return false;
}

// ---- Marker segments ----------------------------------------------------

// SPcod / SPcoc: decomposition levels, code-block size, style, transform,
// then precinct sizes when the style byte asks for them.
bool readCodingStyle(const Bytes &segment, size_t at, bool precinctsGiven, CodingStyle &style)
{
    if (segment.size() < at + 5)
        return false;
    const int levels = segment[at];
    if (levels + 1 > kMaxResolutions)
        return false;
    style.resolutions = levels + 1;
    style.codeBlockWidth = std::clamp(segment[at + 1] + 2, 2, 10);
    style.codeBlockHeight = std::clamp(segment[at + 2] + 2, 2, 10);
    if (precinctsGiven) {
        if (segment.size() < at + 5 + size_t(style.resolutions))
            return false;
        for (int r = 0; r < style.resolutions; ++r) {
            const uchar sizes = segment[at + 5 + size_t(r)];
            style.precinctWidth[size_t(r)] = sizes & 0x0F;
            style.precinctHeight[size_t(r)] = sizes >> 4;
        }
    }
    return true;
}

// A COD or COC segment (without its marker) into the list of styles.
bool addStyle(quint16 marker, const Bytes &segment, Codestream &out)
{
    Codestream::Style style;
    size_t at = 2;  // past the length
    bool precincts = false;
    if (marker == kCod) {
        if (segment.size() < at + 5)
            return false;
        precincts = (segment[at] & 1) != 0;
        at += 5;  // Scod, progression order, layers, colour transform
    } else {
        const bool wideIndex = out.components.size() > 256;
        if (segment.size() < at + (wideIndex ? 3 : 2))
            return false;
        style.component = wideIndex ? be16(segment, at) : segment[at];
        at += wideIndex ? 2 : 1;
        precincts = (segment[at] & 1) != 0;
        at += 1;
        if (size_t(style.component) >= out.components.size())
            return false;
    }
    if (!readCodingStyle(segment, at, precincts, style.coding))
        return false;
    if (std::find(out.styles.begin(), out.styles.end(), style) == out.styles.end()) {
        if (out.styles.size() >= kMaxStyles)
            return false;
        out.styles.push_back(style);
    }
    return true;
}

bool readSiz(const Bytes &siz, Codestream &out)
{
    // Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz, Csiz
    if (siz.size() < 38)
        return false;
    const int count = be16(siz, 36);
    if (count < 1 || count > 16384 || siz.size() != size_t(38 + 3 * count) || be16(siz, 0) != siz.size())
        return false;
    out.x1 = be32(siz, 4);
    out.y1 = be32(siz, 8);
    out.x0 = be32(siz, 12);
    out.y0 = be32(siz, 16);
    out.tileWidth = be32(siz, 20);
    out.tileHeight = be32(siz, 24);
    out.tileX0 = be32(siz, 28);
    out.tileY0 = be32(siz, 32);
    if (out.x1 <= out.x0 || out.y1 <= out.y0 || out.tileWidth == 0 || out.tileHeight == 0)
        return false;
    // The first tile must start at or before the image and reach into it.
    if (out.tileX0 > out.x0 || out.tileY0 > out.y0 || qint64(out.tileX0) + out.tileWidth <= out.x0 ||
        qint64(out.tileY0) + out.tileHeight <= out.y0)
        return false;
    out.tilesAcross = quint32(ceilDiv(qint64(out.x1) - out.tileX0, out.tileWidth));
    out.tilesDown = quint32(ceilDiv(qint64(out.y1) - out.tileY0, out.tileHeight));
    out.components.resize(size_t(count));
    for (int c = 0; c < count; ++c) {
        Component &component = out.components[size_t(c)];
        component.dx = siz[size_t(38 + 3 * c + 1)];
        component.dy = siz[size_t(38 + 3 * c + 2)];
        if (component.dx == 0 || component.dy == 0)
            return false;
    }
    return true;
}

// The marker at pos and, for a marker with a segment, the segment's
// length; false when the bytes are not there or are not a marker.
bool readMarker(ByteSource &source, qint64 pos, qint64 end, quint16 &marker, quint16 &length)
{
    Bytes head;
    if (pos + 4 > end || !readBytes(source, pos, 4, head))
        return false;
    marker = be16(head, 0);
    length = be16(head, 2);
    return (marker & 0xFF00) == 0xFF00;
}

// The marker segments from pos up to the one that ends the header (SOT
// after the main header, SOD after a tile-part header), taking the coding
// styles; pos is left on the ending marker.
bool readHeaderSegments(ByteSource &source, qint64 &pos, qint64 end, quint16 last, Codestream &out)
{
    for (int markers = 0; markers < kMaxMarkersPerHeader; ++markers) {
        quint16 marker = 0;
        quint16 length = 0;
        if (!readMarker(source, pos, end, marker, length))
            return false;
        if (marker == last || marker == kEoc)
            return true;
        if (length < 2)
            return false;
        if (marker == kCod || marker == kCoc) {
            Bytes segment;
            if (!readBytes(source, pos + 2, length, segment) || !addStyle(marker, segment, out))
                return false;
        }
        pos += 2 + length;
    }
    return false;
}

// Walks the tile-parts from the first SOT: their lengths give each tile's
// bytes, their headers may give tiles their own coding styles, and where
// the data ends inside one, the file is cut short.
bool readTileParts(ByteSource &source, qint64 pos, Codestream &out)
{
    std::vector<qint64> tileBytes(size_t(out.tileCount()), 0);
    out.tilesPresent.assign(tileBytes.size(), false);
    out.wholeTilePartsEnd = pos;
    for (qint64 parts = 0; pos < out.end; ++parts) {
        Bytes sot;
        if (parts >= kMaxTileParts)
            return false;
        if (!readBytes(source, pos, 12, sot)) {
            Bytes last;
            out.cutShort = !readBytes(source, pos, 2, last) || be16(last, 0) != kEoc;
            break;
        }
        if (be16(sot, 0) != kSot)
            break;  // EOC, or whatever OpenJPEG makes of it
        const quint32 tile = be16(sot, 4);
        const quint32 declared = be32(sot, 6);
        if (be16(sot, 2) != 10 || tile >= tileBytes.size() || (declared != 0 && declared < kLeastTileBytes))
            return false;
        const qint64 length = declared == 0 ? out.end - pos : qint64(declared);  // 0: up to EOC
        tileBytes[tile] = std::min(tileBytes[tile] + length, out.end - out.start);
        qint64 header = pos + 12;
        if (pos + length > out.end || !readHeaderSegments(source, header, std::min(out.end, pos + length), kSod, out)) {
            out.cutShort = true;
            break;
        }
        pos += length;
        out.tilesPresent[tile] = true;
        out.wholeTilePartsEnd = pos;
    }
    out.largestTileBytes = *std::max_element(tileBytes.begin(), tileBytes.end());
    return true;
}

}  // namespace

CodingStyle::CodingStyle()
{
    // Precincts not given span their whole resolution level.
    precinctWidth.fill(15);
    precinctHeight.fill(15);
}

int Codestream::fewestResolutions() const
{
    int fewest = kMaxResolutions;
    for (const Style &style : styles)
        fewest = std::min(fewest, style.coding.resolutions);
    return styles.empty() ? 1 : fewest;
}

ReadStatus readCodestream(ByteSource &source, Codestream &out, QString &error)
{
    out = Codestream();
    static constexpr uchar jp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
    Bytes head;
    if (readBytes(source, 0, 12, head) && std::memcmp(head.data(), jp2Signature, 12) == 0) {
        out.container = Container::Jp2;
        if (!findCodestreamInJp2(source, out)) {
            error = QStringLiteral("no codestream in the JPEG 2000 file");
            return ReadStatus::Damaged;
        }
    } else if (readBytes(source, 0, 4, head) && be16(head, 0) == kSoc && be16(head, 2) == kSiz) {
        out.start = 0;
        out.end = source.size();
    } else {
        return ReadStatus::NotJpeg2000;
    }

    error = QStringLiteral("cannot read the JPEG 2000 header");
    Bytes soc;
    Bytes siz;
    if (!readBytes(source, out.start, 6, soc) || be16(soc, 0) != kSoc || be16(soc, 2) != kSiz ||
        !readBytes(source, out.start + 4, be16(soc, 4), siz) || !readSiz(siz, out))
        return ReadStatus::Damaged;
    if (out.tileCount() > kMaxTiles) {
        error = QStringLiteral("too many JPEG 2000 tiles");
        return ReadStatus::Damaged;
    }
    // Every tile takes at least a tile-part header: a short codestream
    // that claims thousands of tiles is damaged, however OpenJPEG would
    // allocate for them.
    if (out.tileCount() * kLeastTileBytes > out.end - out.start) {
        error = QStringLiteral("JPEG 2000 data is too short for its tiles");
        return ReadStatus::Damaged;
    }
    qint64 pos = out.start + 4 + qint64(siz.size());
    if (!readHeaderSegments(source, pos, out.end, kSot, out) || !readTileParts(source, pos, out))
        return ReadStatus::Damaged;
    error.clear();
    return ReadStatus::Ok;
}

}  // namespace orlin::imageio::detail::j2k
