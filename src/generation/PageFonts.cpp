#include "PageFonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace orlin {

int logicalDpi()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const int dpi = qRound(screen->logicalDotsPerInchY());
            if (dpi > 0)
                return dpi;
        }
    }
    return 96;
}

int pointsToPixels(int points, int dpi)
{
    const qint64 n = qint64(points) * dpi;
    return int(n >= 0 ? (n + 36) / 72 : (n - 36) / 72);
}

namespace {

QFont sizedFont(const QString &family, int points, int dpi)
{
    QFont font(family);
    // Substitution (Arial -> Liberation Sans) is left to the system; a face
    // it does not know at all becomes its sans serif.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, pointsToPixels(points, dpi)));
    // Pages are the same whatever the screen: left to its default, the
    // hinting follows the desktop's scale (none at all once the interface
    // is scaled), and the page's glyphs with it.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

}  // namespace

int textHeight(const QFont &font)
{
    const QFontMetricsF m(font);
    return int(std::ceil(m.ascent())) + int(std::ceil(m.descent()));
}

int textAscent(const QFont &font) { return int(std::ceil(QFontMetricsF(font).ascent())); }

QFont headerFont(const SheetSettings &s, int dpi)
{
    QFont font = sizedFont(s.FntName, s.FntSize, dpi);
    font.setBold(s.FntBold);
    font.setItalic(s.FntItalic);
    font.setUnderline(s.FntUnderLine);
    font.setStrikeOut(s.FntStrikeOut);
    return font;
}

QFont captionFont(int dpi) { return sizedFont(QStringLiteral("MS Sans Serif"), 8, dpi); }

}  // namespace orlin
