// The enlarged preview window with the real main window on the offscreen
// platform: launching from both lists, the navigation buttons, quarter
// turns, the list button, placing, and files that are no images.

#include "MainWindowLookup.h"
#include "TestImages.h"
#include "imageio/ImageWriter.h"
#include "mainwindow/FileBrowser.h"
#include "mainwindow/PreviewLauncher.h"
#include "mainwindow/SelectionPanel.h"
#include "mainwindow/TfrmMain.h"
#include "preview/PreviewImageView.h"
#include "preview/TfrmPreview.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace orlin;
using orlin::test::withOrientation;
using orlin::test::findMainWindowControls;
using orlin::test::gradientImage;
using orlin::test::writeFile;

namespace {

// Enabled states of the four navigation actions; the defaulted == lets EXPECT_EQ compare all four
// at once.
struct Arrows {
    bool first, previous, next, last;
    bool operator==(const Arrows &) const = default;
};

class PreviewWindow : public ::testing::Test {
protected:
    // The preview is linked to the main window before it shows; the ASSERT ends the test if the
    // main window is never exposed.
    void SetUp() override
    {
        main.setPreviewWindow(&preview);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }

    // Encodes a w x h gradient as a JPEG at quality 85 and writes it into the temporary folder,
    // returning its path; orientation 0 writes the plain JPEG, any other value goes through
    // withOrientation.
    QString photo(const QString &name, int w = 64, int h = 48, int orientation = 0)
    {
        const QByteArray jpeg = imageio::encodeJpeg(gradientImage(w, h), 85);
        return writeFile(dir.path(), name, orientation ? withOrientation(jpeg, orientation) : jpeg);
    }

    // Shows the folder under "All Files" and waits for its files.
    void browse(int files)
    {
        c.CB1->setCurrentIndex(6);
        main.fileBrowser().setSourceFolder(dir.path());
        // A failed wait ends only this helper, since a gtest ASSERT returns from the function it
        // is in; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return main.fileBrowser().count() == files; }));
    }

