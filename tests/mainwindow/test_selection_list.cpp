// The selection list: its rules on their own (duplicates, unreadable
// candidates, rotations from EXIF), and in the real main window on the
// offscreen platform: drops, selection, the rotation buttons, removal, the
// preview check box and the status panes.

#include "MainWindowLookup.h"
#include "TestImages.h"
#include "imageio/ImageWriter.h"
#include "mainwindow/SelectionList.h"
#include "mainwindow/FileBrowser.h"
#include "mainwindow/PreviewPane.h"
#include "mainwindow/SelectionPanel.h"
#include "mainwindow/TfrmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

using namespace orlin;
using orlin::test::withOrientation;
using orlin::test::findMainWindowControls;
using orlin::test::gradientImage;
using orlin::test::writeFile;

namespace {

// The default size of 24 x 16 keeps the drop tests small; quality is 80.
QByteArray smallJpeg(int w = 24, int h = 16)
{
    return imageio::encodeJpeg(gradientImage(w, h), 80);
}

// Every candidate but those named "bad..." reads as a 10 x 10 image.
imageio::ImageHeader fakeHeader(const QString &path)
{
    // Paths containing "bad" keep the default header, which the list treats as unreadable and
    // skips.
    imageio::ImageHeader header;
    if (!path.contains(QLatin1String("bad"))) {
        header.width = 10;
        header.height = 10;
    }
    return header;
}

QStringList pathsOf(const std::vector<SelectionEntry> &entries)
{
    QStringList paths;
    for (const SelectionEntry &e : entries)
        paths << e.path;
    return paths;
}

QStringList rotationsOf(const std::vector<SelectionEntry> &entries)
{
    QStringList rotations;
    for (const SelectionEntry &e : entries)
        rotations << e.rotation;
    return rotations;
}

}  // namespace

// --- The rules on their own ---

TEST(SelectionListRules, AppendsReadableCandidatesInOrderAndSkipsUnreadableOnes)
{
    std::vector<SelectionEntry> entries{{"a.jpg", "90"}};
    SelectionList list(entries, fakeHeader);
    // "bad.txt" is skipped because of its header; "" would read as 10 x 10 through fakeHeader, so
    // the list drops empty candidates itself.
    const auto outcome = list.add({"b.jpg", "bad.txt", "", "c.jpg"}, false);
    EXPECT_EQ(pathsOf(entries), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(rotationsOf(entries), QStringList({"90", "0", "0"}));
    // firstAppended is the index of b.jpg; toSelect stays -1 because single is false.
    EXPECT_EQ(outcome.firstAppended, 1);
    EXPECT_EQ(outcome.appendedCount, 2);
    EXPECT_EQ(outcome.toSelect, -1);
}

TEST(SelectionListRules, DuplicatesAreNotAddedAndOnlySingleSelectsTheEntryFound)
{
    // toSelect is the index of the entry found or appended when single is true, and -1 when
    // several are added or the only candidate is unreadable.
    struct Case {
        const char *name;
        QStringList candidates;
        bool single;
        QStringList expected;
        int toSelect;
    };
    const Case cases[] = {
        {"duplicate, single", {"b.jpg"}, true, {"a.jpg", "b.jpg", "c.jpg"}, 1},
        {"duplicate, several", {"c.jpg", "d.jpg"}, false, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, -1},
        {"new, single", {"d.jpg"}, true, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, 3},
        {"unreadable, single", {"bad.jpg"}, true, {"a.jpg", "b.jpg", "c.jpg"}, -1},
        {"twice in one drop", {"d.jpg", "d.jpg"}, false, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, -1},
        {"letter case differs", {"B.jpg", "b.JPG"}, false, {"a.jpg", "b.jpg", "c.jpg", "B.jpg", "b.JPG"}, -1},
    };
    // Path comparison is case-sensitive: "B.jpg" and "b.JPG" are both appended next to b.jpg,
    // while "d.jpg" given twice is appended once.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SelectionEntry> entries{{"a.jpg", "0"}, {"b.jpg", "180"}, {"c.jpg", "0"}};
        SelectionList list(entries, fakeHeader);
        EXPECT_EQ(list.add(c.candidates, c.single).toSelect, c.toSelect);
        EXPECT_EQ(pathsOf(entries), c.expected);
        EXPECT_EQ(entries[1].rotation, QStringLiteral("180"));  // a duplicate keeps its rotation
    }
}

