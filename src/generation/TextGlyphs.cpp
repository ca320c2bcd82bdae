#include "TextGlyphs.h"

#include <QGlyphRun>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>

namespace orlin {

namespace {

QString singleLine(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

}  // namespace

PlacedText placeGlyphs(const QString &input, const QFont &font)
{
    PlacedText placed;
    const QString text = singleLine(input);
    if (text.isEmpty())
        return placed;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // As QPainter::drawText(): the direction follows the text's first
    // strong character.
    option.setTextDirection(Qt::LayoutDirectionAuto);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return placed;
    placed.width = line.naturalTextWidth();
    const qreal baseline = line.ascent();

    // The glyphs of each character (a grapheme cluster) in turn, so every
    // glyph knows its characters. A ligature belongs to the last character
    // it joins; the characters before it, which have no glyph of their
    // own, are carried over to it.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    QString carried;
    int start = 0;
    for (int end = clusters.toNextBoundary(); end > start; start = end, end = clusters.toNextBoundary()) {
        QString characters = carried + text.mid(start, end - start);
        carried.clear();
        bool any = false;
        const QList<QGlyphRun> runs = layout.glyphRuns(start, end - start);
        for (const QGlyphRun &run : runs) {
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            const QRawFont runFont = run.rawFont();
            for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
                const QPointF at(positions[i].x(), positions[i].y() - baseline);
                // A glyph shared by several characters comes once, with all of them.
                const auto same = std::find_if(placed.glyphs.begin(), placed.glyphs.end(), [&](const PlacedGlyph &g) {
                    return g.glyph == glyphs[i] && g.position == at && g.font == runFont;
                });
                if (same != placed.glyphs.end()) {
                    same->text += characters;
                } else {
                    placed.glyphs.push_back({runFont, glyphs[i], at, characters});
                }
                characters.clear();
                any = true;
            }
        }
        if (!any)
            carried = characters;
    }
    std::stable_sort(placed.glyphs.begin(), placed.glyphs.end(),
                     [](const PlacedGlyph &a, const PlacedGlyph &b) { return a.position.x() < b.position.x(); });
    return placed;
}

}  // namespace orlin
