#pragma once

// A line of text as the glyphs that show it: which font each comes from
// (fallback fonts included, as the screen chooses them), where it stands,
// and which characters it stands for, so a document can draw the glyphs
// and still give the text back when copied.

#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <vector>

namespace orlin {

struct PlacedGlyph {
    QRawFont font;  // at the size it is drawn
    quint32 glyph = 0;
    QPointF position;  // its origin relative to the start of the baseline (y down)
    QString text;      // the characters it shows; empty for the second and later glyphs of a character
};

struct PlacedText {
    std::vector<PlacedGlyph> glyphs;  // from left to right
    qreal width = 0;                  // the line's advance
};

// Lays out text on one line in font, as QPainter::drawText() does; line
// breaks count as blanks.
PlacedText placeGlyphs(const QString &text, const QFont &font);

}  // namespace orlin