    // Replaces the file list's selection with whole rows, counted under the list's root index, so
    // index 0 is the shown folder's first entry.
    void selectFiles(std::initializer_list<int> rows)
    {
        c.LV1->clearSelection();
        for (int row : rows)
            c.LV1->selectionModel()->select(c.LV1->model()->index(row, 0, c.LV1->rootIndex()),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Uses the lists' menu over a list (1 files, 2 selection) and waits for the picture.
    bool openFrom(int tag)
    {
        // The spy exists before the menu action so a synchronous emission is caught; count is read
        // first because wait returns only on a new emission, at most after 5000 ms.
        QSignalSpy shown(&preview, &TfrmPreview::imageShown);
        main.attachPopUp(tag);
        main.popLargePreViewClick();
        return shown.count() > 0 || shown.wait(5000);
    }

    // Triggers a preview action by name and waits for the next picture the same way openFrom does.
    bool step(const char *button)
    {
        QSignalSpy shown(&preview, &TfrmPreview::imageShown);
        action(button)->trigger();
        return shown.count() > 0 || shown.wait(5000);
    }

    QAction *action(const char *name) const { return preview.findChild<QAction *>(QLatin1String(name)); }

    Arrows arrows() const
    {
        return {action("mnuFirst")->isEnabled(), action("mnuPrevious")->isEnabled(), action("mnuNext")->isEnabled(),
                action("mnuLast")->isEnabled()};
    }

    QStringList selectionRotations() const
    {
        QStringList r;
        // Rotation strings in selection order.
        for (const SelectionEntry &e : main.selection())
            r << e.rotation;
        return r;
    }

    // Declared first so it is destroyed last, after both windows; c comes after main because it is
    // built from main at construction.
    QTemporaryDir dir;
    TfrmMain main;
    TfrmPreview preview;
    const MainWindowControls c = findMainWindowControls(main);
};

}  // namespace

TEST_F(PreviewWindow, ArrowsFollowThePositionInTheList)
{
    struct Case {
        const char *name;
        int index, count;
        Arrows expected;
    };
    // The cases agree with first and previous enabled when index > 0 and next and last when index
    // < count - 1: index 7 of 5 enables only first and previous, and 0 of 0 enables none.
    const Case cases[] = {
        {"first of five", 0, 5, {false, false, true, true}}, {"middle", 2, 5, {true, true, true, true}},
        {"last of five", 4, 5, {true, true, false, false}},  {"single entry", 0, 1, {false, false, false, false}},
        {"empty list", 0, 0, {false, false, false, false}},  {"index past the end", 7, 5, {true, true, false, false}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        preview.SetArrows(k.index, k.count);
        EXPECT_EQ(arrows(), k.expected);
    }
}

TEST_F(PreviewWindow, OpensOnTheFirstSelectedFileUprightByItsExif)
{
    photo("a.jpg");
    photo("b.jpg");
    // c.jpg carries orientation 6, which the preview must show at rotation 270 with width and
    // height swapped.
    const QString turned = photo("c.jpg", 64, 48, 6);
    photo("d.jpg");
    browse(4);
    // Of rows 2 and 3 the preview opens on the first, row 2, and with four files every arrow is
    // enabled.
    selectFiles({2, 3});
    ASSERT_TRUE(openFrom(1));
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("c.jpg"));
    EXPECT_EQ(preview.ShownPath(), turned);
    EXPECT_EQ(preview.ShownIndex(), 2);
    EXPECT_EQ(preview.listSide(), ListSide::Files);
    EXPECT_EQ(preview.ShownRotation(), 270);
    EXPECT_EQ(action("mnuList")->text(), QStringLiteral("Add to list >>"));
    EXPECT_TRUE(action("mnuList")->isEnabled());
    EXPECT_EQ(arrows(), (Arrows{true, true, true, true}));
    // Stood upright: the 64 x 48 picture shows 48 wide and 64 high.
    auto *view = preview.findChild<PreviewImageView *>(QStringLiteral("IEN1"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->fullSize(), QSize(48, 64));
    EXPECT_TRUE(preview.ImageLoaded());
}

TEST_F(PreviewWindow, QuarterTurnsStepTheShownRotation)
{
    photo("a.jpg");
    browse(1);
    selectFiles({0});
    ASSERT_TRUE(openFrom(1));
    std::vector<int> seen;
    // R2 takes the rotation to 90, 180 and 270; R4 then takes 270 to 180, and R3 takes 180 to 0.
    for (const char *button : {"R2", "R2", "R2", "R4", "R3"}) {
        action(button)->trigger();
        seen.push_back(preview.ShownRotation());
    }
    EXPECT_EQ(seen, (std::vector<int>{90, 180, 270, 180, 0}));
}

TEST_F(PreviewWindow, ListButtonAddsWithTheShownRotationAndOverwritesTheSameEntry)
{
    // The orientation gives a shown rotation of 270, which the list button stores as the string
    // "270".
    const QString turned = photo("t.jpg", 64, 48, 6);
    browse(1);
    selectFiles({0});
    ASSERT_TRUE(openFrom(1));
    // The list button is pressed only after the main window's add button has become enabled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.btnAdd->isEnabled(); }));
    action("mnuList")->trigger();
    ASSERT_EQ(main.selection().size(), 1u);
    EXPECT_EQ(main.selection()[0].path, turned);
    EXPECT_EQ(selectionRotations(), QStringList{"270"});
    EXPECT_TRUE(c.LV2->item(0)->isSelected());

    action("R2")->trigger();  // 270 + 90: upright as stored
    // Pressing again for the same file rewrites its entry's rotation: the selection keeps one
    // entry, now "0".
    action("mnuList")->trigger();
    EXPECT_EQ(selectionRotations(), QStringList{"0"});  // the same entry, not a second one
}

TEST_F(PreviewWindow, ListButtonRemovesFromTheSelectionAndClosesAfterTheLast)
{
    const QString a = photo("a.jpg"), b = photo("b.jpg"), d = photo("d.jpg");
    main.setSelection({{a, "90"}, {b, "0"}, {d, "0"}});
    // Opening from the selection shows row 2, d.jpg, and turns the list button into Remove.
    c.LV2->setCurrentRow(2);
    ASSERT_TRUE(openFrom(2));
    EXPECT_EQ(action("mnuList")->text(), QStringLiteral("Remove"));
    EXPECT_EQ(preview.ShownRotation(), 0);  // from the file, not the entry's "90"

    QSignalSpy shown(&preview, &TfrmPreview::imageShown);
    // Removing the shown last entry leaves two; the preview moves to index 1, b.jpg, and selects
    // it in the list.
    action("mnuList")->trigger();
    ASSERT_TRUE(shown.count() > 0 || shown.wait(5000));
    EXPECT_EQ(main.selection().size(), 2u);
    EXPECT_EQ(preview.ShownIndex(), 1);  // the new last entry
    EXPECT_EQ(preview.ShownPath(), b);
    EXPECT_TRUE(c.LV2->item(1)->isSelected());

    // With a single entry, removing it empties the selection and hides the preview.
    main.setSelection({{a, "0"}});
    c.LV2->setCurrentRow(0);
    ASSERT_TRUE(openFrom(2));
    action("mnuList")->trigger();
    EXPECT_TRUE(main.selection().empty());
    EXPECT_FALSE(preview.isVisible());
}

TEST_F(PreviewWindow, NavigationShowsTheNeighbourAndSelectsIt)
{
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        photo(QLatin1String(name));
    browse(3);
    selectFiles({0});
    ASSERT_TRUE(openFrom(1));
    EXPECT_EQ(arrows(), (Arrows{false, false, true, true}));
    // mnuLast shows row 2 and makes it the browser's only selected row; mnuPrevious then steps
    // back to b.jpg.
    ASSERT_TRUE(step("mnuLast"));
    EXPECT_EQ(preview.ShownIndex(), 2);
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("c.jpg"));
    EXPECT_EQ(main.fileBrowser().firstSelectedRow(), 2);
    EXPECT_EQ(main.fileBrowser().selectedCount(), 1);
    EXPECT_EQ(arrows(), (Arrows{true, true, false, false}));
    ASSERT_TRUE(step("mnuPrevious"));
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("b.jpg"));
}

TEST_F(PreviewWindow, ListsEmptiedBehindTheWindowLeaveItsButtonsHarmless)
{
    const QString a = photo("a.jpg"), b = photo("b.jpg");
    main.setSelection({{a, "0"}, {b, "0"}});
    c.LV2->setCurrentRow(1);
    ASSERT_TRUE(openFrom(2));
    // The selection is emptied while the preview still shows entry 1.
    main.setSelection({});
    // Every button is pressed against the empty list: none adds an entry, the shown index stays 1
    // and the window stays open.
    for (const char *button : {"mnuFirst", "mnuPrevious", "mnuNext", "mnuLast", "mnuList"})
        action(button)->trigger();
    EXPECT_TRUE(main.selection().empty());
    EXPECT_EQ(preview.ShownIndex(), 1);
    EXPECT_TRUE(preview.isVisible());
}

TEST_F(PreviewWindow, SmallImageOpensAtOneHundredPercent)
{
    photo("small.jpg", 100, 80);
    browse(1);
    selectFiles({0});
    ASSERT_TRUE(openFrom(1));
    // A 100 x 80 picture opens at 100 % rather than in fit mode, with the 100 % action disabled at
    // that zoom and the fit action enabled.
    EXPECT_FALSE(preview.zoomControl().FitMode());
    EXPECT_DOUBLE_EQ(preview.zoomControl().zoom(), 100.0);
    EXPECT_FALSE(action("btnZoom100")->isEnabled());
    EXPECT_TRUE(action("btnAutoFit")->isEnabled());
    EXPECT_EQ(preview.findChild<QComboBox *>(QStringLiteral("CB_Zoom"))->currentText(), QStringLiteral("100%"));
}

TEST_F(PreviewWindow, FilesThatAreNoImagesFollowTheWindowsVisibility)
{
    writeFile(dir.path(), "notes.txt", "not an image");
    photo("z.jpg");
    browse(2);
    selectFiles({0});  // notes.txt
    main.attachPopUp(1);
    main.popLargePreViewClick();
    // No imageShown is awaited here, so a short wait lets queued work run before checking that the
    // preview stayed hidden.
    QTest::qWait(50);
    EXPECT_FALSE(preview.isVisible());  // hidden: nothing is shown

    selectFiles({1});
    ASSERT_TRUE(openFrom(1));
    selectFiles({0});
    // With the window already open from z.jpg, a file that is no image still emits imageShown,
    // leaving an empty view with the list button and zoom-in disabled.
    ASSERT_TRUE(openFrom(1));  // open: the text file's name, an empty view
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("notes.txt"));
    EXPECT_FALSE(action("mnuList")->isEnabled());
    EXPECT_FALSE(preview.findChild<PreviewImageView *>(QStringLiteral("IEN1"))->hasImage());
    EXPECT_FALSE(action("btnZoomIn")->isEnabled());

