#pragma once

// Keeps widgets placed relative to the edges of their parent widget when the
// parent is resized, the way a designed form does: every widget remembers the
// rect it was designed at, the size its parent was designed at, and the edges
// it is anchored to.
//
// Per axis (shown horizontally; vertically the same with Top and Bottom):
//   Left + Right   keeps both distances: the widget stretches;
//   Right only     keeps the distance to the right edge: the widget moves;
//   Left only      stays where it was designed;
//   neither        keeps its centre at the same proportion of the parent's
//                  width; its size does not change.
//
// Containers nest: a registered widget may itself hold registered widgets,
// which are then placed against its current size whenever it changes.

#include <QFlags>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace orlin {

class AnchorLayout : public QObject {
public:
    enum Edge { Left = 0x1, Top = 0x2, Right = 0x4, Bottom = 0x8 };
    Q_DECLARE_FLAGS(Anchors, Edge)

    explicit AnchorLayout(QObject *parent = nullptr);

    // The size container was designed at. Needed only for a container that
    // is not itself registered and may already have another size when its
    // first child is added; otherwise its size at that moment is taken.
    void setDesignedSize(QWidget *container, QSize designedSize);

    // Registers widget (which must have a parent widget) at designedRect in
    // its parent's coordinates and places it for the parent's current size at
    // once. Registering the same widget again replaces its entry.
    void add(QWidget *widget, QRect designedRect, Anchors anchors);

    // Where a widget designed at designedRect in a container designed at
    // designedContainer stands when the container is container big.
    static QRect place(QRect designedRect, Anchors anchors, QSize designedContainer, QSize container);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QPointer<QWidget> widget;
        QWidget *container;
        QRect designedRect;
        Anchors anchors;
    };

    QSize designedSizeOf(QWidget *container);
    void watch(QWidget *container);
    void relayout(QWidget *container);
    void forget(QObject *object);

    std::vector<Entry> m_entries;
    QHash<const QObject *, QSize> m_designedSizes;
    QHash<const QObject *, bool> m_watched;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AnchorLayout::Anchors)

}  // namespace orlin