TEST(SelectionListRules, RotationComesFromTheExifOrientationOfTheFile)
{
    struct Case {
        int orientation;  // 0: no EXIF block
        const char *rotation;
    };
    // Only orientations 3, 6 and 8 give a rotation (180, 270, 90); mirrored ones such as 2 and 5
    // stay "0", as does a file without EXIF.
    const Case cases[] = {{0, "0"}, {1, "0"}, {2, "0"}, {3, "180"}, {5, "0"}, {6, "270"}, {8, "90"}};
    QTemporaryDir dir;
    const QByteArray plain = smallJpeg();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString path = writeFile(dir.path(), QStringLiteral("o%1.jpg").arg(c.orientation),
                                       c.orientation ? withOrientation(plain, c.orientation) : plain);
        std::vector<SelectionEntry> entries;
        // Built without a header reader, the list reads the real file to get its orientation.
        SelectionList(entries).add({path}, true);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].rotation, QLatin1String(c.rotation));
    }
}

TEST(SelectionListRules, SetRotationChangesOnlyEntriesThatDiffer)
{
    std::vector<SelectionEntry> entries{{"a", "180"}, {"b", "90"}, {"c", "0"}, {"d", "0"}};
    SelectionList list(entries, fakeHeader);
    // The indexes returned are only those that changed: entry 0 went from 180 to 90 and entry 2
    // from 0 to 90, while entry 1 was already 90 and entry 3 was not asked for.
    EXPECT_EQ(list.setRotation({0, 1, 2}, "90"), (std::vector<int>{0, 2}));
    EXPECT_EQ(rotationsOf(entries), QStringList({"90", "90", "90", "0"}));
}

TEST(SelectionListRules, HoldsMoreEntriesThanASixteenBitCount)
{
    std::vector<SelectionEntry> entries;
    SelectionList list(entries, fakeHeader);
    QStringList candidates;
    // 40000 entries go past 32767, the largest signed 16-bit count, so indexes such as 35000 and
    // 39999 test counts above it.
    for (int i = 0; i < 40000; ++i)
        candidates << QStringLiteral("/photos/p%1.jpg").arg(i);
    const auto outcome = list.add(candidates, false);
    EXPECT_EQ(outcome.appendedCount, 40000);
    EXPECT_EQ(list.count(), 40000);
    // The duplicate as a single add selects the entry already there at 39999; a new path is
    // appended at 40000.
    EXPECT_EQ(list.add({"/photos/p39999.jpg"}, true).toSelect, 39999);
    EXPECT_EQ(list.add({"/photos/new.jpg"}, true).toSelect, 40000);
    EXPECT_EQ(list.indexOf("/photos/p35000.jpg"), 35000);
}

// --- In the main window ---

namespace {

class SelectionListWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clicks at item rectangles need the window laid out and exposed, even on the offscreen
        // platform.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    const MainWindowControls &c() const { return controls; }

    // A nonzero orientation writes an EXIF block with that value; the returned path is what the
    // selection list stores.
    QString image(const QString &name, int orientation = 0, int w = 24, int h = 16)
    {
        const QByteArray jpeg = smallJpeg(w, h);
        return writeFile(dir.path(), name, orientation ? withOrientation(jpeg, orientation) : jpeg);
    }

