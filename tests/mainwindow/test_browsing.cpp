// The left half of the real main window on the offscreen platform: folder
// tree, file list under the type filter, find by name, and the small
// preview panes with their progress display.

#include "MainWindowLookup.h"
#include "TestImages.h"
#include "imageio/ImageWriter.h"
#include "mainwindow/FileBrowser.h"
#include "mainwindow/PreviewPane.h"
#include "mainwindow/SelectionPanel.h"
#include "mainwindow/TfrmMain.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QFileSystemModel>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace orlin;
using orlin::test::findMainWindowControls;
using orlin::test::closeColour;
using orlin::test::colourAt;
using orlin::test::gradientImage;
using orlin::test::writeFile;

namespace {

// Writes a gradient JPEG of the given size at quality 90 and returns its path. The gradient lets
// tests check which source pixel ends up in a pane corner.
QString writeJpeg(const QString &dir, const QString &name, int w, int h)
{
    return writeFile(dir, name, imageio::encodeJpeg(gradientImage(w, h), 90));
}

// A pane counts as showing an image only when its pixmap is non-null; an emptied pane holds a null
// pixmap.
bool paneShowsImage(const QLabel *pane)
{
    return !pane->pixmap().isNull();
}

// Fixture around the real main window. A spy on the timeout of the timer named LV1PopulateTimer
// tells the test when the file list has been filled. Members are built in declaration order, so
// controls is looked up only after the window exists.
class Browsing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        auto *populateTimer = window.findChild<QTimer *>(QStringLiteral("LV1PopulateTimer"));
        ASSERT_NE(populateTimer, nullptr);
        // The spy exists before the window is shown, so every fill from here on is counted.
        populated = std::make_unique<QSignalSpy>(populateTimer, &QTimer::timeout);
        window.show();
        // Waiting for exposure gives the views real geometry. visualRect, mouse clicks and column
        // widths depend on it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    const MainWindowControls &c() const { return controls; }

    // Shows dir in the file list and waits until the list has been filled.
    void browseTo(const QString &dir)
    {
        // The spy is cleared first, so only a fill after this change ends the wait. Without it, an
        // earlier timeout would satisfy the wait at once.
        populated->clear();
        window.fileBrowser().setSourceFolder(dir);
        ASSERT_TRUE(QTest::qWaitFor([&] { return populated->count() > 0; }));
    }

    void chooseType(int item)
    {
        populated->clear();
        // Only a change of CB1's index refills the list. Choosing the item already current would
        // leave the wait to time out.
        c().CB1->setCurrentIndex(item);
        ASSERT_TRUE(QTest::qWaitFor([&] { return populated->count() > 0; }));
    }

    QStringList listed() const
    {
        QStringList names;
        for (int row = 0; row < window.fileBrowser().count(); ++row)
            names << window.fileBrowser().textAt(row);
        // Names are sorted, so comparisons do not depend on the order the list uses.
        names.sort();
        return names;
    }

    int rowOf(const QString &name) const
    {
        for (int row = 0; row < window.fileBrowser().count(); ++row) {
            if (window.fileBrowser().textAt(row) == name)
                return row;
        }
        return -1;
    }

    // LV1 shows the rows under its root index, the folder being listed, not the top of the model.
    QModelIndex indexOf(int row) const { return c().LV1->model()->index(row, 0, c().LV1->rootIndex()); }

    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        const QRect rect = c().LV1->visualRect(indexOf(row));
        // Clicks the centre of the row's rectangle in the viewport. With Qt::ControlModifier, the
        // click toggles the row in the selection.
        QTest::mouseClick(c().LV1->viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    void focusNameField()
    {
        // The window is activated first because focus is only granted in an active window. The
        // find runs only while E1 has the focus.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        c().E1->setFocus();
        ASSERT_TRUE(c().E1->hasFocus());
    }

    void typeInNameField(const QString &text)
    {
        focusNameField();
        // keyClicks types one character at a time, so the find runs again after each key on the
        // growing text.
        QTest::keyClicks(c().E1, text);
    }

    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (int row = 0; row < window.fileBrowser().count(); ++row) {
            if (window.fileBrowser().isSelected(row))
                rows << row;
        }
        return rows;
    }

