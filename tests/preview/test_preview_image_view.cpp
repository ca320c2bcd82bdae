// The preview window's picture area on its own: the drawn size and place at
// a zoom of the full size, a scaled decode shown as large as the full one,
// scrolling a larger picture, a wheel that does nothing, the cursors and the
// double-click.

#include "TestImages.h"
#include "preview/PreviewImageView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

using namespace orlin;
using orlin::test::closeColour;
using orlin::test::colourAt;
using orlin::test::gradientImage;

namespace {

// Largest colour difference that the pixel checks accept through closeColour, because the compared
// pixels come out of scaled drawing and need not match exactly.
constexpr int kTolerance = 12;

class PreviewImageViewTest : public ::testing::Test {
protected:
    // Each test gets a new fixture, so the view starts shown at 400 x 300 with no picture, and
    // nothing one test changes reaches the next.
    PreviewImageViewTest()
    {
        view.resize(400, 300);
        view.show();
    }

    // Mouse events and grabs go to the viewport, the widget inside the scroll area that paints the
    // picture, not to the view's frame.
    QWidget *area() const { return view.viewport(); }
    // Only the viewport is rendered, so the image leaves out the scroll bars and its coordinates
    // are the client's coordinates.
    QImage grabbed() const { return view.viewport()->grab().toImage(); }
    QColor background() const { return area()->palette().color(area()->backgroundRole()); }
    // The two bar values form the scroll offset, for example (100, 50) after dragging 100 left and
    // 50 up.
    QPoint scroll() const { return {view.horizontalScrollBar()->value(), view.verticalScrollBar()->value()}; }
    // The scroll bars of a larger picture take their room once the layout
    // request has gone through the event loop.
    bool barsPlaced() const
    {
        // qWaitFor keeps the event loop running until both client sides have shrunk below the
        // widget, and returns false if its timeout passes first, so callers ASSERT on it.
        return QTest::qWaitFor([this] { return view.clientSize().width() < 400 && view.clientSize().height() < 300; });
    }

    // Builds the event in viewport coordinates with the matching global position and delivers it
    // synchronously with sendEvent, so the view has handled it on return without a real pointer.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), QPointF(area()->mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(area(), &event);
    }

    PreviewImageView view;
};

}  // namespace

TEST_F(PreviewImageViewTest, DrawnSizeIsTheRoundedZoomOfTheFullSizeCentredInTheView)
{
    struct Case {
        QSize full;
        double zoom;
        QSize drawn;  // Round(full x zoom / 100), halves to even
        QPoint at;    // (400 - w) div 2, (300 - h) div 2
    };
    // Worked case: 1000 x 500 at 33 % gives 330 x 165, placed at (400 - 330) / 2 = 35 and (300 -
    // 165) / 2 = 67, the half pixel dropped by integer division.
    const Case cases[] = {
        {{400, 300}, 100, {400, 300}, {0, 0}},
        {{1000, 500}, 25, {250, 125}, {75, 87}},
        {{1000, 500}, 33, {330, 165}, {35, 67}},
        {{701, 501}, 50, {350, 250}, {25, 25}},   // 350.5 and 250.5 round down to even
        {{703, 503}, 50, {352, 252}, {24, 24}},   // 351.5 and 251.5 round up to even
        {{3000, 2000}, 10, {300, 200}, {50, 50}},
        {{200, 100}, 150, {300, 150}, {50, 75}},  // enlarged
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.full.width() << "x" << c.full.height() << " at " << c.zoom << "%");
        view.setZoom(c.zoom);
        view.setImage(gradientImage(c.full.width(), c.full.height()), c.full);
        EXPECT_EQ(view.fullSize(), c.full);
        EXPECT_EQ(view.drawnSize(), c.drawn);
        EXPECT_EQ(view.imageRect(), QRect(c.at, c.drawn));
        // A picture no larger than the view brings no scroll bars, so the client keeps the whole
        // widget and both scroll ranges stay at zero.
        EXPECT_EQ(view.clientSize(), QSize(400, 300));
        EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);

        // The first and last drawn pixels must carry the gradient's corner colours, which shows
        // the whole picture went into exactly the expected rectangle.
        const QImage shown = grabbed();
        const QPoint first = c.at;
        const QPoint last = c.at + QPoint(c.drawn.width() - 1, c.drawn.height() - 1);
        EXPECT_TRUE(closeColour(shown.pixel(first), colourAt(0, 0, 2, 2), kTolerance));
        EXPECT_TRUE(closeColour(shown.pixel(last), colourAt(1, 1, 2, 2), kTolerance));
        // The pixel left of the picture exists only when there is a margin; the 400 x 300 case at
        // (0, 0) fills the view and skips this check.
        if (c.at.x() > 0) {
            EXPECT_EQ(shown.pixelColor(first - QPoint(1, 0)), background());
        }
        // Likewise the row under the picture is checked only while it lies inside the 300 pixel
        // high viewport.
        if (last.y() < 299) {
            EXPECT_EQ(shown.pixelColor(last + QPoint(0, 1)), background());
        }
    }
}

