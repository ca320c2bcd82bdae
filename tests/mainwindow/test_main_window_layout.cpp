/*
 * Builds the main window's controls on a bare 746 x 553 widget and checks where each one stands,
 * how anchored controls move when that widget grows and shrinks, and the controls' start states,
 * captions, menus, splitter limits, focus order and accessible names. Each fixture test gets a
 * fresh client from SetUp; buildMainWindowControls fills it and returns a struct of pointers that
 * some checks use directly, while others look controls up by object name. Geometry is always
 * compared in client coordinates, so a control nested in a splitter or panel is measured from the
 * same origin as a top-level one. The last test drives AnchorLayout by hand to check nested
 * containers.
 */
#include "mainwindow/AnchorLayout.h"
#include "mainwindow/MainWindowControls.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace orlin {
namespace {

// Expected rect of a control in client coordinates; -1 leaves a value
// unchecked (no size is designed for it).
struct PlaceRow {
    // Object name that find() looks up, so it must match the objectName the builder gives the
    // control.
    const char *name;
    // Pixels in client coordinates; for example FTree sits inside the splitter yet is expected at
    // 8, 25 because clientRect maps it to the client.
    int x, y, w, h;
};

// The designed layout on the 746 x 553 client.
const PlaceRow kDesigned[] = {
    {"TBToolbar1", 0, 0, 746, 24},
    {"RzSplitter1", 8, 25, 413, 232},
    {"FTree", 8, 25, 173, 232},
    {"LV1", 189, 25, 232, 232},
    {"BPanel1", 8, 266, 173, 173},
    {"ImPreView1", 9, 267, 172, 172},
    {"E1", 188, 267, 234, -1},
    {"CB1", 188, 296, 234, -1},
    {"btnAdd", 252, 334, 109, 25},
    {"btnAddAll", 252, 366, 109, 25},
    {"ChB1", 252, 414, -1, -1},
    {"BV2", 429, 0, 2, 449},
    {"L3", 444, 6, -1, -1},
    {"LV2", 438, 24, 299, 233},
    {"R1", 444, 267, 24, 24},
    {"R2", 473, 267, 24, 24},
    {"R3", 502, 267, 24, 24},
    {"R4", 531, 267, 24, 24},
    {"LBL_Rotate", 448, 297, 105, -1},
    {"btnRemove", 444, 334, 109, 25},
    {"btnRemoveAll", 444, 366, 109, 25},
    {"ChB2", 448, 414, -1, -1},
    {"BPanel2", 564, 266, 173, 173},
    {"ImPreview2", 565, 267, 172, 172},
    {"BV4", 8, 448, 729, 2},
    {"Gr2", 8, 452, 425, 81},
    {"EAlbName", 188, 468, 233, -1},
    {"EAlbDir", 188, 498, 211, -1},
    {"btnDir", 402, 498, 21, 21},
    {"btnAdv", 444, 481, 109, 25},
    {"btnStart", 656, 463, 81, 25},
    {"btnCancel", 656, 499, 81, 25},
    {"RzSB1", 0, 534, 746, 19},
};

// After growing the client by 200 x 100 to 946 x 653. Controls anchored
// bottom only keep their centre at the same share of the width:
// btnStart (656 + 40.5) * 946 / 746 - 40.5 = 842.7 -> 843;
// btnAdd (252 + 54.5) * 946 / 746 - 54.5 = 334.2 -> 334.
const PlaceRow kGrown[] = {
    {"TBToolbar1", 0, 0, 946, 24},    {"RzSplitter1", 8, 25, 613, 332},
    {"BPanel1", 8, 366, 173, 173},    {"E1", 188, 367, 434, -1},
    {"CB1", 188, 396, 434, -1},       {"btnAdd", 334, 434, 109, 25},
    {"btnAddAll", 334, 466, 109, 25}, {"ChB1", -1, 514, -1, -1},
    {"BV2", 629, 0, 2, 549},          {"L3", 644, 6, -1, -1},
    {"LV2", 638, 24, 299, 333},       {"R1", 644, 367, 24, 24},
    {"R2", 673, 367, 24, 24},         {"R3", 702, 367, 24, 24},
    {"R4", 731, 367, 24, 24},         {"LBL_Rotate", 648, 397, 105, -1},
    {"btnRemove", 644, 434, 109, 25}, {"btnRemoveAll", 644, 466, 109, 25},
    {"ChB2", 648, 514, -1, -1},       {"BPanel2", 764, 366, 173, 173},
    {"BV4", 8, 548, 929, 2},          {"Gr2", 8, 552, 625, 81},
    {"EAlbName", 188, 568, 433, -1},  {"EAlbDir", 188, 598, 411, -1},
    {"btnDir", 602, 598, 21, 21},     {"btnAdv", 644, 581, 109, 25},
    {"btnStart", 843, 563, 81, 25},   {"btnCancel", 843, 599, 81, 25},
    {"RzSB1", 0, 634, 946, 19},
};

// Each test gets its own client and controls, so a resize in one test cannot leak into another.
class MainWindowLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The controls are children of this widget, so they are destroyed with it when the fixture
        // ends.
        client = std::make_unique<QWidget>();
        // The size is set before the controls are built and matches the 746 x 553 that kDesigned
        // describes.
        client->resize(746, 553);
        controls = buildMainWindowControls(client.get());
        // Showing matters: a hidden widget defers its resize events, so later resizes would not
        // reach the anchors, and isVisible() on a child of a hidden parent is always false, which
        // would make the hidden-progress-bar checks meaningless.
        client->show();
    }

    // findChild searches the whole subtree by object name and returns nullptr when the name is
    // missing or the widget is not a T.
    template <typename T = QWidget> T *find(const char *name) const
    {
        return client->findChild<T *>(QLatin1String(name));
    }

    // mapTo gives the top-left corner in client coordinates at any nesting depth; the size is the
    // widget's own.
    QRect clientRect(const QWidget *w) const { return {w->mapTo(client.get(), QPoint(0, 0)), w->size()}; }

    // An ASSERT failure here returns only from this helper, so the remaining rows of the table go
    // unchecked for that test, though the test itself keeps running.
    void expectPlaces(const PlaceRow *begin, const PlaceRow *end) const
    {
        for (const PlaceRow *row = begin; row != end; ++row) {
            SCOPED_TRACE(row->name);
            const QWidget *w = find(row->name);
            ASSERT_NE(w, nullptr);
            const QRect r = clientRect(w);
            // Only non-negative fields are compared; -1 rows leave the size to the style.
            if (row->x >= 0) {
                EXPECT_EQ(r.x(), row->x);
            }
            if (row->y >= 0) {
                EXPECT_EQ(r.y(), row->y);
            }
            if (row->w >= 0) {
                EXPECT_EQ(r.width(), row->w);
            }
            if (row->h >= 0) {
                EXPECT_EQ(r.height(), row->h);
            }
        }
    }

    std::unique_ptr<QWidget> client;
    MainWindowControls controls;
};

