#include "WindowBounds.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace orlin {

namespace {

// Room for a frame the platform has not told yet.
constexpr int kAssumedFrameBorder = 8;

// value moved the least into [low, high]; low wins when high < low.
qint64 into(qint64 value, qint64 low, qint64 high) { return std::max(low, std::min(value, high)); }

// The title bar is the strip along the top of the frame. Worked out in 64
// bits: a stored place may lie anywhere an int can point.
bool titleBarOnAScreen(qint64 left, qint64 top, qint64 frameWidth, qint64 frameHeight, const QList<QRect> &screens)
{
    const qint64 barHeight = std::min<qint64>(kTitleBarHeight, frameHeight);
    const qint64 reachable = std::min<qint64>(kReachableTitleWidth, frameWidth);
    return std::any_of(screens.begin(), screens.end(), [&](const QRect &screen) {
        const qint64 from = std::max<qint64>(left, screen.left());
        const qint64 to = std::min<qint64>(left + frameWidth, qint64(screen.right()) + 1);
        return top >= screen.top() && top + barHeight <= qint64(screen.bottom()) + 1 && to - from >= reachable;
    });
}

}  // namespace

QRect restoredWindowBounds(const StoredWindowBounds &stored, const QSize &minimum, const QMargins &frame,
                           const QList<QRect> &screens, const QRect &fallback)
{
    if (screens.isEmpty())
        return fallback;
    QRect desktop;
    for (const QRect &screen : screens)
        desktop |= screen;

    const int extraWidth = frame.left() + frame.right();
    const int extraHeight = frame.top() + frame.bottom();
    const qint64 largestWidth = std::max(minimum.width(), desktop.width() - extraWidth);
    const qint64 largestHeight = std::max(minimum.height(), desktop.height() - extraHeight);
    const qint64 width = into(stored.width, minimum.width(), largestWidth);
    const qint64 height = into(stored.height, minimum.height(), largestHeight);
    const qint64 frameWidth = width + extraWidth;
    const qint64 frameHeight = height + extraHeight;

    qint64 left = stored.left;
    qint64 top = stored.top;
    const bool reduced = stored.width > largestWidth || stored.height > largestHeight;
    if (reduced || !titleBarOnAScreen(left, top, frameWidth, frameHeight, screens)) {
        left = into(left, desktop.left(), qint64(desktop.right()) + 1 - frameWidth);
        top = into(top, desktop.top(), qint64(desktop.bottom()) + 1 - frameHeight);
        if (!titleBarOnAScreen(left, top, frameWidth, frameHeight, screens))
            return fallback;
    }
    // Every value is now within the desktop's box or the least size.
    return QRect(int(left), int(top), int(width), int(height));
}

QList<QRect> availableScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

QMargins frameMargins(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    const QMargins known = handle ? handle->frameMargins() : QMargins();
    if (!known.isNull())
        return known;
    return QMargins(kAssumedFrameBorder, kTitleBarHeight, kAssumedFrameBorder, kAssumedFrameBorder);
}

}  // namespace orlin
