#pragma once

// The font program a PDF document embeds for a TrueType font: built from
// the font's own tables, holding the outlines of the glyphs a document
// shows and nothing of the others.

#include <QByteArray>
#include <QRawFont>

#include <set>

namespace orlin::pdf {

// True when font has TrueType outlines whose tables can be read ('glyf',
// 'loca', 'head', 'hhea', 'hmtx', 'maxp'). Fonts with CFF outlines, bitmap
// fonts and fonts whose tables cannot be read give false.
bool hasTrueTypeOutlines(const QRawFont &font);

// A TrueType font file of font's tables a PDF reader needs (head, hhea,
// maxp, hmtx, loca, glyf and the hinting tables cvt, fpgm, prep) in which
// only .notdef, the glyphs in keep and the components of composite ones
// keep their outlines; the others are empty. Glyph ids are unchanged, so a
// document can name glyphs by the font's own ids. Empty when the tables are
// missing or do not hold together.
QByteArray trueTypeSubset(const QRawFont &font, const std::set<quint32> &keep);

}  // namespace orlin::pdf