    // Drags files from the desktop's file manager onto the list, as a copy or move.
    bool drop(const QStringList &paths)
    {
        // The list must accept the drag with CopyAction out of copy or move, and accept the drop
        // the same way; any refusal returns false so ASSERT_TRUE stops the test.
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        mime.setUrls(urls);
        const QPoint at = c().LV2->viewport()->rect().center();
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c().LV2->viewport(), &enter);
        if (!enter.isAccepted() || enter.dropAction() != Qt::CopyAction)
            return false;
        QDropEvent dropEvent(QPointF(at), offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c().LV2->viewport(), &dropEvent);
        // waitForAdding waits until the list has finished adding, so the checks after a drop see
        // the new entries.
        return dropEvent.isAccepted() && dropEvent.dropAction() == Qt::CopyAction && orlin::test::waitForAdding(window);
    }

    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QListWidgetItem *item = c().LV2->item(row);
        // Rows far down may be outside the viewport, so the row is scrolled into view before its
        // rectangle is clicked.
        c().LV2->scrollToItem(item);
        QTest::mouseClick(c().LV2->viewport(), Qt::LeftButton, modifiers, c().LV2->visualItemRect(item).center());
    }

    QStringList shownRows() const
    {
        QStringList rows;
        for (int i = 0; i < c().LV2->count(); ++i)
            rows << c().LV2->item(i)->text();
        return rows;
    }

    QStringList selectedRows() const
    {
        QStringList rows;
        for (int i = 0; i < c().LV2->count(); ++i) {
            if (c().LV2->item(i)->isSelected())
                rows << c().LV2->item(i)->text();
        }
        return rows;
    }

    // Shows folder in the file list under "All Files" and waits for its files.
    void browseTo(const QString &folder, int files)
    {
        c().CB1->setCurrentIndex(6);
        window.fileBrowser().setSourceFolder(folder);
        // The file list fills asynchronously, so this waits until it shows the expected number of
        // files and Add is enabled.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.fileBrowser().count() == files && c().btnAdd->isEnabled(); }));
    }

    QRect fileRect(const QString &name) const
    {
        // Maps a name to its row in the file list and then to that row's rectangle in LV1; an
        // unknown name gives an empty rectangle.
        for (int row = 0; row < window.fileBrowser().count(); ++row) {
            if (window.fileBrowser().textAt(row) == name) {
                const QModelIndex index = c().LV1->model()->index(row, 0, c().LV1->rootIndex());
                return c().LV1->visualRect(index);
            }
        }
        return {};
    }

    std::vector<bool> rotationButtonsEnabled() const
    {
        // R1 is the upright button; the tests expect it enabled only for a rotated entry, and R2
        // to R4 only for an upright one.
        return {c().R1->isEnabled(), c().R2->isEnabled(), c().R3->isEnabled(), c().R4->isEnabled()};
    }

    QTemporaryDir dir;
    TfrmMain window;
    // Declared after window, so the controls are looked up in a window that is already built.
    const MainWindowControls controls = findMainWindowControls(window);
};

}  // namespace

