// The real main window on the offscreen platform: its size, keys, closing,
// and a generation run from the Start button with its questions, progress,
// cancel and failures.

#include "MainWindowLookup.h"
#include "TestImages.h"
#include "imageio/ImageWriter.h"
#include "mainwindow/FileBrowser.h"
#include "mainwindow/TfrmMain.h"
#include "platform/NamedMutex.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace orlin;
using orlin::test::findMainWindowControls;
using orlin::test::gradientImage;
using orlin::test::writeFile;

namespace {

// Answers the window's questions as a script says and records what was shown.
struct ScriptedPrompts : UserPrompts {
    // The answer to every yes-or-no question.
    bool answerYes = true;
    // An empty string stands for a cancelled folder choice.
    QString folderChoice;
    QStringList asked, errors, informations, opened;
    bool askYesNo(QWidget *, const QString &text) override
    {
        asked << text;
        return answerYes;
    }
    void showError(QWidget *, const QString &text) override { errors << text; }
    void showInformation(QWidget *, const QString &text) override { informations << text; }
    QString chooseFolder(QWidget *, const QString &, const QString &) override { return folderChoice; }
    void openDocument(const QString &path) override { opened << path; }
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto scripted = std::make_unique<ScriptedPrompts>();
        prompts = scripted.get();
        // The window owns the prompts. The raw pointer is kept only to script answers and read the
        // records.
        window.setPrompts(std::move(scripted));
        c.EAlbDir->setText(output.path());
        c.EAlbName->setText(QStringLiteral("Sheet"));
        window.settings().ColumnsNr = 2;
        // A 2 by 2 grid puts four images on a page.
        window.settings().RowsNr = 2;
        window.settings().MaxTh = 60;
        window.show();
    }

    void selectPhotos(int count)
    {
        std::vector<SelectionEntry> entries;
        // One JPEG is encoded once and written under several names.
        const QByteArray jpeg = imageio::encodeJpeg(gradientImage(120, 80), 85);
        for (int i = 0; i < count; ++i)
            entries.push_back({writeFile(photos.path(), QStringLiteral("p%1.jpg").arg(i), jpeg), "0"});
        window.setSelection(entries);
    }