    // Loading is over when the progress bar RzB1 is hidden again and the position pane RzP2 is
    // back, as ProgressSwapsTheBarAndThePositionPane shows.
    bool previewDone() const { return c().RzB1->isHidden() && !c().RzP2->isHidden(); }

    QTemporaryDir folder;
    TfrmMain window;
    const MainWindowControls controls = findMainWindowControls(window);
    std::unique_ptr<QSignalSpy> populated;
};

}  // namespace

TEST_F(Browsing, TypeMasksJoinTheFamiliesForTheFirstItem)
{
    // The original families first, in their order, then the later ones, each
    // of which also has an item of its own after "All Files".
    const std::vector<QString> &masks = window.fileBrowser().typeMasks();
    // One mask per CB1 item. Index 0 joins the families, indexes 1 to 5 are GIF, JPEG, TIFF, BMP
    // and PCX, 6 is All Files, and the later families follow it.
    ASSERT_EQ(masks.size(), 11u);
    EXPECT_TRUE(masks[0].startsWith(QStringLiteral("*.gif;*.jpg;*.jpeg;*.jpe;*.jfif;*.jif;*.tif;*.tiff;*.fax;*.g3n;"
                                                   "*.g3f;*.bmp;*.dib;*.rle;*.pcx;*.dcx;*.heic;*.heif;*.hif;*.avif;*.webp;*.cr2;")))
        << masks[0].toStdString();
    EXPECT_FALSE(masks[0].endsWith(QLatin1Char(';')));
    EXPECT_EQ(masks[3], QStringLiteral("*.tif;*.tiff;*.fax;*.g3n;*.g3f"));
    EXPECT_EQ(masks[6], QStringLiteral("*.*"));
    EXPECT_EQ(masks[9], QStringLiteral("*.webp"));
    EXPECT_TRUE(masks[10].contains(QStringLiteral("*.dng")));
    EXPECT_EQ(c().CB1->currentIndex(), 0);
}

// Matching ignores letter case and needs the whole extension. "r.jpg.txt" and "t.jpgx" never pass
// a JPEG mask, and "s.png" shows only under All Files.
TEST_F(Browsing, TypeFilterListsMatchingNamesInAnyLetterCase)
{
    const QStringList gif{"k.GIF"};
    const QStringList jpeg{"a.JPG", "b.jpeg", "c.Jpe", "d.jfif", "e.JIF"};
    const QStringList tiff{"f.Tif", "g.tiff", "h.fax", "i.G3N", "j.g3f"};
    const QStringList bmp{"l.bmp", "m.DIB", "n.rle"};
    const QStringList pcx{"o.PCX", "p.dcx"};
    const QStringList others{"noext", "q.txt", "r.jpg.txt", "s.png", "t.jpgx"};
    for (const QStringList &names : {gif, jpeg, tiff, bmp, pcx, others}) {
        for (const QString &name : names)
            writeFile(folder.path(), name, "x");
    }
    // A hidden JPEG and a folder named like a JPEG are listed under no item, not even "*.*".
    writeFile(folder.path(), ".hidden.jpg", "x");
    QDir(folder.path()).mkdir("sub.jpg");
    browseTo(folder.path());

    struct Case {
        int item;
        QStringList expected;
    };
    // Item 0 last: it is chosen at start, and choosing it again would not
    // change the filter.
    const Case cases[] = {
        {1, gif},
        {2, jpeg},
        {3, tiff},
        {4, bmp},
        {5, pcx},
        {6, gif + jpeg + tiff + bmp + pcx + others},
        {0, gif + jpeg + tiff + bmp + pcx},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.item);
        chooseType(each.item);
        QStringList expected = each.expected;
        expected.sort();
        EXPECT_EQ(listed(), expected);
    }
}

TEST_F(Browsing, FolderTreeShowsVisibleFoldersOnly)
{
    QDir(folder.path()).mkdir("visible");
    QDir(folder.path()).mkdir(".hidden");
    writeFile(folder.path(), "file.jpg", "x");
    browseTo(folder.path());
    // The tree's current index is the folder just browsed to.
    QAbstractItemModel *tree = c().FTree->model();
    const QModelIndex current = c().FTree->currentIndex();
    ASSERT_EQ(current.data(Qt::DisplayRole).toString(), QDir(folder.path()).dirName());
    c().FTree->expand(current);
    // The tree model reads folder contents in the background, so the children only appear after
    // the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->rowCount(current) > 0; }));
    // Only one child appears: the hidden folder is left out, and the file is never a tree row.
    ASSERT_EQ(tree->rowCount(current), 1);
    EXPECT_EQ(tree->index(0, 0, current).data().toString(), QStringLiteral("visible"));
    // The source folder is reported with the platform's native separators.
    EXPECT_EQ(window.fileBrowser().sourceFolder(), QDir::toNativeSeparators(folder.path()));
}

