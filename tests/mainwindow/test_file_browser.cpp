// The file browser on its own, on a plain widget with the folder tree, the
// file list, the find field and the type filter: what it lists for a
// folder, the paths it gives, what it tells of a selection, and what a run
// locks.

#include "TestImages.h"
#include "mainwindow/FileBrowser.h"
#include "mainwindow/RunState.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

using namespace orlin;
using orlin::test::writeFile;

namespace {

// Fixture that builds a FileBrowser over bare widgets owned by host, without the main window. The
// run member is the RunState whose changes the tests make, to check what the browser locks.
class FileBrowserAlone : public ::testing::Test {
protected:
    FileBrowserAlone()
    {
        // Selecting whole rows in extended mode lets a test hold several rows at once, as the
        // selection test does with Select after ClearAndSelect.
        files->setSelectionBehavior(QAbstractItemView::SelectRows);
        files->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The tests choose these items by index: 1 GIF, 2 JPEG, 6 every file, 0 all graphics.
        types->addItems({"All graphics", "GIF", "JPEG", "TIFF", "BMP", "PCX", "All files"});
        browser = std::make_unique<FileBrowser>(FileBrowser::Widgets{tree, files, find, types}, run);
    }

    // Shows folder and waits until the list holds count files.
    void browseTo(const QString &folder, int count)
    {
        // The spy is made before setSourceFolder so that a signal sent during the call is counted.
        // The wait needs both a signal and the expected count, so an earlier listChanged with
        // another count keeps it waiting. The ASSERT inside this void helper returns only from the
        // helper.
        QSignalSpy filled(browser.get(), &FileBrowser::listChanged);
        browser->setSourceFolder(folder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return filled.count() > 0 && browser->count() == count; }));
    }

    void chooseType(int item)
    {
        QSignalSpy filled(browser.get(), &FileBrowser::listChanged);
        // QComboBox emits nothing when the index is already current, so choosing the current item
        // would make this wait time out.
        types->setCurrentIndex(item);
        ASSERT_TRUE(QTest::qWaitFor([&] { return filled.count() > 0; }));
    }

    // Names are read through the browser's own count and textAt, not through the view's model.
    QStringList shownNames() const
    {
        QStringList names;
        for (int row = 0; row < browser->count(); ++row)
            names << browser->textAt(row);
        return names;
    }

    // The index is taken under the view's root index, because the view shows the listed folder
    // below its root. Rows widens the flag to the whole row.
    void select(int row, QItemSelectionModel::SelectionFlags how)
    {
        files->selectionModel()->setCurrentIndex(files->model()->index(row, 0, files->rootIndex()),
                                                 how | QItemSelectionModel::Rows);
    }

    // Declared first, so it is destroyed last, after the browser and the widgets.
    QTemporaryDir dir;
    QWidget host;
    QTreeView *tree = new QTreeView(&host);
    QTreeView *files = new QTreeView(&host);
    QLineEdit *find = new QLineEdit(&host);
    QComboBox *types = new QComboBox(&host);
    RunState run;
    // Declared last, so the browser is destroyed before host deletes the widgets it was given.
    std::unique_ptr<FileBrowser> browser;
};

}  // namespace

// Of eight files plus a folder named like a JPEG, all graphics shows five: e.bmp, c.jpg, g.TIF,
// a.jpeg and b.gif. noext, d.txt, .hidden.jpg and folder.jpg are left out. g.TIF is shown, so the
// mask ignores case.
TEST_F(FileBrowserAlone, ListsTheFolderUnderTheTypeMaskInNameOrder)
{
    for (const char *name : {"e.bmp", "c.jpg", "noext", "g.TIF", "a.jpeg", "d.txt", "b.gif", ".hidden.jpg"})
        writeFile(dir.path(), QLatin1String(name), "bytes");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
    browseTo(dir.path(), 5);
    // sourceFolder gives native separators, while the paths below are built with '/'.
    EXPECT_EQ(browser->sourceFolder(), QDir::toNativeSeparators(dir.path()));

    struct Case {
        int item;
        QStringList names;
    };
    // Item 6 adds d.txt and noext but still leaves out .hidden.jpg and the folder. Item 0 comes
    // last because it is current at the start, and choosing it first would emit nothing.
    const Case cases[] = {
        {1, {"b.gif"}},
        {2, {"a.jpeg", "c.jpg"}},
        {6, {"a.jpeg", "b.gif", "c.jpg", "d.txt", "e.bmp", "g.TIF", "noext"}},
        {0, {"a.jpeg", "b.gif", "c.jpg", "e.bmp", "g.TIF"}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.item);
        chooseType(each.item);
        EXPECT_EQ(shownNames(), each.names);
        QStringList paths;
        for (const QString &name : each.names)
            paths << QDir(dir.path()).filePath(name);
        EXPECT_EQ(browser->allPaths(), paths);
        EXPECT_EQ(browser->pathAt(0), paths.first());
        // Asking one past the end gives an empty string. In the GIF case pathAt(1) is empty.
        EXPECT_TRUE(browser->pathAt(int(paths.size())).isEmpty());
    }
}

