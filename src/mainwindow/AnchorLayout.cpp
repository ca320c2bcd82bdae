#include "AnchorLayout.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace orlin {

namespace {

struct Span {
    int start;
    int length;
};

// One axis of place(): the designed span inside a designed extent, moved or
// stretched for the current extent.
Span placeSpan(Span designed, bool nearEdge, bool farEdge, int designedExtent, int extent)
{
    const int growth = extent - designedExtent;
    if (nearEdge && farEdge)
        return {designed.start, std::max(0, designed.length + growth)};
    if (farEdge)
        return {designed.start + growth, designed.length};
    if (nearEdge || designedExtent <= 0)
        return {designed.start, designed.length};
    // Unanchored: the centre keeps its share of the extent.
    const double centre = designed.start + designed.length / 2.0;
    const double movedCentre = centre * extent / designedExtent;
    return {qRound(movedCentre - designed.length / 2.0), designed.length};
}

}  // namespace

AnchorLayout::AnchorLayout(QObject *parent) : QObject(parent) {}

void AnchorLayout::setDesignedSize(QWidget *container, QSize designedSize)
{
    if (container == nullptr)
        return;
    m_designedSizes.insert(container, designedSize);
    watch(container);
    relayout(container);
}

void AnchorLayout::add(QWidget *widget, QRect designedRect, Anchors anchors)
{
    if (widget == nullptr || widget->parentWidget() == nullptr)
        return;
    QWidget *container = widget->parentWidget();
    const QSize containerDesign = designedSizeOf(container);

    std::erase_if(m_entries, [widget](const Entry &e) { return e.widget == widget; });
    m_entries.push_back({widget, container, designedRect, anchors});
    // A widget that holds anchored children of its own is measured against
    // its designed size, whatever size it happens to have now.
    m_designedSizes.insert(widget, designedRect.size());
    watch(widget);
    watch(container);

    widget->setGeometry(place(designedRect, anchors, containerDesign, container->size()));
}

QRect AnchorLayout::place(QRect designedRect, Anchors anchors, QSize designedContainer, QSize container)
{
    const Span x = placeSpan({designedRect.x(), designedRect.width()}, anchors.testFlag(Left), anchors.testFlag(Right),
                             designedContainer.width(), container.width());
    const Span y = placeSpan({designedRect.y(), designedRect.height()}, anchors.testFlag(Top), anchors.testFlag(Bottom),
                             designedContainer.height(), container.height());
    return {x.start, y.start, x.length, y.length};
}

bool AnchorLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched->isWidgetType())
        relayout(static_cast<QWidget *>(watched));
    return QObject::eventFilter(watched, event);
}

QSize AnchorLayout::designedSizeOf(QWidget *container)
{
    const auto it = m_designedSizes.constFind(container);
    if (it != m_designedSizes.cend())
        return *it;
    const QSize current = container->size();
    m_designedSizes.insert(container, current);
    return current;
}

void AnchorLayout::watch(QWidget *object)
{
    if (m_watched.contains(object))
        return;
    m_watched.insert(object, true);
    object->installEventFilter(this);
    // Entries and designed sizes are keyed by address; drop them with the
    // widget so a later widget at the same address starts afresh.
    connect(object, &QObject::destroyed, this, [this, object] { forget(object); });
}

void AnchorLayout::relayout(QWidget *container)
{
    const auto design = m_designedSizes.constFind(container);
    if (design == m_designedSizes.cend())
        return;
    const QSize designedContainer = *design;
    const QSize current = container->size();
    for (const Entry &e : m_entries) {
        if (e.container == container && e.widget)
            e.widget->setGeometry(place(e.designedRect, e.anchors, designedContainer, current));
    }
}

void AnchorLayout::forget(QObject *object)
{
    std::erase_if(m_entries, [object](const Entry &e) { return e.widget.isNull() || e.container == object; });
    m_designedSizes.remove(object);
    m_watched.remove(object);
}

}  // namespace orlin