TEST_F(Browsing, ChoosingAFolderInTheTreeShowsItInTheList)
{
    const QString sub = folder.filePath("sub");
    QDir().mkpath(sub);
    writeFile(sub, "one.jpg", "x");
    writeFile(folder.path(), "top.jpg", "x");
    browseTo(folder.path());
    // Selecting row 0 first shows that changing the folder resets LV1Index to -1.
    c().LV1->setCurrentIndex(c().LV1->model()->index(0, 0, c().LV1->rootIndex()));
    ASSERT_EQ(window.fileBrowser().LV1Index(), 0);
    QAbstractItemModel *tree = c().FTree->model();
    const QModelIndex current = c().FTree->currentIndex();
    c().FTree->expand(current);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->rowCount(current) == 1; }));
    populated->clear();
    // Making the subfolder current in the tree refills the list with that folder's files.
    c().FTree->setCurrentIndex(tree->index(0, 0, current));
    ASSERT_TRUE(QTest::qWaitFor([&] { return populated->count() > 0; }));
    EXPECT_EQ(listed(), QStringList{"one.jpg"});
    EXPECT_EQ(window.fileBrowser().LV1Index(), -1);
    EXPECT_EQ(window.fileBrowser().sourceFolder(), QDir::toNativeSeparators(sub));

    // Back in the parent, the folder just left is no file of the list.
    browseTo(folder.path());
    // The subfolder itself is not listed, because only files appear in the list.
    EXPECT_EQ(listed(), QStringList{"top.jpg"});
}

TEST_F(Browsing, FolderChosenByPathStandsOpenAndCurrentInTheTree)
{
    const QString deep = folder.filePath("a/b/c");
    QDir().mkpath(deep);
    browseTo(deep);
    QAbstractItemModel *tree = c().FTree->model();
    const QModelIndex current = c().FTree->currentIndex();
    ASSERT_TRUE(current.isValid());
    // Setting a deep path by code makes that folder current in the tree.
    EXPECT_EQ(current.data(QFileSystemModel::FilePathRole).toString(), deep);
    // Its ancestors are expanded once their listings have come in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c().FTree->isExpanded(current.parent()); }));
    EXPECT_TRUE(c().FTree->isExpanded(current.parent().parent()));
    EXPECT_EQ(tree->data(current.parent()).toString(), QStringLiteral("b"));
}

TEST_F(Browsing, FileWrittenToTheShownFolderAppearsAndRefillsTheList)
{
    browseTo(folder.path());
    EXPECT_EQ(window.fileBrowser().count(), 0);
    EXPECT_FALSE(c().btnAdd->isEnabled());
    populated->clear();
    writeFile(folder.path(), "late.jpg", "x");
    // A file created outside the program appears through the folder watch with a new fill. The
    // long timeout of 10000 ms leaves room for slow change notice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.fileBrowser().count() == 1 && populated->count() > 0; }, 10000));
    EXPECT_TRUE(c().btnAdd->isEnabled());
    EXPECT_TRUE(c().btnAddAll->isEnabled());
}

TEST_F(Browsing, FolderWithoutMatchingFilesDisablesAddingAndEmptiesTheFields)
{
    const QString photos = folder.filePath("photos");
    const QString texts = folder.filePath("texts");
    QDir().mkpath(photos);
    QDir().mkpath(texts);
    writeJpeg(photos, "a.jpg", 20, 10);
    writeFile(texts, "notes.txt", "x");
    // Choosing JPEG before browsing leaves the texts folder with no matching file.
    chooseType(2);
    browseTo(photos);
    clickRow(0);
    EXPECT_FALSE(c().E1->text().isEmpty());
    EXPECT_FALSE(c().RzP2->text().isEmpty());
    EXPECT_TRUE(c().btnAdd->isEnabled());

    browseTo(texts);
    // Moving to a folder without matches empties the name field and the position pane and disables
    // both add buttons.
    EXPECT_EQ(window.fileBrowser().count(), 0);
    EXPECT_FALSE(c().btnAdd->isEnabled());
    EXPECT_FALSE(c().btnAddAll->isEnabled());
    EXPECT_TRUE(c().E1->text().isEmpty());
    EXPECT_TRUE(c().RzP2->text().isEmpty());
}

