/*
 * A QLabel turned into a pressable link. The first constructed label installs an accessibility
 * factory, so screen readers get a link with a press action. Enter, Space, a completed left click
 * and the accessible press all go through activate(), which emits activated(). pressed_ carries a
 * left press over to its release, so a click counts only when both happen on the label. When the
 * label has focus, paintEvent draws the style's focus frame over the label's own painting.
 */
#include "LinkLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace orlin {

namespace {

// A QLabel reads to a screen reader as static text; this one is a link
// that can be pressed.
class AccessibleLinkLabel : public QAccessibleWidget {
public:
    explicit AccessibleLinkLabel(LinkLabel *label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        // The factory builds this interface only for LinkLabel objects, so the static_cast holds.
        const auto *label = static_cast<const LinkLabel *>(widget());
        // With no accessible name set, the shown text names the link. Every other kind of text
        // comes from the base class.
        if (t == QAccessible::Name && label->accessibleName().isEmpty())
            return label->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == QAccessibleActionInterface::pressAction())
            static_cast<LinkLabel *>(widget())->activate();
    }
};

// Qt calls each installed factory with the object's class name, which includes the namespace.
// Returning null leaves the object to other factories or to Qt's default.
QAccessibleInterface *linkLabelAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("orlin::LinkLabel"))
        return new AccessibleLinkLabel(static_cast<LinkLabel *>(object));
    return nullptr;
}

}  // namespace

LinkLabel::LinkLabel(QWidget *parent) : QLabel(parent)
{
    // A function-local static runs this once per process, so the factory is installed a single
    // time however many labels are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(linkLabelAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    setPalette(pal);
}

void LinkLabel::activate() { emit activated(); }

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // KeypadModifier is accepted so the keypad's Enter counts. Combinations such as
        // Shift+Enter or Ctrl+Space go on to QLabel.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            activate();
            return;
        }
        break;
    default: break;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
    if (pressed_)
        event->accept();  // the release must come here too
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Like a button: a press that is released outside does nothing.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared on every release, so a later release with no matching press cannot activate.
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        activate();
}

void LinkLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    // The frame is drawn after QLabel has painted, so it sits on top of the text.
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

}  // namespace orlin