TEST_F(PreviewImageViewTest, ScaledDecodeShowsAsTheFullPictureWould)
{
    const QSize full(800, 600);
    for (const double zoom : {25.0, 50.0}) {
        SCOPED_TRACE(zoom);
        view.setZoom(zoom);
        // The whole 800 x 600 decode sets the reference rectangle and pixels for this zoom; at 25
        // % that is 200 x 150 at (100, 75).
        view.setImage(gradientImage(800, 600), full);
        const QRect fromFull = view.imageRect();
        const QImage wholeShown = grabbed();

        view.setImage(gradientImage(400, 300), full);  // half the pixels on each side
        // The same full size with a 400 x 300 decode must give the same rectangle, and the four
        // sampled points must look the same.
        EXPECT_EQ(view.fullSize(), full);
        EXPECT_EQ(view.imageRect(), fromFull);
        const QImage halfShown = grabbed();
        for (const QPoint at : {fromFull.topLeft(), fromFull.center(), fromFull.bottomRight(),
                                fromFull.topLeft() + QPoint(fromFull.width() / 4, fromFull.height() * 3 / 4)})
            EXPECT_TRUE(closeColour(halfShown.pixel(at), wholeShown.pixel(at), kTolerance)) << at.x() << "," << at.y();
    }
}

TEST_F(PreviewImageViewTest, LargerPictureScrollsOverItsWholeSizeAndDragsWithTheLeftButton)
{
    // At 100 % the drawn size equals the full size, so a 1600 x 1200 picture overflows the 400 x
    // 300 view in both directions.
    view.setZoom(100);
    view.setImage(gradientImage(1600, 1200), QSize(1600, 1200));
    ASSERT_TRUE(barsPlaced());
    const QSize client = view.clientSize();
    // The scroll range is the overflow beyond the client, measured after the bars have taken their
    // room.
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 1600 - client.width());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 1200 - client.height());
    EXPECT_EQ(view.imageRect(), QRect(0, 0, 1600, 1200));

    // The picture follows the pointer: a move of 100 left and 50 up scrolls by (100, 50), so the
    // view's corner shows picture pixel (100, 50).
    const QPoint from(200, 150);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, from - QPoint(100, 50), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, from - QPoint(100, 50), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(scroll(), QPoint(100, 50));
    EXPECT_EQ(view.imageRect().topLeft(), QPoint(-100, -50));
    EXPECT_TRUE(closeColour(grabbed().pixel(0, 0), colourAt(100, 50, 1600, 1200), kTolerance));

    // Dragging past the edge stops there.
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // This move would ask for a scroll of 100 - 3000 on each bar, which is held at zero.
    mouse(QEvent::MouseMove, from + QPoint(3000, 3000), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, from + QPoint(3000, 3000), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(scroll(), QPoint(0, 0));
}