TEST_F(Browsing, ClickingFilesNamesAndPreviewsTheOneSelectedLast)
{
    writeJpeg(folder.path(), "wide.jpg", 200, 100);
    writeJpeg(folder.path(), "tall.jpg", 100, 200);
    browseTo(folder.path());
    const int wide = rowOf("wide.jpg");
    const int tall = rowOf("tall.jpg");

    clickRow(wide);
    EXPECT_EQ(c().E1->text(), QStringLiteral("wide.jpg"));
    EXPECT_EQ(window.fileBrowser().LV1Index(), wide);
    // The position pane counts from one: row 0 of two files reads "File: 1/2".
    EXPECT_EQ(c().RzP2->text(), QStringLiteral("File: %1/2").arg(wide + 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paneShowsImage(c().ImPreView1) && previewDone(); }));
    // The 200 by 100 image is fitted to 172 pixels on its long side, keeping its ratio, so it
    // shows at 172 by 86; the tall one gives 86 by 172.
    EXPECT_EQ(c().ImPreView1->pixmap().size(), QSize(172, 86));

    // A Ctrl click adds the row. The name, index and preview follow the file selected last.
    clickRow(tall, Qt::ControlModifier);
    EXPECT_EQ(window.fileBrowser().selectedCount(), 2);
    EXPECT_EQ(c().E1->text(), QStringLiteral("tall.jpg"));
    EXPECT_EQ(window.fileBrowser().LV1Index(), tall);
    ASSERT_TRUE(QTest::qWaitFor([&] { return paneShowsImage(c().ImPreView1) && previewDone(); }));
    EXPECT_EQ(c().ImPreView1->pixmap().size(), QSize(86, 172));

    // Deselecting any file empties the pane; the name, position and last
    // index stay.
    clickRow(wide, Qt::ControlModifier);
    // Ctrl-clicking wide removes it from the selection. The pane empties even though tall is still
    // selected.
    EXPECT_FALSE(paneShowsImage(c().ImPreView1));
    EXPECT_EQ(c().E1->text(), QStringLiteral("tall.jpg"));
    EXPECT_EQ(window.fileBrowser().LV1Index(), tall);
    EXPECT_EQ(window.fileBrowser().selectedCount(), 1);
}

TEST_F(Browsing, PreviewCheckBoxEmptiesAndShowsTheFileSelectedLastAgain)
{
    writeJpeg(folder.path(), "a.jpg", 60, 40);
    const QString other = folder.filePath("other");
    QDir().mkpath(other);
    writeJpeg(other, "b.jpg", 60, 40);
    browseTo(folder.path());
    clickRow(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return paneShowsImage(c().ImPreView1); }));

    // Unticking ChB1 empties the pane at once. Ticking it again loads the file selected last anew.
    c().ChB1->click();
    EXPECT_FALSE(c().ChB1->isChecked());
    EXPECT_FALSE(paneShowsImage(c().ImPreView1));
    c().ChB1->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return paneShowsImage(c().ImPreView1) && previewDone(); }));

    // Another folder, nothing selected there yet: ticking shows nothing.
    browseTo(other);
    // Two clicks here untick and tick again. With nothing selected in this folder, nothing loads,
    // and the panes are left in the finished state.
    c().ChB1->click();
    c().ChB1->click();
    EXPECT_FALSE(paneShowsImage(c().ImPreView1));
    EXPECT_TRUE(previewDone());
}

