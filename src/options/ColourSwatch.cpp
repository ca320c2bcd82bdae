/*
 * Implements the button-like panels. HoverPanel turns a left click released inside it, Space,
 * Return or Enter into clicked(), sinks its frame while hovered, and draws its caption and a focus
 * rectangle. ColourSwatch paints its colour underneath all of that. An accessibility factory,
 * installed by the first panel built, gives both classes a button interface whose press action
 * emits clicked(). chooseStandardColour wraps the system colour dialog.
 */
#include "ColourSwatch.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace orlin {

namespace {

// A panel as a push button: named by its caption, else by its label (the
// toolkit's fallback for a widget a label is the buddy of), and pressable.
class AccessibleHoverPanel : public QAccessibleWidget {
public:
    explicit AccessibleHoverPanel(HoverPanel *panel) : QAccessibleWidget(panel, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        const auto *panel = static_cast<const HoverPanel *>(widget());
        // Only when no accessible name is set and a caption exists is the caption used, with every
        // ampersand removed so "&Font" is read as "Font"; otherwise the base class's lookup
        // answers.
        if (t == QAccessible::Name && panel->accessibleName().isEmpty() && !panel->text().isEmpty())
            return QString(panel->text()).remove(QLatin1Char('&'));
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == QAccessibleActionInterface::pressAction())
            emit static_cast<HoverPanel *>(widget())->clicked();
    }
};

QAccessibleInterface *hoverPanelAccessible(const QString &className, QObject *object)
{
    // Matching is on the exact class name, so only these two classes get this interface; returning
    // null leaves every other widget to Qt's other factories and its default.
    if (className == QLatin1String(HoverPanel::staticMetaObject.className()) ||
        className == QLatin1String(ColourSwatch::staticMetaObject.className()))
        return new AccessibleHoverPanel(static_cast<HoverPanel *>(object));
    return nullptr;
}

}  // namespace

HoverPanel::HoverPanel(const QString &name, QWidget *parent) : QFrame(parent)
{
    // A function-local static runs the installation once per process, however many panels are
    // built, and before the first panel can be queried.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(hoverPanelAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(name);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // Tab focus only, so a mouse click does not move the focus to the panel.
    setFocusPolicy(Qt::TabFocus);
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
    // Only a left press arms the click; any other button clears it.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void HoverPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // A drag that leaves the panel before release cancels the click, and a right press followed by
    // a left release gives none.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click)
        emit clicked();
}

void HoverPanel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Auto-repeat is ignored so that holding Space gives a single click; the key is accepted
        // either way, so it does not propagate to the parent widget.
        if (!event->isAutoRepeat())
            emit clicked();
        event->accept();
        return;
    default: QFrame::keyPressEvent(event);
    }
}

void HoverPanel::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    // The repaint lets paintEvent add or remove the focus rectangle.
    update();
}

void HoverPanel::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    update();
}

void HoverPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    if (!text_.isEmpty()) {
        // A disabled panel draws its caption in the palette's disabled button-text colour.
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(contentsRect(), Qt::AlignCenter | Qt::TextShowMnemonic, text_);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The rectangle is inset one pixel from the contents so it stays inside the frame.
        focus.rect = contentsRect().adjusted(1, 1, -1, -1);
        focus.backgroundColor = palette().color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

ColourSwatch::ColourSwatch(const QString &name, QWidget *parent) : HoverPanel(name, parent) { setFixedSize(kSize); }

void ColourSwatch::setColour(Colour colour)
{
    // Only the low 24 bits are kept, so 0x12FFA040 is stored as 0xFFA040.
    colour_ = colour & 0xFFFFFF;
    // What a screen reader says after the label's name.
    setAccessibleDescription(toQColor(colour_).name(QColor::HexRgb).toUpper());
    update();
}

void ColourSwatch::paintEvent(QPaintEvent *event)
{
    {
        // The fill has its own scope so that its painter ends before HoverPanel::paintEvent opens
        // another one on the same widget and draws the frame, caption and focus over the colour.
        QPainter p(this);
        p.fillRect(contentsRect(), toQColor(colour_));
    }
    HoverPanel::paintEvent(event);
}

std::optional<Colour> chooseStandardColour(QWidget *parent, Colour initial)
{
    const QColor chosen = QColorDialog::getColor(toQColor(initial), parent);
    // An invalid colour means the dialog was cancelled.
    if (!chosen.isValid())
        return std::nullopt;
    return fromQColor(chosen);
}

}  // namespace orlin
