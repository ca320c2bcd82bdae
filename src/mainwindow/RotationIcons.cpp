/*
 * Paints the rotation glyphs onto a transparent pixmap, drawing on a 16-unit grid scaled to the
 * requested size. The three turning glyphs share drawArcArrow, which strokes an arc and puts a
 * filled arrowhead at its end.
 */
#include "RotationIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace orlin {

namespace {

// An arc around centre from startDeg over spanDeg (Qt's convention:
// counter-clockwise for positive spans) with an arrowhead at its end.
void drawArcArrow(QPainter &p, QPointF centre, double radius, double startDeg, double spanDeg)
{
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    arc.arcMoveTo(box, startDeg);
    arc.arcTo(box, startDeg, spanDeg);
    p.drawPath(arc);

    // Screen y grows downward while Qt's angles turn counter-clockwise, so the sine is negated.
    // For a start of 0 and a span of 180, the end is at π and the tip at centre + (-5, 0).
    const double end = (startDeg + spanDeg) * std::numbers::pi / 180.0;
    const QPointF tip = centre + QPointF(radius * std::cos(end), -radius * std::sin(end));
    const double turn = spanDeg >= 0 ? 1.0 : -1.0;
    // The tangent of (cos, -sin) is (-sin, -cos); turn reverses it for negative spans. For
    // TurnLeft, ending at π, along is (0, 1), which points downward.
    const QPointF along(-std::sin(end) * turn, -std::cos(end) * turn);  // direction of travel
    const QPointF across(-along.y(), along.x());
    // The head's point lies 2.5 units ahead of the tip, and its base 1.5 behind, 3 units to either
    // side.
    const QPolygonF head{tip + along * 2.5, tip - along * 1.5 + across * 3.0, tip - along * 1.5 - across * 3.0};
    // The head is filled with the pen colour; this brush stays set on the painter.
    p.setBrush(p.pen().color());
    p.drawPolygon(head);
}

}  // namespace

QIcon rotationIcon(RotationGlyph glyph, const QColor &colour, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The scale factor is size / 16, so a size of 32 doubles every coordinate below.
    p.scale(size / 16.0, size / 16.0);
    p.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF centre(8.0, 9.0);
    switch (glyph) {
    case RotationGlyph::Upright:
        // The upright arrow is a shaft from y 14.5 up to 5, with a filled triangle whose point is
        // at y 1.5.
        p.drawLine(QPointF(8.0, 14.5), QPointF(8.0, 5.0));
        p.setBrush(colour);
        p.drawPolygon(QPolygonF{QPointF(8.0, 1.5), QPointF(4.0, 6.0), QPointF(12.0, 6.0)});
        break;
    case RotationGlyph::TurnLeft: drawArcArrow(p, centre, 5.0, 0.0, 180.0); break;
    // Starting at -60° and spanning 300° leaves a 60° gap at the lower right.
    case RotationGlyph::HalfTurn: drawArcArrow(p, centre, 5.0, -60.0, 300.0); break;
    case RotationGlyph::TurnRight: drawArcArrow(p, centre, 5.0, 180.0, -180.0); break;
    }
    return QIcon(pixmap);
}

}  // namespace orlin