TEST_F(Browsing, TypingSelectsTheFirstFileStartingWithTheTextInAnyCase)
{
    for (const char *name : {"apple.jpg", "pH1.jpg", "Photo.jpg", "phz.jpg", "zebra.jpg"})
        writeJpeg(folder.path(), name, 30, 20);
    browseTo(folder.path());
    ASSERT_EQ(window.fileBrowser().count(), 5);
    // Two rows are selected first, so the test shows that a found file replaces the whole
    // selection.
    clickRow(rowOf("zebra.jpg"));
    clickRow(rowOf("apple.jpg"), Qt::ControlModifier);
    ASSERT_EQ(window.fileBrowser().selectedCount(), 2);
    // The field is emptied, so the find works only on the letters typed below.
    c().E1->clear();  // holds the name clicked last

    struct Case {
        QString typed;
        QString selected;  // empty: nothing selected
    };
    const Case cases[] = {
        {"ph", "pH1.jpg"},
        {"o", "Photo.jpg"},  // "pho"
        {"x", ""},           // "phox": no file starts so
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.typed.toStdString());
        // Typed text accumulates: "ph", then "pho", then "phox". The first listed name starting
        // with it, ignoring case, wins, which is why "ph" finds "pH1.jpg" before "Photo.jpg".
        typeInNameField(each.typed);
        if (each.selected.isEmpty()) {
            EXPECT_TRUE(selectedRows().isEmpty());
            EXPECT_FALSE(paneShowsImage(c().ImPreView1));
            continue;
        }
        const int row = rowOf(each.selected);
        EXPECT_EQ(selectedRows(), QList<int>{row});
        EXPECT_EQ(c().RzP2->text(), QStringLiteral("File: %1/5").arg(row + 1));
        EXPECT_EQ(window.fileBrowser().LV1Index(), row);
        ASSERT_TRUE(QTest::qWaitFor([&] { return paneShowsImage(c().ImPreView1) && previewDone(); }));
    }
    EXPECT_EQ(c().E1->text(), QStringLiteral("phox"));

    // Back to a match, then the field emptied: every file deselected.
    QTest::keyClick(c().E1, Qt::Key_Backspace);
    ASSERT_EQ(selectedRows(), QList<int>{rowOf("Photo.jpg")});
    c().E1->selectAll();
    QTest::keyClick(c().E1, Qt::Key_Delete);
    EXPECT_TRUE(c().E1->text().isEmpty());
    EXPECT_TRUE(selectedRows().isEmpty());
    EXPECT_FALSE(paneShowsImage(c().ImPreView1));
}

TEST_F(Browsing, FindingUpperCasesOnlyTheLettersAToZ)
{
    writeFile(folder.path(), QString::fromUtf8("\xc3\x89" "cran.jpg"), "x");  // É
    browseTo(folder.path());
    ASSERT_EQ(window.fileBrowser().count(), 1);
    focusNameField();
    // insert changes the text without key events. The focus is already in the field, so the find
    // still runs.
    c().E1->insert(QString::fromUtf8("\xc3\xa9"));  // é does not match É
    EXPECT_TRUE(selectedRows().isEmpty());
    c().E1->clear();
    c().E1->insert(QString::fromUtf8("\xc3\x89" "c"));
    // The typed non-ASCII capital matches the name only as written; it is not case-folded to
    // match.
    EXPECT_EQ(selectedRows(), QList<int>{0});
}

