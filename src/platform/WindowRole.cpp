#include "WindowRole.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace orlin {

namespace {

constexpr char kWindowRoleProperty[] = "orlinAnnouncedAsWindow";

// Asked for the most derived class first: a marked widget gets its
// interface here, every other object the toolkit's own.
QAccessibleInterface *windowRoleFactory(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !widget->property(kWindowRoleProperty).toBool() ||
        className != QLatin1String(widget->metaObject()->className()))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

}  // namespace

void announceAsWindow(QWidget *window)
{
    static const bool installed = [] {
        QAccessible::installFactory(windowRoleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    window->setProperty(kWindowRoleProperty, true);
}

}  // namespace orlin