TEST_F(MainWindowLayout, EveryControlStandsAtItsDesignedPlace)
{
    expectPlaces(std::begin(kDesigned), std::end(kDesigned));
}

// Grows the client by 200 x 100; the splitter, anchored left and right, widens from 413 to 613,
// and controls anchored right shift by 200.
TEST_F(MainWindowLayout, EveryControlFollowsItsAnchorsWhenTheClientGrows)
{
    client->resize(946, 653);
    expectPlaces(std::begin(kGrown), std::end(kGrown));
    // 42 % of the new splitter width: 0.42 * 613 = 257.5.
    EXPECT_NEAR(controls.RzSplitter1->sizes().at(0), 257.5, 1.0);
    // LV1 starts after the splitter's 8 px left offset, the 257.5 px left pane and the 8 px
    // handle: 8 + 257.5 + 8 = 273.5.
    EXPECT_NEAR(clientRect(controls.LV1).x(), 8 + 257.5 + 8, 1.0);
    // QRect::right() is x + width - 1, so 945 means the pane reaches the last pixel column of the
    // 946-wide client.
    EXPECT_EQ(clientRect(controls.RzP22).right(), 945);
}

// Visiting two other sizes and then coming back must yield the designed rects exactly, so rounding
// error may not pile up over resizes.
TEST_F(MainWindowLayout, ShrinkingBackRestoresTheDesignedPlacesWithoutDrift)
{
    client->resize(946, 653);
    client->resize(800, 500);
    client->resize(746, 553);
    expectPlaces(std::begin(kDesigned), std::end(kDesigned));
}

