// Window bounds from the settings store held to the screens: a size the
// window can have and a title bar the user can reach, whatever the store
// holds and however the screens changed since.

#include "platform/WindowBounds.h"

#include <QList>

#include <gtest/gtest.h>

using namespace orlin;

namespace {

constexpr qint64 kHuge = 0x7fffffff;

// Two screens side by side, the second shorter; their available areas
// (the primary lacks a task bar's 40 pixels at the bottom).
const QList<QRect> kTwoScreens = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
// The second screen set 500 pixels lower than the first.
const QList<QRect> kStaggered = {QRect(0, 0, 1920, 1040), QRect(1920, 500, 1280, 1024)};
const QList<QRect> kOneScreen = {QRect(0, 0, 1920, 1040)};
const QSize kMinimum(746, 553);
const QRect kFallback(100, 100, 1720, 880);

}  // namespace

TEST(WindowBounds, StoredBoundsAreHeldToTheScreens)
{
    const struct {
        const char *name;
        StoredWindowBounds stored;
        QList<QRect> screens;
        QRect expected;  // frame's top-left corner, client size
        QMargins frame = {};
    } cases[] = {
        {"sane: kept", {40, 50, 900, 640}, kTwoScreens, QRect(40, 50, 900, 640)},
        {"huge: the desktop's size at its corner", {kHuge, kHuge, kHuge, kHuge}, kTwoScreens, QRect(0, 0, 3200, 1040)},
        {"huge size: made smaller and moved to fit", {100, 100, kHuge, kHuge}, kTwoScreens, QRect(0, 0, 3200, 1040)},
        {"huge place: into the far corner", {kHuge, kHuge, 900, 640}, kTwoScreens, QRect(2300, 400, 900, 640)},
        {"negative: the least size, at the corner", {-kHuge, -kHuge, -kHuge, -kHuge}, kTwoScreens,
         QRect(0, 0, 746, 553)},
        {"zero size: the least size", {40, 50, 0, 0}, kTwoScreens, QRect(40, 50, 746, 553)},
        {"below the least size", {40, 50, 300, 200}, kTwoScreens, QRect(40, 50, 746, 553)},
        {"off to the right: back to the edge", {5000, 100, 900, 640}, kTwoScreens, QRect(2300, 100, 900, 640)},
        {"title bar above the top", {300, -200, 900, 640}, kTwoScreens, QRect(300, 0, 900, 640)},
        {"partly on the second screen: kept", {1500, 200, 900, 640}, kTwoScreens, QRect(1500, 200, 900, 640)},
        {"on the second screen: kept", {2000, 300, 900, 640}, kTwoScreens, QRect(2000, 300, 900, 640)},
        {"partly off the only screen: kept", {1500, 200, 900, 640}, kOneScreen, QRect(1500, 200, 900, 640)},
        {"second screen gone: back to the first", {2000, 300, 900, 640}, kOneScreen, QRect(1020, 300, 900, 640)},
        // Inside the box around both screens, but above the lower one: no
        // title bar to grab there.
        {"title bar beside the lower screen", {2000, 100, 900, 640}, kStaggered, kFallback},
        {"screen smaller than the least size", {40, 50, 900, 640}, {QRect(0, 0, 640, 480)}, QRect(0, 0, 746, 553)},
        {"no screen at all", {40, 50, 900, 640}, {}, kFallback},
        // The frame stays on the desktop too.
        {"huge, with a frame", {kHuge, kHuge, kHuge, kHuge}, kOneScreen, QRect(0, 0, 1916, 1008), QMargins(2, 30, 2, 2)},
        {"far corner, with a frame", {kHuge, kHuge, 900, 640}, kOneScreen, QRect(1016, 368, 900, 640),
         QMargins(2, 30, 2, 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(restoredWindowBounds(c.stored, kMinimum, c.frame, c.screens, kFallback), c.expected);
    }
}