TEST_F(SelectionListWindow, AddAppendsTheSelectedReadableFilesInFileListOrder)
{
    const QString first = image("first.jpg");
    // A first entry makes the later checks show that Add appends after it and leaves the list's
    // selection alone.
    ASSERT_TRUE(drop({first}));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("src")));
    for (const char *name : {"src/a.jpg", "src/c.jpg", "src/d.jpg"})
        image(QLatin1String(name));
    // b.txt shows under All Files but is not an image, so it is selected yet never appended.
    writeFile(dir.filePath("src"), "b.txt", "not an image");
    browseTo(dir.filePath("src"), 4);

    // The click order is c, b.txt, a; the expected order below is taken from the file list, not
    // from the clicks.
    QTest::mouseClick(c().LV1->viewport(), Qt::LeftButton, Qt::NoModifier, fileRect("c.jpg").center());
    for (const char *name : {"b.txt", "a.jpg"})
        QTest::mouseClick(c().LV1->viewport(), Qt::LeftButton, Qt::ControlModifier, fileRect(name).center());
    ASSERT_EQ(window.fileBrowser().selectedCount(), 3);
    QStringList expected{first};
    for (int row = 0; row < window.fileBrowser().count(); ++row) {
        if (window.fileBrowser().isSelected(row) && window.fileBrowser().textAt(row) != QLatin1String("b.txt"))
            expected << window.fileBrowser().pathAt(row);
    }

    ASSERT_EQ(expected.size(), 3);
    QTest::mouseClick(c().btnAdd, Qt::LeftButton);
    ASSERT_TRUE(orlin::test::waitForAdding(window));
    EXPECT_EQ(pathsOf(window.selection()), expected);
    // Only the first drop of a single file selected an entry; adding several leaves the list's
    // selection as it was.
    EXPECT_EQ(selectedRows(), QStringList({first}));
    EXPECT_EQ(window.fileBrowser().selectedCount(), 3);  // the file list keeps its selection

    // A double click adds the one file it selects, and selects its entry.
    // As the system delivers it: a click, then the second press as a double click.
    const QPoint d = fileRect("d.jpg").center();
    QTest::mouseClick(c().LV1->viewport(), Qt::LeftButton, Qt::NoModifier, d);
    QTest::mouseDClick(c().LV1->viewport(), Qt::LeftButton, Qt::NoModifier, d);
    ASSERT_TRUE(orlin::test::waitForAdding(window));
    ASSERT_EQ(window.selection().size(), 4u);
    EXPECT_EQ(QFileInfo(window.selection()[3].path).fileName(), QStringLiteral("d.jpg"));
    EXPECT_EQ(selectedRows(), QStringList({window.selection()[3].path}));
    // The pane shows the position of the selected entry counted from 1, then the number of
    // entries.
    EXPECT_EQ(c().RzP22->text(), QStringLiteral("File: 4/4"));
}