TEST_F(FileBrowserAlone, SelectionGivesPathsInListOrderAndTellsWhichFileWasSelected)
{
    QStringList paths;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
        paths << writeFile(dir.path(), QLatin1String(name), "bytes");
    browseTo(dir.path(), 5);
    ASSERT_EQ(browser->allPaths(), paths);
    QSignalSpy selected(browser.get(), &FileBrowser::fileSelected);
    QSignalSpy deselected(browser.get(), &FileBrowser::fileDeselected);

    // Row 3 is selected first and row 1 is added. Each fileSelected carries the path, the row and
    // the list size 5.
    select(3, QItemSelectionModel::ClearAndSelect);
    select(1, QItemSelectionModel::Select);
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected[0], (QVariantList{paths[3], 3, 5}));
    EXPECT_EQ(selected[1], (QVariantList{paths[1], 1, 5}));
    EXPECT_EQ(browser->LV1Index(), 1);
    EXPECT_EQ(find->text(), QStringLiteral("b.jpg"));  // the find field names the file selected last
    EXPECT_EQ(browser->selectedCount(), 2);
    // The paths come in list order, row 1 before row 3, although row 3 was selected first.
    EXPECT_EQ(browser->selectedPaths(), (QStringList{paths[1], paths[3]}));
    EXPECT_EQ(deselected.count(), 0);

    // ClearAndSelect on row 4 drops rows 1 and 3, so two fileDeselected signals come and one new
    // fileSelected.
    select(4, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(deselected.count(), 2);
    ASSERT_EQ(selected.count(), 3);
    EXPECT_EQ(selected[2], (QVariantList{paths[4], 4, 5}));
    EXPECT_EQ(browser->selectedPaths(), QStringList{paths[4]});
    EXPECT_EQ(browser->allPaths(), paths);
}

TEST_F(FileBrowserAlone, BusyRunDisablesTheFileListButNotTheTreeOrTheFilters)
{
    writeFile(dir.path(), "a.jpg", "bytes");
    writeFile(dir.path(), "b.txt", "bytes");
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    browseTo(dir.path(), 1);

    // Setting the state disables the list at once, with no wait.
    run.set(RunState::State::Running);
    EXPECT_FALSE(files->isEnabled());
    // Using the tree and the filters during the run leaves the list locked.
    chooseType(6);
    // With every file shown the count is 2: a.jpg and b.txt. The folder sub is not listed.
    EXPECT_EQ(browser->count(), 2);
    browseTo(QDir(dir.path()).filePath("sub"), 0);
    struct Case {
        RunState::State state;
        bool listEnabled;
    };
    // Only Idle enables the list again. Cancelling and ClosingAfterRun keep it locked like
    // Running.
    const Case cases[] = {
        {RunState::State::Running, false},
        {RunState::State::Cancelling, false},
        {RunState::State::ClosingAfterRun, false},
        {RunState::State::Idle, true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(int(each.state));
        run.set(each.state);
        EXPECT_EQ(files->isEnabled(), each.listEnabled);
        // The tree, the type filter and the find field stay enabled in every state.
        EXPECT_TRUE(tree->isEnabled() && types->isEnabled() && find->isEnabled());
    }
}

TEST_F(FileBrowserAlone, BrowserMadeDuringARunStartsWithTheFileListDisabled)
{
    // The old browser goes first, so that it no longer reacts when the state is set.
    browser.reset();
    // The state is set before construction, so the new browser must read the current state, not
    // only react when it changes.
    run.set(RunState::State::Running);
    browser = std::make_unique<FileBrowser>(FileBrowser::Widgets{tree, files, find, types}, run);
    EXPECT_FALSE(files->isEnabled());
}