TEST_F(MainWindowLayout, StatusBarPanesShareTheBottomEdge)
{
    // The left pane fills the bottom-left corner: x 0, y 534 (553 - 19), 120 wide.
    EXPECT_EQ(clientRect(controls.RzP2), QRect(0, 534, 120, 19));
    EXPECT_EQ(clientRect(controls.RzP22).width(), 120);
    // The right pane is 120 wide and ends on column 745, the last of the 746-wide client.
    EXPECT_EQ(clientRect(controls.RzP22).right(), 745);
    const QRect middle = clientRect(controls.RzP6);
    EXPECT_GT(middle.left(), 120);
    EXPECT_LT(middle.right(), 746 - 120);
    // The middle pane lies between the two and is wider than 746 - 240 - 10 = 496, so the gaps
    // around it total under 10 px.
    EXPECT_GT(middle.width(), 746 - 2 * 120 - 10);
}

TEST_F(MainWindowLayout, StartStatesAreAsDesigned)
{
    // The add, remove and rotation buttons start disabled.
    for (const char *name : {"btnAdd", "btnAddAll", "btnRemove", "btnRemoveAll", "R1", "R2", "R3", "R4"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(find(name), nullptr);
        EXPECT_FALSE(find(name)->isEnabled());
    }
    for (const char *name : {"RzB1", "RzB3", "RzB4", "RzB11"}) {
        SCOPED_TRACE(name);
        // The progress bars exist, start hidden and run to 100.
        ASSERT_NE(find<QProgressBar>(name), nullptr);
        EXPECT_FALSE(find(name)->isVisible());
        EXPECT_EQ(find<QProgressBar>(name)->maximum(), 100);
    }
    for (const char *name : {"btnAdv", "btnStart", "btnCancel", "E1", "CB1", "LV2", "EAlbName", "btnDir"})
        EXPECT_TRUE(find(name)->isEnabled()) << name;
    EXPECT_TRUE(controls.ChB1->isChecked());
    EXPECT_TRUE(controls.ChB2->isChecked());
    EXPECT_TRUE(controls.LBL_Rotate->text().isEmpty());
    EXPECT_TRUE(controls.ImPreView1->pixmap().isNull());
    EXPECT_TRUE(controls.ImPreview2->pixmap().isNull());
    // Checkable and auto-exclusive, the four rotation buttons behave as one radio group, and each
    // one carries an icon.
    for (QToolButton *r : {controls.R1, controls.R2, controls.R3, controls.R4}) {
        EXPECT_TRUE(r->isCheckable());
        EXPECT_TRUE(r->autoExclusive());
        EXPECT_FALSE(r->icon().isNull());
    }
}

TEST_F(MainWindowLayout, TypeFilterListsTheSevenFamiliesWithTheFirstSelected)
{
    const char *const expected[] = {
        "All supported Graphic Files",
        "CompuServe GIF (*.GIF)",
        "JPEG (*.JPG; *.JPEG;  *.JPE; *.JFIF; *.JIF) ",
        "TIFF (*.TIF; *.TIFF; *.FAX; *.G3N; *.G3F)",
        "Windows - OS/2 Bitmaps (*.BMP; *.DIB; *.RLE)",
        "Zsoft Paintbrush (*.PCX; *.DCX)",
        "All Files (*.*)",
        "HEIF - HEIC (*.HEIC; *.HEIF; *.HIF)",
        "AVIF (*.AVIF)",
        "WebP (*.WEBP)",
        "Camera RAW (*.CR2; *.CR3; *.NEF; *.ARW; *.ORF; *.RW2; *.RAF; *.DNG; *.PEF; ...)",
    };
    // The count is asserted first so the loop below never asks for an index past the end.
    ASSERT_EQ(controls.CB1->count(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(controls.CB1->itemText(i), QString::fromLatin1(expected[i])) << i;
    EXPECT_EQ(controls.CB1->currentIndex(), 0);
    EXPECT_FALSE(controls.CB1->isEditable());
}

TEST_F(MainWindowLayout, CaptionsAreTheEnglishTexts)
{
    const struct {
        const char *name;
        const char *text;
    } rows[] = {
        {"btnAdd", "Add to list >>"}, {"btnAddAll", "Add all to list >>"},
        {"btnRemove", "Remove"},      {"btnRemoveAll", "Remove all"},
        {"btnAdv", "Options..."},     {"btnStart", "Start"},
        {"btnCancel", "Exit"},        {"ChB1", "Preview"},
        {"ChB2", "Preview"},
    };
    // QAbstractButton covers both the push buttons and the check boxes in the table.
    for (const auto &row : rows)
        EXPECT_EQ(find<QAbstractButton>(row.name)->text(), QString::fromLatin1(row.text)) << row.name;
    EXPECT_EQ(controls.L3->text(), QStringLiteral("Files for indexing:"));
    EXPECT_EQ(controls.LAlb->text(), QStringLiteral("Contact sheet name:"));
    EXPECT_EQ(controls.LDir->text(), QStringLiteral("Contact sheet folder:"));
}

TEST_F(MainWindowLayout, MenusHoldLanguageExitAndAbout)
{
    EXPECT_EQ(find<QMenu>("mnuFile")->title(), QStringLiteral("File"));
    EXPECT_EQ(find<QMenu>("mnuLanguage")->title(), QStringLiteral("Select language"));
    EXPECT_EQ(find<QMenu>("mnuHelp")->title(), QStringLiteral("Help"));
    EXPECT_EQ(client->findChild<QAction *>(QStringLiteral("mnuAbout"))->text(),
              QStringLiteral("About Orlin Contact Sheet..."));

    // The File menu holds, in order, the Language submenu's action, a separator and Exit.
    const QList<QAction *> file = controls.mnuFile->actions();
    ASSERT_EQ(file.size(), 3);
    EXPECT_EQ(file[0], controls.mnuLanguage->menuAction());
    EXPECT_TRUE(file[1]->isSeparator());
    EXPECT_EQ(file[2], client->findChild<QAction *>(QStringLiteral("mnuExit")));
    EXPECT_EQ(file[2]->text(), QStringLiteral("Exit"));

    // The Language menu holds the translate action followed by tbTranslate2, which is a separator;
    // both carry the data value -1.
    const QList<QAction *> language = controls.mnuLanguage->actions();
    ASSERT_EQ(language.size(), 2);
    EXPECT_EQ(language[0], client->findChild<QAction *>(QStringLiteral("tbTranslate")));
    EXPECT_EQ(language[0]->text(), QStringLiteral("Translate to your language..."));
    EXPECT_TRUE(language[1]->isSeparator());
    EXPECT_EQ(language[1], client->findChild<QAction *>(QStringLiteral("tbTranslate2")));
    EXPECT_EQ(language[0]->data().toInt(), -1);
    EXPECT_EQ(language[1]->data().toInt(), -1);
}

TEST_F(MainWindowLayout, SplitterPanesStayAtLeastOneHundredWide)
{
    QSplitter *splitter = controls.RzSplitter1;
    // With collapsing switched off, a pane cannot be squeezed to zero; the handle is the 8 px gap
    // that the layout tables assume between FTree and LV1.
    EXPECT_FALSE(splitter->childrenCollapsible());
    EXPECT_EQ(splitter->handleWidth(), 8);
    splitter->setSizes({0, 413});
    // A request for 0 is held to 100 px, and the other side is checked the same way below.
    EXPECT_EQ(splitter->sizes().at(0), 100);
    splitter->setSizes({413, 0});
    EXPECT_EQ(splitter->sizes().at(1), 100);
}

TEST_F(MainWindowLayout, DraggedBarKeepsItsNewShareOnResize)
{
    QSplitter *splitter = controls.RzSplitter1;
    QWidget *handle = splitter->handle(1);
    // The press lands at the centre of the handle between the two panes.
    const QPoint local(handle->width() / 2, handle->height() / 2);
    const QPoint from = handle->mapToGlobal(local);
    // Moving by 27 px takes the left pane from its designed 173 to 200.
    const QPoint to = from + QPoint(200 - 173, 0);  // left pane 173 -> 200
    // The press and the release each name LeftButton as the button that changed; the move names
    // none and only reports LeftButton as held.
    QMouseEvent press(QEvent::MouseButtonPress, local, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, handle->mapFromGlobal(to), to, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers synchronously, so the sizes can be read straight after the release.
    QApplication::sendEvent(handle, &press);
    QApplication::sendEvent(handle, &move);
    QApplication::sendEvent(handle, &release);
    // ASSERT so the resize check runs only when the drag actually took effect.
    ASSERT_EQ(splitter->sizes().at(0), 200);

    // The left pane keeps its dragged share: 200 / 413 * 613 = 296.9, not the designed 42 %.
    client->resize(946, 653);
    // 200 / 413 of the new width 613: 296.9.
    EXPECT_NEAR(splitter->sizes().at(0), 296.9, 1.0);
}

TEST_F(MainWindowLayout, LabelsNameTheirFieldsAndIconButtonsHaveNames)
{
    // Each label's buddy is its field, so the label's mnemonic moves focus to that field.
    EXPECT_EQ(controls.LAlb->buddy(), controls.EAlbName);
    EXPECT_EQ(controls.LDir->buddy(), controls.EAlbDir);
    EXPECT_EQ(controls.L3->buddy(), controls.LV2);

    const struct {
        const char *name;
        const char *text;
    } rows[] = {
        {"R1", "Original orientation"}, {"R2", "Rotate 90 deg anti-clockwise"},
        {"R3", "Rotate 180 deg"},       {"R4", "Rotate 90 deg clockwise"},
        {"btnDir", "Select folder"},
    };
    // The icon-only buttons carry the same text as both accessible name and tool tip.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QWidget *w = find(row.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->accessibleName(), QString::fromLatin1(row.text));
        EXPECT_EQ(w->toolTip(), QString::fromLatin1(row.text));
    }
    EXPECT_FALSE(controls.btnDir->icon().isNull());
}

TEST_F(MainWindowLayout, FieldLabelsEndBeforeTheirFieldsAndCentreOnThem)
{
    for (const auto &[label, field] :
         {std::pair{controls.LAlb, controls.EAlbName}, {controls.LDir, controls.EAlbDir}}) {
        SCOPED_TRACE(label->objectName().toStdString());
        // Both geometries are in parent coordinates; each label ends at x 177, short of the fields
        // that start at 188.
        EXPECT_EQ(label->geometry().x() + label->width(), 177);
        EXPECT_TRUE(label->alignment().testFlag(Qt::AlignRight));
        // Label and field share a vertical centre, so the label text lines up with the field.
        EXPECT_EQ(label->geometry().center().y(), field->geometry().center().y());
    }
}

TEST_F(MainWindowLayout, TabOrderFollowsTheLayout)
{
    const QStringList expected{"FTree", "LV1",      "E1",      "CB1",    "btnAdd", "btnAddAll", "ChB1",
                               "LV2",   "R1",       "R2",      "R3",     "R4",     "btnRemove", "btnRemoveAll",
                               "ChB2",  "EAlbName", "EAlbDir", "btnDir", "btnAdv", "btnStart",  "btnCancel"};
    // Compound widgets put their inner parts in the chain too; keep only
    // the named controls, in the order the chain visits them.
    QStringList visited;
    // The walk starts at the first control in the expected order.
    QWidget *w = controls.FTree;
    // Qt's focus chain is circular, so the walk is capped at 500 steps and stops as soon as every
    // expected name has been seen.
    for (int steps = 0; steps < 500 && visited.size() < expected.size(); ++steps, w = w->nextInFocusChain()) {
        if (expected.contains(w->objectName()) && !visited.contains(w->objectName()))
            visited << w->objectName();
    }
    EXPECT_EQ(visited, expected);
}

// Outer is 50 px wider than its designed 300, so inner (left | right | top) becomes 100 + 50 = 150
// wide, and child, anchored right inside inner's designed 100, moves from 60 to 110; after outer
// grows to 400, inner is 200 and child stands at 160.
TEST(MainWindowLayoutAnchors, NestedContainerIsMeasuredAgainstItsDesignedSize)
{
    // The outer container is already bigger than designed when the controls
    // are registered, so the inner one is stretched before its child is
    // added; the child must still be placed for the inner one's designed
    // 100 x 50, not for the size it has at that moment.
    QWidget outer;
    outer.resize(350, 260);
    auto *inner = new QWidget(&outer);
    auto *child = new QWidget(inner);
    AnchorLayout anchors;
    // Records 300 x 200 as outer's reference size, against which later sizes are measured.
    anchors.setDesignedSize(&outer, {300, 200});
    anchors.add(inner, {10, 10, 100, 50}, AnchorLayout::Left | AnchorLayout::Right | AnchorLayout::Top);
    anchors.add(child, {60, 5, 30, 20}, AnchorLayout::Right | AnchorLayout::Bottom);
    EXPECT_EQ(inner->geometry(), QRect(10, 10, 150, 50));
    EXPECT_EQ(child->geometry(), QRect(110, 5, 30, 20));

    outer.show();
    outer.resize(400, 260);
    EXPECT_EQ(inner->geometry(), QRect(10, 10, 200, 50));
    EXPECT_EQ(child->geometry(), QRect(160, 5, 30, 20));
}

}  // namespace
}  // namespace orlin