TEST_F(SelectionListWindow, AddAllInAFolderOfOneImageSelectsAndPreviewsIt)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath("one")));
    const QString only = image("one/only.jpg", 0, 120, 80);
    browseTo(dir.filePath("one"), 1);

    // With one image in the folder, Add All acts like a single add: it selects the entry, and the
    // preview loads asynchronously.
    QTest::mouseClick(c().btnAddAll, Qt::LeftButton);
    ASSERT_TRUE(orlin::test::waitForAdding(window));
    ASSERT_EQ(window.selection().size(), 1u);
    EXPECT_EQ(QFileInfo(window.selection()[0].path), QFileInfo(only));
    EXPECT_EQ(c().LV2->selectedItems().size(), 1);
    EXPECT_EQ(c().RzP22->text(), QStringLiteral("File: 1/1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !c().ImPreview2->pixmap().isNull(); }));
}

TEST_F(SelectionListWindow, DroppingFolderAndImagesAppendsTheImagesAndKeepsTheSelection)
{
    const QString first = image("first.jpg");
    ASSERT_TRUE(drop({first}));
    const QString folder = dir.filePath("holiday");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString a = image("holiday/a.jpg"), b = image("holiday/b.jpg");

    // The folder is not read as an image and is skipped; b and a are appended in drop order, not
    // name order.
    ASSERT_TRUE(drop({folder, b, a}));
    EXPECT_EQ(pathsOf(window.selection()), QStringList({first, b, a}));
    EXPECT_EQ(shownRows(), pathsOf(window.selection()));
    EXPECT_EQ(selectedRows(), QStringList({first}));
    // The selection stays on first, the entry at position 1 of 3.
    EXPECT_EQ(c().RzP22->text(), QStringLiteral("File: 1/3"));

    // Dropping the folder again adds nothing, since it holds no candidate the list takes.
    ASSERT_TRUE(drop({folder}));
    EXPECT_EQ(window.selection().size(), 3u);
}

TEST_F(SelectionListWindow, DroppingOneImageAppendsAndSelectsIt)
{
    const QString a = image("a.jpg"), b = image("b.jpg");
    // Dropping two files selects none, so Remove is disabled while Remove All is enabled because
    // the list has entries.
    ASSERT_TRUE(drop({a, b}));
    EXPECT_TRUE(selectedRows().isEmpty());
    EXPECT_TRUE(c().btnRemoveAll->isEnabled());
    EXPECT_FALSE(c().btnRemove->isEnabled());

    const QString c3 = image("c.jpg");
    ASSERT_TRUE(drop({c3}));
    EXPECT_EQ(selectedRows(), QStringList({c3}));
    // Dropping one new image selects it at index 2, shown as 3/3.
    EXPECT_EQ(window.selectionPanel().LV2Index(), 2);
    EXPECT_EQ(c().RzP22->text(), QStringLiteral("File: 3/3"));
    EXPECT_TRUE(c().btnRemove->isEnabled());

    // Dropping an entry already there selects it alone.
    clickRow(1, Qt::ControlModifier);
    ASSERT_TRUE(drop({a}));
    EXPECT_EQ(selectedRows(), QStringList({a}));
    EXPECT_EQ(c().RzP22->text(), QStringLiteral("File: 1/3"));
    EXPECT_EQ(window.selection().size(), 3u);
}

TEST_F(SelectionListWindow, ExifOrientationSixGivesTwoSeventyAndOnlyUprightEnabled)
{
    ASSERT_TRUE(drop({image("turned.jpg", 6)}));
    ASSERT_EQ(window.selection().size(), 1u);
    EXPECT_EQ(window.selection()[0].rotation, QStringLiteral("270"));
    EXPECT_FALSE(c().LBL_Rotate->isHidden());
    // The label shows the selected entry's rotation with a degree sign; with 270 only the upright
    // button is enabled.
    EXPECT_EQ(c().LBL_Rotate->text(), QStringLiteral("Rotation: 270\u00B0"));
    EXPECT_EQ(rotationButtonsEnabled(), (std::vector<bool>{true, false, false, false}));

    // The new single drop selects the upright entry, so the label hides and the buttons follow it.
    ASSERT_TRUE(drop({image("upright.jpg", 1)}));
    EXPECT_EQ(window.selection()[1].rotation, QStringLiteral("0"));
    EXPECT_TRUE(c().LBL_Rotate->isHidden());
    EXPECT_EQ(rotationButtonsEnabled(), (std::vector<bool>{false, true, true, true}));
}

TEST_F(SelectionListWindow, UprightButtonResetsTheRotationOfTheSelectedEntry)
{
    window.setSelection({{image("a.jpg"), "90"}, {image("b.jpg"), "180"}});
    clickRow(1);
    clickRow(0);  // deselects the other first: the entry selected last decides
    EXPECT_EQ(c().LBL_Rotate->text(), QStringLiteral("Rotation: 90\u00B0"));
    ASSERT_TRUE(c().R1->isEnabled());

    // Only the selected entry is reset; b keeps its 180, and R1 stays checked.
    QTest::mouseClick(c().R1, Qt::LeftButton);
    EXPECT_EQ(rotationsOf(window.selection()), QStringList({"0", "180"}));
    EXPECT_TRUE(c().LBL_Rotate->isHidden());
    EXPECT_EQ(rotationButtonsEnabled(), (std::vector<bool>{false, true, true, true}));
    EXPECT_TRUE(c().R1->isChecked());
}

TEST_F(SelectionListWindow, RotationButtonSetsEverySelectedEntry)
{
    window.setSelection({{image("a.jpg"), "180"}, {image("b.jpg"), "0"}, {image("c.jpg"), "0"}});
    clickRow(0);
    // Row 1 is selected last and is upright, so R2 is enabled even though row 0 is at 180.
    clickRow(1, Qt::ControlModifier);
    ASSERT_TRUE(c().R2->isEnabled());  // the entry selected last is upright

    // R2 sets 90 on both selected entries; the unselected c.jpg keeps 0.
    QTest::mouseClick(c().R2, Qt::LeftButton);
    EXPECT_EQ(rotationsOf(window.selection()), QStringList({"90", "90", "0"}));
    EXPECT_EQ(c().LBL_Rotate->text(), QStringLiteral("Rotation: 90\u00B0"));
    EXPECT_FALSE(c().LBL_Rotate->isHidden());
    EXPECT_EQ(rotationButtonsEnabled(), (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(c().R2->isChecked());
    EXPECT_FALSE(c().R1->isChecked());
}

TEST_F(SelectionListWindow, RemoveDeletesTheSelectedEntriesOnly)
{
    QStringList paths;
    for (int i = 0; i < 5; ++i)
        paths << image(QStringLiteral("p%1.jpg").arg(i));
    ASSERT_TRUE(drop(paths));
    clickRow(1);
    clickRow(2, Qt::ControlModifier);
    // Three rows are selected, and the one clicked last (row 2) gives the position 3/5.
    EXPECT_EQ(c().RzP22->text(), QStringLiteral("File: 3/5"));

    QTest::mouseClick(c().btnRemove, Qt::LeftButton);
    // The remaining entries keep their order, and afterwards none is selected, so the index is -1,
    // the position text is empty and the preview is cleared.
    EXPECT_EQ(pathsOf(window.selection()), QStringList({paths[0], paths[3], paths[4]}));
    EXPECT_EQ(shownRows(), pathsOf(window.selection()));
    EXPECT_EQ(window.selectionPanel().LV2Index(), -1);
    EXPECT_TRUE(c().RzP22->text().isEmpty());
    EXPECT_TRUE(c().btnRemoveAll->isEnabled());
    EXPECT_FALSE(c().btnRemove->isEnabled());  // the list reports removed entries as deselected
    EXPECT_TRUE(c().ImPreview2->pixmap().isNull());
}

TEST_F(SelectionListWindow, RemoveAllEmptiesTheList)
{
    ASSERT_TRUE(drop({image("a.jpg"), image("b.jpg")}));
    clickRow(1);
    ASSERT_TRUE(c().btnRemoveAll->isEnabled());

    // Remove All works whatever is selected and leaves both remove buttons disabled.
    QTest::mouseClick(c().btnRemoveAll, Qt::LeftButton);
    EXPECT_TRUE(window.selection().empty());
    EXPECT_EQ(c().LV2->count(), 0);
    EXPECT_FALSE(c().btnRemoveAll->isEnabled());
    EXPECT_FALSE(c().btnRemove->isEnabled());
    EXPECT_TRUE(c().RzP22->text().isEmpty());
    EXPECT_EQ(window.selectionPanel().LV2Index(), -1);
}

TEST_F(SelectionListWindow, PreviewCheckBoxShowsTheEntrySelectedLast)
{
    // A landscape entry upright and a landscape entry turned a quarter: the
    // pane's picture is portrait only when the turned one is shown.
    window.setSelection({{image("wide.jpg", 0, 120, 80), "0"}, {image("turned.jpg", 0, 80, 40), "90"}});
    // The box starts checked; unchecking it first shows that selecting entries then loads no
    // picture.
    QTest::mouseClick(c().ChB2, Qt::LeftButton);
    ASSERT_FALSE(c().ChB2->isChecked());
    clickRow(0);
    clickRow(1, Qt::ControlModifier);
    // Lets any queued preview work run before the picture is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(c().ImPreview2->pixmap().isNull());

    // Checking the box loads the entry selected last: turned.jpg at 80 x 40 with rotation 90 is
    // shown 40 x 80, taller than wide, while wide.jpg would stay wider than tall.
    QTest::mouseClick(c().ChB2, Qt::LeftButton);
    ASSERT_TRUE(c().ChB2->isChecked());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QPixmap shown = c().ImPreview2->pixmap();
        return !shown.isNull() && shown.height() > shown.width();
    }));

    // Unchecking clears the picture at once.
    QTest::mouseClick(c().ChB2, Qt::LeftButton);
    EXPECT_TRUE(c().ImPreview2->pixmap().isNull());
}

