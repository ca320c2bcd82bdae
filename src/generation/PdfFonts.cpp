/*
 * Gathers the faces and glyphs the pages use, then writes each face as PDF font objects when the
 * document is complete. fontFor first maps a raw font to a face index by exact match in known_,
 * then by a key built from the names, weight, style and head table, so one face at several sizes
 * shares one font object. Pages call useGlyph while drawing, which records each glyph's width in
 * thousandths of the em and the characters it stands for. writeAll turns each face's glyphs into a
 * /W array and a ToUnicode map, plus an embedded subset for faces whose embedded flag is set.
 */
#include "PdfFonts.h"

#include "PdfSyntax.h"
#include "TrueTypeSubset.h"

#include <QtEndian>

#include <algorithm>
#include <set>

namespace orlin::pdf {

namespace {

// The fields are separated by NUL bytes, so neighbouring fields cannot run together into the same
// key.
QByteArray faceKey(const QRawFont &font)
{
    // The head table tells apart two files that carry the same names.
    return font.familyName().toUtf8() + '\0' + font.styleName().toUtf8() + '\0' + QByteArray::number(font.weight()) +
           '\0' + QByteArray::number(int(font.style())) + '\0' + font.fontTable("head");
}

// The six capital letters before a subset font's name, different for every
// face of the document.
QByteArray subsetTag(int index)
{
    // The tag is base 26 written from the right: index 27 gives AAAABB, and index 0 stays AAAAAA.
    QByteArray tag(6, 'A');
    for (int i = 5; i >= 0 && index > 0; --i, index /= 26)
        tag[i] = char('A' + index % 26);
    return tag;
}

// The ToUnicode map: each glyph code to the characters it shows.
QByteArray toUnicodeMap(const std::map<quint32, QString> &characters)
{
    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A block holds at most 100 entries.
    auto it = characters.begin();
    // Each pass writes one bfchar block, so 250 glyphs give blocks of 100, 100 and 50 entries.
    while (it != characters.end()) {
        QByteArray block;
        int count = 0;
        for (; it != characters.end() && count < 100; ++it, ++count) {
            // The code is the glyph id in four hex digits. The characters are UTF-16 code units,
            // so a surrogate pair becomes eight digits.
            block += '<' + hex4(it->first) + "> <";
            for (const QChar c : it->second)
                block += hex4(c.unicode());
            block += ">\n";
        }
        map += QByteArray::number(count) + " beginbfchar\n" + block + "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return map;
}

// The /W array: runs of consecutive glyph ids with their widths.
QByteArray widthArray(const std::map<quint32, double> &widths)
{
    QByteArray array = "[";
    // Starting at -2 means the first glyph never continues a run, even glyph 0.
    qint64 previous = -2;
    for (const auto &[glyph, width] : widths) {
        // Consecutive ids share one bracket: glyphs 3, 4 and 7 with widths 500, 600 and 700 give [
        // 3 [500 600] 7 [700] ].
        if (qint64(glyph) != previous + 1) {
            if (previous >= 0)
                array += "]";
            array += ' ' + QByteArray::number(glyph) + " [";
        } else {
            array += ' ';
        }
        array += number(width);
        previous = glyph;
    }
    if (previous >= 0)
        array += "]";
    // An empty map yields "[ ]".
    array += " ]";
    return array;
}

// A glyph's advance in thousandths of the em from the font's 'hmtx' table,
// whose last advance serves every glyph after it.
std::optional<double> hmtxWidth(const QByteArray &hhea, const QByteArray &hmtx, int unitsPerEm, quint32 glyph)
{
    // numberOfHMetrics is the 16-bit value at offset 34, so hhea needs 36 bytes. A zero
    // units-per-em would divide by zero.
    if (hhea.size() < 36 || unitsPerEm <= 0)
        return std::nullopt;
    const quint32 metrics = qFromBigEndian<quint16>(hhea.constData() + 34);
    if (metrics == 0)
        return std::nullopt;
    // Glyphs past the last full metric reuse it: with 50 metrics, glyph 80 reads entry 49.
    const quint32 entry = std::min(glyph, metrics - 1);
    // Each entry is 4 bytes with the advance in the first 2, so entry e needs 4e + 2 bytes.
    if (hmtx.size() < qsizetype(entry) * 4 + 2)
        return std::nullopt;
    // This scales font units to thousandths of the em: an advance of 1024 in a 2048-unit em gives
    // 500.
    return qFromBigEndian<quint16>(hmtx.constData() + entry * 4) * 1000.0 / unitsPerEm;
}

}  // namespace

std::optional<double> PdfFonts::designWidth(const Face &face, quint32 glyph)
{
    return hmtxWidth(face.hhea, face.hmtx, face.font.unitsPerEm(), glyph);
}

int PdfFonts::fontFor(const QRawFont &font)
{
    // A raw font already seen skips building the key, which copies the head table.
    for (const auto &[raw, index] : known_) {
        if (raw == font)
            return index;
    }
    const QByteArray key = faceKey(font);
    int index = -1;
    for (size_t i = 0; i < faces_.size(); ++i) {
        if (faces_[i].key == key)
            index = int(i);
    }
    if (index < 0) {
        Face face;
        face.key = key;
        face.font = font;
        // The Type 0 object number is reserved now, so pages can refer to it before writeAll
        // writes it.
        face.object = writer_.newObject();
        face.embedded = hasTrueTypeOutlines(font);
        face.hhea = font.fontTable("hhea");
        face.hmtx = font.fontTable("hmtx");
        faces_.push_back(std::move(face));
        index = int(faces_.size()) - 1;
    }
    // Every new raw font is remembered, even one that matched an existing face, so the next lookup
    // at this size matches in the first loop.
    known_.emplace_back(font, index);
    return index;
}

QByteArray PdfFonts::resourceName(int font) const { return "F" + QByteArray::number(font + 1); }

double PdfFonts::useGlyph(int font, const QRawFont &sized, quint32 glyph, const QString &characters)
{
    // font must be an index returned by fontFor; it is not range-checked.
    Face &face = faces_[size_t(font)];
    auto found = face.glyphs.find(glyph);
    if (found == face.glyphs.end()) {
        // The font's own advance where it has one; the raw font's is
        // rounded to the size it was met at.
        std::optional<double> width = designWidth(face, glyph);
        // Without usable hmtx data, the sized advance is scaled by the pixel size: an advance of 6
        // at pixel size 12 gives 500. A zero pixel size leaves 0.
        if (!width) {
            QPointF advance;
            width = 0.0;
            if (sized.advancesForGlyphIndexes(&glyph, &advance, 1, QRawFont::UseDesignMetrics) && sized.pixelSize() > 0)
                width = advance.x() * 1000.0 / sized.pixelSize();
        }
        // The first use of a glyph fixes its width, and later uses at other sizes get the stored
        // value.
        found = face.glyphs.emplace(glyph, Glyph{*width, QString()}).first;
    }
    // A glyph first met without characters takes those of a later use.
    if (found->second.characters.isEmpty())
        found->second.characters = characters;
    return found->second.width;
}

bool PdfFonts::writeAll()
{
    // The loop stops at the first face that fails, leaving the later faces unwritten.
    for (size_t i = 0; i < faces_.size(); ++i) {
        if (!writeFace(int(i), faces_[i]))
            return false;
    }
    return !writer_.failed();
}

bool PdfFonts::writeFace(int index, const Face &face)
{
    const QRawFont &font = face.font;
    std::set<quint32> used;
    std::map<quint32, double> widths;
    std::map<quint32, QString> characters;
    // Every used glyph gets a width, but only glyphs with characters enter the ToUnicode map.
    for (const auto &[glyph, g] : face.glyphs) {
        used.insert(glyph);
        widths.emplace(glyph, g.width);
        if (!g.characters.isEmpty())
            characters.emplace(glyph, g.characters);
    }
    const QByteArray program = face.embedded ? trueTypeSubset(font, used) : QByteArray();
    const QByteArray postScriptName = nameText(font.familyName() + QLatin1Char('-') + font.styleName());
    // Only a non-empty program gets the tag: face index 1 gives AAAAAB+ before the name.
    const QByteArray baseFont = program.isEmpty() ? postScriptName : subsetTag(index) + '+' + postScriptName;

    // Metrics in thousandths of the em, as the descriptor wants them.
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : 1.0;
    // QRawFont's metrics are in pixels at its size, so dividing by the pixel size gives
    // thousandths of the em. A zero size falls back to 1.
    const double perPixel = 1000.0 / pixels;
    const double ascent = font.ascent() * perPixel;
    // QRawFont gives the descent as a positive distance, so it is negated to lie below the
    // baseline.
    const double descent = -font.descent() * perPixel;
    QByteArray box = "[0 " + number(descent) + " 1000 " + number(ascent) + "]";
    const QByteArray head = font.fontTable("head");
    // head holds xMin, yMin, xMax and yMax as signed 16-bit font units at offsets 36 to 42. When
    // the table is shorter, the ascent and descent box above stands.
    if (head.size() >= 44 && font.unitsPerEm() > 0) {
        const double perUnit = 1000.0 / font.unitsPerEm();
        const auto at = [&head](int offset) { return qint16(qFromBigEndian<quint16>(head.constData() + offset)); };
        box = "[" + number(at(36) * perUnit) + ' ' + number(at(38) * perUnit) + ' ' + number(at(40) * perUnit) + ' ' +
              number(at(42) * perUnit) + "]";
    }
    double italicAngle = 0;
    const QByteArray post = font.fontTable("post");
    // post begins with a 4-byte version followed by the italic angle in 16.16 fixed point, hence
    // the division by 65536.
    if (post.size() >= 8)
        italicAngle = qint32(qFromBigEndian<quint32>(post.constData() + 4)) / 65536.0;
    const bool italic = font.style() != QFont::StyleNormal;

    // All numbers are reserved before any object is written, so each object can refer to the
    // others.
    const int descendant = writer_.newObject();
    const int descriptor = writer_.newObject();
    const int toUnicode = writer_.newObject();
    const int file = program.isEmpty() ? 0 : writer_.newObject();

    writer_.write(face.object, "<< /Type /Font /Subtype /Type0 /BaseFont /" + baseFont +
                                   " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(descendant) +
                                   " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>");
    // /CIDToGIDMap /Identity makes the codes on the pages the glyph ids themselves, and /DW 1000
    // covers any glyph missing from /W.
    writer_.write(descendant, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + baseFont +
                                  " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                  " /FontDescriptor " +
                                  QByteArray::number(descriptor) + " 0 R /DW 1000 /W " + widthArray(widths) +
                                  " /CIDToGIDMap /Identity >>");
    // Flag 4 marks the font as symbolic, and 64 marks it as italic.
    QByteArray described = "<< /Type /FontDescriptor /FontName /" + baseFont + " /Flags " +
                           QByteArray::number(4 | (italic ? 64 : 0)) + " /FontBBox " + box + " /ItalicAngle " +
                           number(italicAngle) + " /Ascent " + number(ascent) + " /Descent " + number(descent) +
                           " /CapHeight " + number(font.capHeight() * perPixel) + " /StemV 80";
    if (file)
        described += " /FontFile2 " + QByteArray::number(file) + " 0 R";
    writer_.write(descriptor, described + " >>");
    writer_.writeStream(toUnicode, "/Filter /FlateDecode", flate(toUnicodeMap(characters)));
    // /Length1 carries the uncompressed program size, which the compressed stream does not show.
    if (file)
        writer_.writeStream(file, "/Length1 " + QByteArray::number(program.size()) + " /Filter /FlateDecode",
                            flate(program));
    return !writer_.failed();
}

}  // namespace orlin::pdf