TEST_F(Browsing, FoundFileStandsInTheSecondVisibleRow)
{
    // Sixty names, f00 to f59, are more than the list shows at once, so the found row must be
    // scrolled to.
    for (int i = 0; i < 60; ++i)
        writeFile(folder.path(), QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0')), "x");
    browseTo(folder.path());
    typeInNameField("f30");
    const int row = rowOf("f30.jpg");
    ASSERT_EQ(selectedRows(), QList<int>{row});
    const QRect found = c().LV1->visualRect(indexOf(row));
    // The found row's top equals one row's height: exactly one row, f29, stands above it at the
    // top of the view.
    EXPECT_EQ(found.top(), c().LV1->visualRect(indexOf(row - 1)).height());
}

TEST_F(Browsing, ChangesMadeWithoutTheFocusInTheNameFieldDoNotSearch)
{
    writeFile(folder.path(), "abc.jpg", "x");
    browseTo(folder.path());
    c().LV1->setFocus();
    // setText while LV1 holds the focus must leave the selection alone.
    c().E1->setText("abc");
    EXPECT_TRUE(selectedRows().isEmpty());
}

TEST_F(Browsing, PreviewPaneShowsTheImageFittedAndTurned)
{
    struct Case {
        int w, h, rotation;
        QSize shown;
        // The source pixel shown at the pane image's top-left corner.
        int sourceX, sourceY;
    };
    // The 400 by 200 image fits to 172 by 86. Turned 90 degrees it is 86 by 172, and its top-left
    // shows source pixel (399, 0). At 180 degrees it shows (399, 199), and a 200 by 400 image at
    // 270 degrees shows (0, 399). A 100 by 50 image stays at its own size.
    const Case cases[] = {
        {400, 200, 0, {172, 86}, 0, 0},
        {400, 200, 90, {86, 172}, 399, 0},
        {400, 200, 180, {172, 86}, 399, 199},
        {200, 400, 270, {172, 86}, 0, 399},
        {100, 50, 0, {100, 50}, 0, 0},  // never enlarged
    };
    // Each pane is driven by its own preview object: ImPreView1 by filePreview and ImPreview2 by
    // selectionPreview.
    for (QLabel *pane : {c().ImPreView1, c().ImPreview2}) {
        for (const Case &each : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2x%3 turned %4")
                             .arg(pane->objectName())
                             .arg(each.w)
                             .arg(each.h)
                             .arg(each.rotation)
                             .toStdString());
            const QString path = writeJpeg(folder.path(), QStringLiteral("g%1x%2.jpg").arg(each.w).arg(each.h),
                                           each.w, each.h);
            (pane == c().ImPreView1 ? window.filePreview() : window.selectionPreview()).ShowPreview(path, each.rotation);
            ASSERT_TRUE(QTest::qWaitFor([&] { return paneShowsImage(pane); }));
            const QImage shown = pane->pixmap().toImage();
            EXPECT_EQ(shown.size(), each.shown);
            // The tolerance of 40 allows for JPEG loss at the corner pixel.
            EXPECT_TRUE(closeColour(shown.pixel(0, 0), colourAt(each.sourceX, each.sourceY, each.w, each.h), 40));
        }
    }
}

TEST_F(Browsing, LargeImageShowsLoadingProgressInPlaceOfThePosition)
{
    const QString big = writeJpeg(folder.path(), "big.jpg", 3000, 2000);
    QList<int> loadingValues;  // values the bar took while it stood in the pane's place
    // Values count only while the bar stands in the position pane's place, that is, during
    // loading.
    QObject::connect(c().RzB1, &QProgressBar::valueChanged, c().RzB1, [&](int value) {
        if (!c().RzB1->isHidden() && c().RzP2->isHidden())
            loadingValues << value;
    });
    // ShowPreview returns before decoding finishes. The pane is still empty, the bar shows, and
    // the position pane is hidden.
    window.filePreview().ShowPreview(big, 0);
    // The call returns at once; the pane is filled later.
    EXPECT_FALSE(paneShowsImage(c().ImPreView1));
    EXPECT_FALSE(c().RzB1->isHidden());
    EXPECT_TRUE(c().RzP2->isHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return paneShowsImage(c().ImPreView1) && previewDone(); }));
    // 3000 by 2000 fitted to a width of 172 gives 2000 × 172 / 3000 ≈ 114.7, shown as 115.
    EXPECT_EQ(c().ImPreView1->pixmap().size(), QSize(172, 115));
    // Progress on the way, and 100 set just before the bar gives way.
    ASSERT_FALSE(loadingValues.isEmpty());
    EXPECT_TRUE(std::any_of(loadingValues.begin(), loadingValues.end(), [](int v) { return v > 0 && v < 100; }));
    EXPECT_EQ(loadingValues.last(), 100);
}

TEST_F(Browsing, ProgressSwapsTheBarAndThePositionPane)
{
    // A value below 100 shows the bar in place of the position pane.
    window.filePreview().IOProgress(37);
    EXPECT_TRUE(c().RzP2->isHidden());
    EXPECT_FALSE(c().RzB1->isHidden());
    EXPECT_EQ(c().RzB1->value(), 37);
    // 100 swaps them back, and the bar keeps the value 100.
    window.filePreview().IOProgress(100);
    EXPECT_FALSE(c().RzP2->isHidden());
    EXPECT_TRUE(c().RzB1->isHidden());
    EXPECT_EQ(c().RzB1->value(), 100);
}