TEST_F(SelectionListWindow, LoadingProgressTakesThePlaceOfThePositionText)
{
    // Below 100 the bar takes the place of the position text; 100 hides the bar and shows the text
    // again.
    window.selectionPreview().IOProgress(40);
    EXPECT_TRUE(c().RzP22->isHidden());
    EXPECT_FALSE(c().RzB11->isHidden());
    EXPECT_EQ(c().RzB11->value(), 40);
    window.selectionPreview().IOProgress(100);
    EXPECT_FALSE(c().RzP22->isHidden());
    EXPECT_TRUE(c().RzB11->isHidden());
}

TEST_F(SelectionListWindow, HintAndMenuFollowTheMouseWhileAnEntryIsSelected)
{
    QWidget *list = c().LV2;
    QWidget *items = c().LV2->viewport();
    const QPointF inside = QPointF(items->rect().center());
    // The enter event goes to the list itself, with the point in the middle of its items.
    QEnterEvent enter(inside, inside, items->mapToGlobal(inside));
    QApplication::sendEvent(list, &enter);
    EXPECT_TRUE(c().RzP6->text().isEmpty());  // an empty list shows no hint
    EXPECT_EQ(window.popUpAttachedTo(), nullptr);

    ASSERT_TRUE(drop({image("a.jpg")}));
    QApplication::sendEvent(list, &enter);
    EXPECT_EQ(c().RzP6->text(), QStringLiteral("Right click the mouse to enlarged preview"));
    // With an entry selected the hint shows and the menu is attached to the list with tag 2.
    EXPECT_EQ(window.popUpAttachedTo(), list);
    EXPECT_EQ(window.PopUp1Tag(), 2);

    // Clearing the selection detaches the menu.
    c().LV2->clearSelection();
    EXPECT_EQ(window.popUpAttachedTo(), nullptr);
    QMouseEvent move(QEvent::MouseMove, inside, items->mapToGlobal(inside), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // The menu is attached with tag 1 by hand; a mouse move over the items with nothing selected
    // detaches it and sets the tag back to 0.
    window.attachPopUp(1);
    QApplication::sendEvent(items, &move);
    EXPECT_EQ(window.popUpAttachedTo(), nullptr);
    EXPECT_EQ(window.PopUp1Tag(), 0);

    // Leaving the list clears the hint.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list, &leave);
    EXPECT_TRUE(c().RzP6->text().isEmpty());
}

TEST_F(SelectionListWindow, MoreEntriesThanASixteenBitCountStayAddressable)
{
    // These paths name no files; setSelection takes them as they are, so the count goes past 32767
    // without reading any of them.
    std::vector<SelectionEntry> many;
    for (int i = 0; i < 40000; ++i)
        many.push_back({QStringLiteral("/nowhere/p%1.jpg").arg(i), "0"});
    window.setSelection(std::move(many));
    const QString real = image("real.jpg");

    // A single real image is appended at index 40000 and selected, shown as 40001/40001.
    window.selectionPanel().addCandidates({real}, true);
    ASSERT_TRUE(orlin::test::waitForAdding(window));
    ASSERT_EQ(window.selection().size(), 40001u);
    EXPECT_EQ(c().LV2->count(), 40001);
    EXPECT_EQ(window.selectionPanel().LV2Index(), 40000);
    EXPECT_EQ(c().RzP22->text(), QStringLiteral("File: 40001/40001"));

    // The path is already an entry, so it is selected at 35000 even though no such file exists,
    // and nothing is appended.
    window.selectionPanel().addCandidates({QStringLiteral("/nowhere/p35000.jpg")}, true);
    ASSERT_TRUE(orlin::test::waitForAdding(window));
    EXPECT_EQ(window.selectionPanel().LV2Index(), 35000);
    EXPECT_EQ(selectedRows(), QStringList({QStringLiteral("/nowhere/p35000.jpg")}));
    EXPECT_EQ(c().RzP22->text(), QStringLiteral("File: 35001/40001"));
}
