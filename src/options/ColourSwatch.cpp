#include "ColourSwatch.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

namespace orlin {

HoverPanel::HoverPanel(const QString &name, QWidget *parent) : QFrame(parent)
{
    setObjectName(name);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
}

void HoverPanel::setText(const QString &text)
{
    text_ = text;
    update();
}

void HoverPanel::enterEvent(QEnterEvent *event)
{
    setFrameShadow(QFrame::Sunken);
    QFrame::enterEvent(event);
}

void HoverPanel::leaveEvent(QEvent *event)
{
    setFrameShadow(QFrame::Raised);
    QFrame::leaveEvent(event);
}

void HoverPanel::mousePressEvent(QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void HoverPanel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click)
        emit clicked();
}

void HoverPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (text_.isEmpty())
        return;
    QPainter p(this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(contentsRect(), Qt::AlignCenter | Qt::TextShowMnemonic, text_);
}

ColourSwatch::ColourSwatch(const QString &name, QWidget *parent) : HoverPanel(name, parent) { setFixedSize(kSize); }

void ColourSwatch::setColour(Colour colour)
{
    colour_ = colour & 0xFFFFFF;
    update();
}

void ColourSwatch::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(this);
        p.fillRect(contentsRect(), toQColor(colour_));
    }
    HoverPanel::paintEvent(event);
}

std::optional<Colour> chooseStandardColour(QWidget *parent, Colour initial)
{
    const QColor chosen = QColorDialog::getColor(toQColor(initial), parent);
    if (!chosen.isValid())
        return std::nullopt;
    return fromQColor(chosen);
}

}  // namespace orlin
