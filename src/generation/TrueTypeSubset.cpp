/*
 * Builds a smaller TrueType font file from a QRawFont's own tables, keeping the outlines of only
 * some glyphs. trueTypeSubset() checks the tables with hasTrueTypeOutlines() and reads every
 * glyph's range in 'glyf' through glyphOffsets(). It then collects the requested glyphs, glyph 0
 * and, through components(), every part of a composite glyph. A new 'glyf' and a 32-bit 'loca' are
 * written so that each glyph id stays in place, and dropped glyphs become empty. sfntFile() puts
 * the tables together with their directory and sets head's checkSumAdjustment over the finished
 * file.
 */
#include "TrueTypeSubset.h"

#include <QtEndian>

#include <algorithm>
#include <map>
#include <vector>

namespace orlin::pdf {

namespace {

// These helpers do no bounds checking of their own, so each caller must make sure the bytes at
// `at` exist before reading or writing.
quint16 u16(const QByteArray &b, qsizetype at) { return qFromBigEndian<quint16>(b.constData() + at); }
quint32 u32(const QByteArray &b, qsizetype at) { return qFromBigEndian<quint32>(b.constData() + at); }

void put16(QByteArray &b, qsizetype at, quint16 v) { qToBigEndian<quint16>(v, b.data() + at); }
void put32(QByteArray &b, qsizetype at, quint32 v) { qToBigEndian<quint32>(v, b.data() + at); }

void append16(QByteArray &b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

void append32(QByteArray &b, quint32 v)
{
    append16(b, quint16(v >> 16));
    append16(b, quint16(v & 0xFFFF));
}

// The sum of a table's big-endian 32-bit words, the last one padded with
// zeros, as the table directory and checkSumAdjustment want it.
quint32 tableChecksum(const QByteArray &table)
{
    quint32 sum = 0;
    // Example: for a 6-byte table, whole is 4, so one full word is added. The last two bytes 0xAA
    // 0xBB then become the word 0xAABB0000.
    const qsizetype whole = table.size() & ~qsizetype(3);
    for (qsizetype i = 0; i < whole; i += 4)
        sum += u32(table, i);
    quint32 last = 0;
    for (qsizetype i = whole; i < table.size(); ++i)
        last |= quint32(uchar(table[i])) << (24 - 8 * (i - whole));
    return sum + last;
}

constexpr qsizetype kHeadSize = 54;
constexpr qsizetype kHeadChecksumAdjustment = 8;
constexpr qsizetype kHeadIndexToLocFormat = 50;
constexpr qsizetype kMaxpNumGlyphs = 4;

// Where each glyph's outline lies in 'glyf', from 'loca'. Empty when the
// table does not fit the glyph count or its offsets run backwards or past
// the end of 'glyf'.
std::vector<quint32> glyphOffsets(const QByteArray &loca, bool longOffsets, int glyphCount, qsizetype glyfSize)
{
    // 'loca' has one more entry than there are glyphs, because glyph i spans offsets[i] to
    // offsets[i + 1]. The short format stores each offset halved, so a stored 0x0010 means byte
    // 32.
    const qsizetype entries = qsizetype(glyphCount) + 1;
    if (loca.size() < entries * (longOffsets ? 4 : 2))
        return {};
    std::vector<quint32> offsets(size_t(entries), 0);
    for (qsizetype i = 0; i < entries; ++i) {
        offsets[size_t(i)] = longOffsets ? u32(loca, i * 4) : quint32(u16(loca, i * 2)) * 2;
        if (offsets[size_t(i)] > quint32(glyfSize) || (i > 0 && offsets[size_t(i)] < offsets[size_t(i - 1)]))
            return {};
    }
    return offsets;
}

// The glyphs a composite glyph is made of (none for a simple one).
std::vector<quint32> components(const QByteArray &glyf, quint32 begin, quint32 end)
{
    constexpr quint16 kArgsAreWords = 0x0001;
    constexpr quint16 kHaveScale = 0x0008;
    constexpr quint16 kMoreComponents = 0x0020;
    constexpr quint16 kHaveXYScale = 0x0040;
    constexpr quint16 kHaveTwoByTwo = 0x0080;
    std::vector<quint32> found;
    // A negative numberOfContours marks a composite glyph. Its records start after the 10-byte
    // glyph header of the contour count and bounding box, so a glyph shorter than that yields no
    // components.
    if (end < begin + 10 || qint16(u16(glyf, begin)) >= 0)
        return found;
    quint32 at = begin + 10;
    quint16 flags = kMoreComponents;
    // Each record is flags and a glyph index, then 2 or 4 bytes of arguments, then an optional
    // scale of 2, 4 or 8 bytes. The loop ends when the more-components flag is clear or when the
    // next record would pass `end`.
    while ((flags & kMoreComponents) && at + 4 <= end) {
        flags = u16(glyf, at);
        found.push_back(u16(glyf, at + 2));
        at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
        if (flags & kHaveScale)
            at += 2;
        else if (flags & kHaveXYScale)
            at += 4;
        else if (flags & kHaveTwoByTwo)
            at += 8;
    }
    return found;
}

// An sfnt file of the tables, sorted by tag, with head's checkSumAdjustment set.
QByteArray sfntFile(const std::map<QByteArray, QByteArray> &tables)
{
    const int count = int(tables.size());
    int powerOfTwo = 1;
    int log2 = 0;
    // The directory's search fields come from the largest power of two not above the table count.
    // With 6 tables that power is 4, so searchRange is 64, entrySelector is 2 and rangeShift is
    // 32.
    while (powerOfTwo * 2 <= count) {
        powerOfTwo *= 2;
        ++log2;
    }
    QByteArray file;
    append32(file, 0x00010000);
    append16(file, quint16(count));
    append16(file, quint16(powerOfTwo * 16));
    append16(file, quint16(log2));
    append16(file, quint16(count * 16 - powerOfTwo * 16));
    // The table data starts after the 12-byte offset header and one 16-byte directory entry per
    // table.
    qsizetype offset = 12 + qsizetype(count) * 16;
    qsizetype headAt = -1;
    QByteArray body;
    for (const auto &[tag, table] : tables) {  // std::map: sorted by tag, as the directory must be
        file += tag;
        append32(file, tableChecksum(table));
        append32(file, quint32(offset));
        append32(file, quint32(table.size()));
        if (tag == "head")
            headAt = offset;
        QByteArray padded = table;
        // Padding each table to a multiple of 4 keeps the next one aligned, while the directory
        // still records the unpadded length.
        padded.append((4 - padded.size() % 4) % 4, '\0');
        body += padded;
        offset += padded.size();
    }
    file += body;
    if (headAt >= 0)
        put32(file, headAt + kHeadChecksumAdjustment, 0xB1B0AFBAu - tableChecksum(file));
    return file;
}

}  // namespace

bool hasTrueTypeOutlines(const QRawFont &font)
{
    if (!font.isValid())
        return false;
    for (const char *tag : {"glyf", "loca", "hhea", "hmtx"}) {
        if (font.fontTable(tag).isEmpty())
            return false;
    }
    return font.fontTable("head").size() >= kHeadSize && font.fontTable("maxp").size() >= 6;
}

QByteArray trueTypeSubset(const QRawFont &font, const std::set<quint32> &keep)
{
    if (!hasTrueTypeOutlines(font))
        return {};
    QByteArray head = font.fontTable("head");
    const QByteArray maxp = font.fontTable("maxp");
    const QByteArray loca = font.fontTable("loca");
    const QByteArray glyf = font.fontTable("glyf");
    const int glyphCount = u16(maxp, kMaxpNumGlyphs);
    const bool longOffsets = qint16(u16(head, kHeadIndexToLocFormat)) == 1;
    const std::vector<quint32> offsets = glyphOffsets(loca, longOffsets, glyphCount, glyf.size());
    if (offsets.empty())
        return {};

    // The glyphs shown, .notdef, and every component of those, however deep.
    std::vector<bool> kept(size_t(glyphCount), false);
    // This is a depth-first worklist. The kept flags stop a glyph from being visited twice, so a
    // component cycle also ends. Ids at or past glyphCount, whether requested or named as
    // components, are skipped.
    std::vector<quint32> pending(keep.begin(), keep.end());
    pending.push_back(0);
    while (!pending.empty()) {
        const quint32 glyph = pending.back();
        pending.pop_back();
        if (glyph >= quint32(glyphCount) || kept[glyph])
            continue;
        kept[glyph] = true;
        // offsets has glyphCount + 1 entries, so glyph + 1 is always a valid index here.
        for (const quint32 component : components(glyf, offsets[glyph], offsets[glyph + 1]))
            pending.push_back(component);
    }

    QByteArray newGlyf;
    QByteArray newLoca;
    for (int glyph = 0; glyph < glyphCount; ++glyph) {
        // Every glyph id gets a 'loca' entry. A dropped glyph's entry equals the next one, which
        // gives it an empty outline and keeps all later ids unchanged.
        append32(newLoca, quint32(newGlyf.size()));
        if (kept[size_t(glyph)]) {
            newGlyf += glyf.mid(offsets[size_t(glyph)], offsets[size_t(glyph) + 1] - offsets[size_t(glyph)]);
            // Each kept outline is padded so that the offset of the next glyph stays a multiple of
            // 4.
            newGlyf.append((4 - newGlyf.size() % 4) % 4, '\0');
        }
    }
    append32(newLoca, quint32(newGlyf.size()));

    put16(head, kHeadIndexToLocFormat, 1);  // the new 'loca' has 32-bit offsets
    put32(head, kHeadChecksumAdjustment, 0);
    std::map<QByteArray, QByteArray> tables{
        {"head", head},    {"maxp", maxp},    {"hhea", font.fontTable("hhea")}, {"hmtx", font.fontTable("hmtx")},
        {"loca", newLoca}, {"glyf", newGlyf},
    };
    // The hinting tables are copied unchanged when the font has them, since the kept outlines'
    // instructions may depend on them.
    for (const char *tag : {"cvt ", "fpgm", "prep"}) {
        const QByteArray table = font.fontTable(tag);
        if (!table.isEmpty())
            tables.emplace(QByteArray(tag), table);
    }
    return sfntFile(tables);
}

}  // namespace orlin::pdf