    // A file that vanished changes nothing.
    selectFiles({1});
    // z.jpg is removed after being selected, so opening it finds no file; the title stays
    // notes.txt and the disabled list button adds nothing.
    QFile::remove(dir.filePath("z.jpg"));
    main.attachPopUp(1);
    main.popLargePreViewClick();
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("notes.txt"));
    action("mnuList")->trigger();
    EXPECT_TRUE(main.selection().empty());
}

TEST_F(PreviewWindow, ClosingStoresThePlaceAndTheNextShowingRestoresIt)
{
    photo("a.jpg");
    browse(1);
    selectFiles({0});
    ASSERT_TRUE(openFrom(1));
    preview.move(150, 120);
    preview.resize(600, 420);
    // The stored place is compared with the position the window reports after the move, not with
    // the requested (150, 120).
    const QPoint at = preview.pos();
    // Closing writes the window's position and size into the main window's bounds.
    preview.close();
    EXPECT_EQ(main.previewBounds(), (TfrmMain::Bounds{at.x(), at.y(), 600, 420}));

    ASSERT_TRUE(openFrom(1));
    EXPECT_EQ(preview.pos(), at);
    EXPECT_EQ(preview.size(), QSize(600, 420));

    // Stored across a restart by the main window's settings.
    preview.close();
    main.close();
    // A new main window, made after the old one closed, must read the same bounds back.
    TfrmMain again;
    EXPECT_EQ(again.previewBounds(), (TfrmMain::Bounds{at.x(), at.y(), 600, 420}));
}