TEST_F(PreviewImageViewTest, HugeZoomDrawsTheVisiblePartOfTheRightPlace)
{
    view.setZoom(3200);
    view.setImage(gradientImage(400, 300), QSize(4000, 3000));  // a tenth of the pixels: 320x per pixel
    // 4000 x 32 = 128000 and 3000 x 32 = 96000; scrolling to half of each puts decoded pixel (200,
    // 150) at the view's corner.
    EXPECT_EQ(view.drawnSize(), QSize(128000, 96000));
    ASSERT_TRUE(barsPlaced());
    view.horizontalScrollBar()->setValue(64000);
    view.verticalScrollBar()->setValue(48000);
    const QImage shown = grabbed();
    ASSERT_EQ(shown.size(), view.clientSize());
    // The view's corner shows the picture's middle.
    EXPECT_TRUE(closeColour(shown.pixel(0, 0), colourAt(200, 150, 400, 300), kTolerance));
}

TEST_F(PreviewImageViewTest, WheelNeitherScrollsNorZooms)
{
    view.setZoom(100);
    view.setImage(gradientImage(1600, 1200), QSize(1600, 1200));
    ASSERT_TRUE(barsPlaced());
    view.horizontalScrollBar()->setValue(300);
    view.verticalScrollBar()->setValue(200);

    struct Case {
        const char *name;
        QWidget *target;
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
    };
    // Each case sends one wheel notch, an angle delta of 120, down, up, sideways, with Ctrl, or
    // straight to a scroll bar.
    const Case cases[] = {
        {"down over the picture", view.viewport(), {0, -120}, Qt::NoModifier},
        {"up over the picture", view.viewport(), {0, 120}, Qt::NoModifier},
        {"sideways over the picture", view.viewport(), {-120, 0}, Qt::NoModifier},
        {"with Ctrl over the picture", view.viewport(), {0, 120}, Qt::ControlModifier},
        {"over the vertical bar", view.verticalScrollBar(), {0, -120}, Qt::NoModifier},
        {"over the horizontal bar", view.horizontalScrollBar(), {0, -120}, Qt::NoModifier},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF at(5, 5);
        // The event carries no pixel delta, only the angle delta, and goes directly to the target
        // widget.
        QWheelEvent wheel(at, c.target->mapToGlobal(at), QPoint(), c.angle, Qt::NoButton, c.modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(c.target, &wheel);
        // Scroll, zoom and drawn size are all checked, since a wheel could alter any of them.
        EXPECT_EQ(scroll(), QPoint(300, 200));
        EXPECT_EQ(view.zoom(), 100.0);
        EXPECT_EQ(view.drawnSize(), QSize(1600, 1200));
    }
}

TEST_F(PreviewImageViewTest, CursorShowsWhetherThePictureCanBeDragged)
{
    // Move and DragMove send the same event; they differ only in the buttons held by earlier
    // steps.
    enum Step { Move, LeftDown, DragMove, LeftUp, RightDown, RightUp };
    struct Case {
        const char *name;
        QSize full;  // at 100 %; empty: no image
        std::vector<std::pair<Step, Qt::CursorShape>> steps;
    };
    // Only a picture overflowing on at least one side shows the open hand; only the left button
    // closes it, and the right button neither starts nor ends a drag.
    const Case cases[] = {
        {"no image", {}, {{Move, Qt::ArrowCursor}, {LeftDown, Qt::ArrowCursor}, {LeftUp, Qt::ArrowCursor}}},
        {"fits", {300, 200}, {{Move, Qt::ArrowCursor}, {LeftDown, Qt::ArrowCursor}, {LeftUp, Qt::ArrowCursor}}},
        {"larger",
         {1600, 1200},
         {{Move, Qt::OpenHandCursor},
          {RightDown, Qt::OpenHandCursor},
          {RightUp, Qt::OpenHandCursor},
          {LeftDown, Qt::ClosedHandCursor},
          {DragMove, Qt::ClosedHandCursor},
          {RightDown, Qt::ClosedHandCursor},
          {LeftUp, Qt::OpenHandCursor}}},
        {"wider only", {900, 100}, {{Move, Qt::OpenHandCursor}, {LeftDown, Qt::ClosedHandCursor}}},
        {"taller only", {100, 900}, {{Move, Qt::OpenHandCursor}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view per case keeps one case's cursor from leading into the next.
        PreviewImageView fresh;
        fresh.resize(400, 300);
        fresh.show();
        fresh.setZoom(100);
        if (!c.full.isEmpty())
            fresh.setImage(gradientImage(c.full.width(), c.full.height()), c.full);
        QWidget *target = fresh.viewport();
        // Before any mouse event the cursor is the arrow, even for a picture that can be dragged.
        EXPECT_EQ(target->cursor().shape(), Qt::ArrowCursor);
        // Follows the buttons down across the steps and is sent as each event's buttons state.
        Qt::MouseButtons held;
        int stepNumber = 0;
        for (const auto &[step, expected] : c.steps) {
            SCOPED_TRACE(stepNumber++);
            // stepNumber has already been raised here, so the first step goes to (51, 40) and each
            // later one a pixel further right.
            const QPointF at(50 + stepNumber, 40);
            const auto send = [&](QEvent::Type type, Qt::MouseButton button) {
                QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
                QApplication::sendEvent(target, &event);
            };
            switch (step) {
            case Move: send(QEvent::MouseMove, Qt::NoButton); break;
            case DragMove: send(QEvent::MouseMove, Qt::NoButton); break;
            case LeftDown: held |= Qt::LeftButton; send(QEvent::MouseButtonPress, Qt::LeftButton); break;
            case LeftUp: held &= ~Qt::LeftButton; send(QEvent::MouseButtonRelease, Qt::LeftButton); break;
            case RightDown: held |= Qt::RightButton; send(QEvent::MouseButtonPress, Qt::RightButton); break;
            case RightUp: held &= ~Qt::RightButton; send(QEvent::MouseButtonRelease, Qt::RightButton); break;
            }
            EXPECT_EQ(target->cursor().shape(), expected);
        }
    }
}

TEST_F(PreviewImageViewTest, LeftDoubleClickSignals)
{
    view.setImage(gradientImage(100, 80), QSize(100, 80));
    struct Case {
        Qt::MouseButton button;
        // The trailing underscore is there because signals is a Qt keyword macro.
        int signals_;
    };
    for (const Case &c : {Case{Qt::LeftButton, 1}, Case{Qt::RightButton, 0}, Case{Qt::MiddleButton, 0}}) {
        SCOPED_TRACE(int(c.button));
        // A new spy per button counts only that button's double-click.
        QSignalSpy spy(&view, &PreviewImageView::doubleClicked);
        QTest::mouseDClick(area(), c.button, Qt::NoModifier, QPoint(200, 150));
        EXPECT_EQ(spy.count(), c.signals_);
    }
}

TEST_F(PreviewImageViewTest, ResizeTellsTheNewClientSize)
{
    // The spy must exist before the resize; only the last emission is checked, since the size may
    // be reported more than once.
    QSignalSpy spy(&view, &PreviewImageView::clientResized);
    view.resize(500, 350);
    ASSERT_FALSE(spy.isEmpty());
    EXPECT_EQ(spy.last().at(0).toSize(), QSize(500, 350));
    // With no picture there are no scroll bars, so the client is the whole 500 x 350.
    EXPECT_EQ(view.clientSize(), QSize(500, 350));
}

TEST_F(PreviewImageViewTest, ClearEmptiesTheView)
{
    view.setImage(gradientImage(1600, 1200), QSize(1600, 1200));
    // Clearing after a scrolling picture must drop the full size and both scroll ranges, leaving
    // only background at the centre.
    view.clear();
    EXPECT_FALSE(view.hasImage());
    EXPECT_EQ(view.fullSize(), QSize(0, 0));
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    const QImage shown = grabbed();
    EXPECT_EQ(shown.pixelColor(200, 150), background());
}