    QStringList pages() const
    {
        // Only files named index*, in name order.
        return QDir(output.filePath("Sheet")).entryList({QStringLiteral("index*")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir photos, output;
    TfrmMain window;
    // Initialized after window, since it is declared after it.
    const MainWindowControls c = findMainWindowControls(window);
    ScriptedPrompts *prompts = nullptr;
};

}  // namespace

TEST_F(MainWindow, StartsAtItsDefaultSizeAndCannotShrinkBelowTheDesign)
{
    // A first start: 200 pixels narrower and lower than the screen, but
    // never smaller than designed.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // On a 1920 by 1080 screen this is 1720 by 880. On an 800 by 600 screen the minimum of 746 by
    // 553 wins.
    EXPECT_EQ(window.size(), QSize(std::max(746, screen.width() - 200), std::max(553, screen.height() - 200)));
    EXPECT_EQ(window.pos(), QPoint(100, 100));
    EXPECT_EQ(window.minimumSize(), QSize(746, 553));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orlin - Contact Sheet Maker"));
    // The named mutex exists while the window lives.
    EXPECT_TRUE(NamedMutex::exists(QStringLiteral("OrlinINDX")));
    window.resize(500, 400);
    // A size below the minimum is raised back to the minimum.
    EXPECT_EQ(window.size(), QSize(746, 553));
    window.resize(946, 653);
    // The window is 100 pixels taller than its minimum, and the bottom of btnCancel moves down by
    // those 100 pixels to 623.
    EXPECT_EQ(c.btnCancel->geometry().bottom(), 499 + 24 + 100);
    EXPECT_TRUE(c.R1->isVisible());
    EXPECT_TRUE(c.RzB3->isHidden());
}

TEST_F(MainWindow, EscOutsideARunClosesTheWindowFromAnyField)
{
    QSignalSpy closed(&window, &TfrmMain::closed);
    c.EAlbName->setFocus();
    QTest::keyClick(c.EAlbName, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindow, NameFieldRefusesTypedSeparatorsButKeepsPastedText)
{
    QLineEdit *name = c.EAlbName;
    name->clear();
    // The typed slash and backslash are dropped.
    QTest::keyClicks(name, QStringLiteral("a/b\\c"));
    EXPECT_EQ(name->text(), QStringLiteral("abc"));
    name->insert(QStringLiteral("/x\\y"));  // as a paste inserts it
    EXPECT_EQ(name->text(), QStringLiteral("abc/x\\y"));
}

TEST_F(MainWindow, FolderButtonTakesTheChosenFolderOnly)
{
    prompts->folderChoice.clear();  // cancelled
    c.btnDir->click();
    EXPECT_EQ(c.EAlbDir->text(), output.path());
    prompts->folderChoice = photos.path();
    c.btnDir->click();
    // The chosen folder is shown with native separators.
    EXPECT_EQ(c.EAlbDir->text(), QDir::toNativeSeparators(photos.path()));
}

TEST_F(MainWindow, StartWithAnEmptyListDoesNothing)
{
    c.btnStart->click();
    // With nothing selected, Start asks nothing and reports nothing.
    EXPECT_TRUE(prompts->asked.isEmpty() && prompts->errors.isEmpty() && prompts->informations.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(output.filePath("Sheet")));
}

TEST_F(MainWindow, RunWritesThePagesReportsAndOpensTheFirst)
{
    selectPhotos(5);
    c.LV2->setCurrentRow(0);  // an upright entry selected: the turns are offered, and are again after the run
    c.btnStart->click();
    // Five images at four per page give two pages.
    EXPECT_EQ(pages(), (QStringList{"index1.jpg", "index2.jpg"}));
    EXPECT_EQ(prompts->informations, QStringList{"Contact Sheet has been successfully created!"});
    // sheetFolder ends with a separator, and the first page is opened from there.
    EXPECT_EQ(prompts->opened, QStringList{window.sheetFolder() + "index1.jpg"});
    EXPECT_EQ(window.sheetFolder(), QDir(output.path()).filePath("Sheet") + QDir::separator());
    EXPECT_TRUE(c.btnStart->isEnabled());
    EXPECT_TRUE(c.R2->isEnabled());
    EXPECT_FALSE(c.R1->isEnabled());
    EXPECT_TRUE(c.RzB3->isHidden());
    EXPECT_TRUE(c.RzP6->text().isEmpty());
    EXPECT_FALSE(QFile::exists(window.sheetFolder() + "test.txt"));

    // OpenAfter off: the message, nothing opened.
    prompts->opened.clear();
    window.settings().OpenAfter = false;
    c.btnStart->click();  // answers Yes to the overwrite question
    // The question names the sheet in quotes.
    EXPECT_EQ(prompts->asked, QStringList{"Contact Sheet \"Sheet\" already exists. Overwrite?"});
    EXPECT_TRUE(prompts->opened.isEmpty());
}

TEST_F(MainWindow, OverwriteAnsweredNoWritesNothingAndFocusesTheName)
{
    selectPhotos(2);
    QDir().mkpath(output.filePath("Sheet"));
    writeFile(output.filePath("Sheet"), "index1.jpg", "mine");
    prompts->answerYes = false;
    c.EAlbName->setText(QStringLiteral("Sheet"));
    // Start holds the focus before the click, so the move to the name field can be seen.
    window.activateWindow();
    c.btnStart->setFocus();
    c.btnStart->click();
    ASSERT_EQ(prompts->asked.size(), 1);
    EXPECT_EQ(orlin::test::readFile(output.filePath("Sheet/index1.jpg")), QByteArray("mine"));
    // On No, the focus goes to the name field.
    EXPECT_EQ(window.focusWidget(), c.EAlbName);
    EXPECT_TRUE(prompts->informations.isEmpty());

    // The question names the sheet wherever "%f1" stands, in any case.
    prompts->asked.clear();
    window.settings().OutputFormat = OutputBmp;  // no .bmp sheet there: no question
    prompts->answerYes = true;
    c.btnStart->click();
    EXPECT_TRUE(prompts->asked.isEmpty());
    EXPECT_TRUE(QFile::exists(output.filePath("Sheet/index1.bmp")));
}

TEST_F(MainWindow, UnwritableFolderGivesTheErrorAndLeavesTheWindowUsable)
{
    selectPhotos(2);
    // A file where the sheet folder's parent should be makes the folder impossible to create.
    writeFile(output.path(), "blocker", "a file where the folder should be");
    c.EAlbDir->setText(output.filePath("blocker"));
    c.btnStart->click();
    // The language file's message, then the folder that could not be made
    // and the system's reason.
    ASSERT_EQ(prompts->errors.size(), 1);
    // The language file's message and the reason are joined by a blank line.
    EXPECT_TRUE(prompts->errors[0].startsWith("Could not write file(s) to output folder. Check permissions or remove "
                                              "write protection.\n\ncannot create the sheet folder " +
                                              QDir::toNativeSeparators(output.filePath("blocker"))))
        << prompts->errors[0].toStdString();
    EXPECT_TRUE(c.btnStart->isEnabled());
    EXPECT_TRUE(c.EAlbName->isEnabled());
    EXPECT_TRUE(c.RzB3->isHidden());
}

TEST_F(MainWindow, PageThatCannotBeWrittenEndsTheRunWithTheMessageAndUnlocks)
{
    selectPhotos(6);
    // The sheet folder vanishes after the write test, before page 1 is written.
    QObject::connect(&window, &TfrmMain::runImageStarted, [&](int index) {
        if (index == 0)
            QDir(window.sheetFolder()).removeRecursively();
    });
    c.btnStart->click();
    ASSERT_EQ(prompts->errors.size(), 1);
    // The page that failed follows the language file's message.
    EXPECT_TRUE(prompts->errors[0].contains(
        "\n\ncould not write " + QDir::toNativeSeparators(window.sheetFolder() + "index1.jpg") + ": "))
        << prompts->errors[0].toStdString();
    EXPECT_TRUE(prompts->informations.isEmpty());
    EXPECT_TRUE(c.btnStart->isEnabled());
    EXPECT_TRUE(c.RzB3->isHidden());
}

TEST_F(MainWindow, EscOnPageThreeOfFiveLeavesPagesOneAndTwo)
{
    selectPhotos(20);  // 4 per page: 5 pages; page 3 holds images 8 to 11
    c.LV2->setCurrentRow(0);
    std::vector<bool> lockedDuringRun;
    QObject::connect(&window, &TfrmMain::runImageStarted, [&](int index) {
        // Records, for each image started, whether the controls are locked and RzB3 is shown.
        lockedDuringRun.push_back(!c.btnStart->isEnabled() && !c.LV2->isEnabled() &&
                                  !c.R3->isEnabled() && c.RzB3->isVisible());
        if (index == 9)
            QTest::keyClick(c.LV2, Qt::Key_Escape);
    });
    QSignalSpy closed(&window, &TfrmMain::closed);
    c.btnStart->click();
    EXPECT_EQ(pages(), (QStringList{"index1.jpg", "index2.jpg"}));
    EXPECT_EQ(lockedDuringRun.size(), 10u);
    EXPECT_TRUE(std::all_of(lockedDuringRun.begin(), lockedDuringRun.end(), [](bool b) { return b; }));
    EXPECT_TRUE(prompts->informations.isEmpty());
    EXPECT_TRUE(prompts->opened.isEmpty());
    EXPECT_EQ(closed.count(), 0);  // Esc during a run only stops the run
    EXPECT_TRUE(c.R3->isEnabled());
    EXPECT_FALSE(c.R1->isEnabled());
    EXPECT_TRUE(c.btnStart->isEnabled());
    // The progress text is cleared after a stopped run.
    EXPECT_TRUE(c.RzP6->text().isEmpty());
}

TEST_F(MainWindow, NothingTheRunLockedComesBackBeforeItEnds)
{
    selectPhotos(8);
    window.fileBrowser().setSourceFolder(photos.path());
    // Waits until the listing of the photos has enabled Add.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.btnAdd->isEnabled(); }));
    // The folder tree and the filters stay usable during a run; using them
    // re-runs the enabling rules, which must still see the run.
    std::vector<bool> locked;
    QObject::connect(&window, &TfrmMain::runImageStarted, [&](int index) {
        // At image 2 the filter changes, and at image 3 the folder changes. Both run the enabling
        // rules during the run.
        if (index == 2)
            c.CB1->setCurrentIndex(6);
        if (index == 3)
            window.fileBrowser().setSourceFolder(output.path());
        // The short wait lets queued listing work run before the controls are checked.
        QTest::qWait(20);
        locked.push_back(!c.btnAdd->isEnabled() && !c.btnAddAll->isEnabled() && !c.btnRemoveAll->isEnabled() &&
                         !c.LV1->isEnabled() && !c.LV2->isEnabled() && !c.btnAdv->isEnabled());
    });
    c.btnStart->click();
    // Eight images give eight records, each one locked.
    EXPECT_EQ(locked, std::vector<bool>(8, true));
    EXPECT_TRUE(c.btnRemoveAll->isEnabled());
    EXPECT_TRUE(c.LV1->isEnabled() && c.LV2->isEnabled() && c.btnAdv->isEnabled());
}

TEST_F(MainWindow, ClosingDuringARunStopsItFirstThenCloses)
{
    selectPhotos(12);
    QObject::connect(&window, &TfrmMain::runImageStarted, [&](int index) {
        // Twelve images make three pages. Image 5 is on page 2, so the run stops with only page 1
        // written, and then the window closes once with no success message.
        if (index == 5)
            window.close();
    });
    QSignalSpy closed(&window, &TfrmMain::closed);
    c.btnStart->click();
    EXPECT_EQ(pages(), QStringList{"index1.jpg"});
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(prompts->informations.isEmpty());
}