TEST_F(PreviewWindow, WithoutStoredBoundsItStandsInsideTheMainWindow)
{
    main.setPreviewBounds({});
    main.resize(1200, 900);  // room for more than the preview's least size
    photo("a.jpg");
    browse(1);
    selectFiles({0});
    ASSERT_TRUE(openFrom(1));
    const QRect mainFrame(main.pos(), main.size());
    // right() + 1 equals x + width, so for a main window 1200 wide at x the preview's right edge
    // stands at x + 1100; the bottom edge follows the same rule.
    EXPECT_EQ(preview.x() + preview.width(), mainFrame.right() + 1 - 100);
    EXPECT_EQ(preview.y() + preview.height(), mainFrame.bottom() + 1 - 100);
}

TEST_F(PreviewWindow, HugeStoredBoundsAreHeldToTheScreen)
{
    // Every bound is the largest int, so position plus size overflows an int; the preview must
    // still lie wholly on the available screen and keep its minimum size.
    main.setPreviewBounds({0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff});
    photo("a.jpg");
    browse(1);
    selectFiles({0});
    ASSERT_TRUE(openFrom(1));
    EXPECT_TRUE(preview.screen()->availableGeometry().contains(preview.frameGeometry()));
    EXPECT_GE(preview.width(), preview.minimumWidth());
    EXPECT_GE(preview.height(), preview.minimumHeight());
}

TEST_F(PreviewWindow, ExtremeAndDamagedPicturesShowWhatWasDecoded)
{
    const QByteArray whole = imageio::encodeJpeg(gradientImage(400, 300), 90);
    writeFile(dir.path(), "a_tiny.jpg", imageio::encodeJpeg(gradientImage(1, 1), 90));
    writeFile(dir.path(), "b_strip.jpg", imageio::encodeJpeg(gradientImage(30000, 20), 80));
    // The damaged file keeps the first 60 % of the bytes, yet still reports the full 400 x 300 and
    // shows a picture.
    writeFile(dir.path(), "c_cut.jpg", whole.left(whole.size() * 6 / 10));
    browse(3);
    const QSize expected[] = {QSize(1, 1), QSize(30000, 20), QSize(400, 300)};
    auto *view = preview.findChild<PreviewImageView *>(QStringLiteral("IEN1"));
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        selectFiles({row});
        ASSERT_TRUE(openFrom(1));
        EXPECT_TRUE(view->hasImage());
        EXPECT_EQ(view->fullSize(), expected[row]);
        EXPECT_TRUE(action("mnuList")->isEnabled());
        // Zoom in, 100 %, fit and a quarter turn are run on each extreme picture; the test fails
        // if any of them fails.
        for (const char *button : {"btnZoomIn", "btnZoom100", "btnAutoFit", "R2"})
            action(button)->trigger();
    }
}