TEST_F(Browsing, FileThatIsNoImageOrNoFileLeavesThePaneEmpty)
{
    const QString good = writeJpeg(folder.path(), "good.jpg", 40, 30);
    // A JPEG name holding text, a text file, a missing file, a folder and an empty path must each
    // leave the pane empty.
    const QString paths[] = {
        writeFile(folder.path(), "notes.jpg", "not an image at all"),
        writeFile(folder.path(), "notes.txt", "not an image at all"),
        folder.filePath("missing.jpg"),
        folder.path(),
        QString(),
    };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        // A good preview first, so the test shows that a bad path clears a pane that had an image.
        window.filePreview().ShowPreview(good, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return paneShowsImage(c().ImPreView1) && previewDone(); }));
        window.filePreview().ShowPreview(path, 0);
        // The pane is emptied at once, before the failed load reports back.
        EXPECT_FALSE(paneShowsImage(c().ImPreView1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return previewDone(); }));
        QCoreApplication::processEvents();  // a stale result of the good file must not come back
        EXPECT_FALSE(paneShowsImage(c().ImPreView1));
    }
}

TEST_F(Browsing, NewerPreviewReplacesOneStillLoading)
{
    const QString big = writeJpeg(folder.path(), "big.jpg", 2400, 1600);
    const QString small = writeJpeg(folder.path(), "small.jpg", 30, 60);
    // The big decode is still pending when the small one is asked for. Only the small result, 30
    // by 60 and not enlarged, may end up in the pane.
    window.filePreview().ShowPreview(big, 0);
    window.filePreview().ShowPreview(small, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return paneShowsImage(c().ImPreView1) && previewDone(); }));
    EXPECT_EQ(c().ImPreView1->pixmap().size(), QSize(30, 60));
    // The pool runs one decode at a time, so the big one, if it ran, has
    // delivered before the small one did; nothing more arrives.
    QCoreApplication::processEvents();
    EXPECT_EQ(c().ImPreView1->pixmap().size(), QSize(30, 60));
}

TEST_F(Browsing, ListShowsOneNameColumnAndDragsFileUrls)
{
    const QString path = writeFile(folder.path(), "a.jpg", "x");
    browseTo(folder.path());
    QTreeView *list = c().LV1;
    EXPECT_TRUE(list->isHeaderHidden());
    // The single visible column fills the list less 4 pixels. After the window widens the list,
    // the column is resized to match.
    EXPECT_EQ(list->columnWidth(0), list->width() - 4);
    // Columns after the name, such as any size or date columns of the model, are hidden.
    for (int column = 1; column < list->model()->columnCount(list->rootIndex()); ++column)
        EXPECT_TRUE(list->isColumnHidden(column));
    window.resize(window.width() + 120, window.height());
    EXPECT_EQ(list->columnWidth(0), list->width() - 4);

    clickRow(0);
    EXPECT_TRUE(list->dragEnabled());
    EXPECT_TRUE(list->model()->flags(indexOf(0)) & Qt::ItemIsDragEnabled);
    // The model's drag data for a row is the file's local URL; the caller owns the returned
    // object.
    std::unique_ptr<QMimeData> dragged(list->model()->mimeData({indexOf(0)}));
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
}

TEST_F(Browsing, EnteringAListWithFilesShowsTheHintAndTakesTheMenu)
{
    const QString empty = folder.filePath("empty");
    QDir().mkpath(empty);
    browseTo(empty);
    // The enter and leave events are sent by hand, so no real pointer movement is needed on the
    // offscreen platform.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(c().LV1, &enter);
    // An empty list shows no hint and does not take the pop-up menu.
    EXPECT_TRUE(c().RzP6->text().isEmpty());
    EXPECT_EQ(window.popUpAttachedTo(), nullptr);

    writeFile(folder.path(), "a.jpg", "x");
    browseTo(folder.path());
    // The menu is attached with tag 2 first, so the check below shows that entering the list sets
    // tag 1.
    window.attachPopUp(2);
    QApplication::sendEvent(c().LV1, &enter);
    // Entering a list that has files shows the hint in RzP6 and moves the pop-up menu to LV1.
    EXPECT_EQ(c().RzP6->text(), QStringLiteral("Right click the mouse to enlarged preview"));
    EXPECT_EQ(window.popUpAttachedTo(), c().LV1);
    EXPECT_EQ(window.PopUp1Tag(), 1);
    QApplication::sendEvent(c().LV1, &leave);
    // Leaving clears the hint only.
    EXPECT_TRUE(c().RzP6->text().isEmpty());
    EXPECT_EQ(window.popUpAttachedTo(), c().LV1);  // the menu stays with the list
}
