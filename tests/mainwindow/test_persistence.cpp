// The main window's settings between runs: a first start, damaged stores,
// and a close and restart that bring every value back.

#include "MainWindowLookup.h"
#include "TestImages.h"
#include "mainwindow/RunController.h"
#include "mainwindow/TfrmMain.h"
#include "options/TfrmOptions.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsPersistence.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace orlin;
using orlin::test::findMainWindowControls;

namespace {

// Each test gets its own configuration folder and home folder.
class Persistence : public ::testing::Test {
protected:
    // HOME and XDG_CONFIG_HOME are saved, then pointed into the temporary folder, so the stored
    // settings and the default output folder land there and vanish with it.
    void SetUp() override
    {
        oldHome = qgetenv("HOME");
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    }
    // Puts back the values saved in SetUp so later tests see the original environment.
    void TearDown() override
    {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
    // The default output folder is expected under the test's home, in native separators and with a
    // trailing separator.
    QString defaultOutput() const { return QDir::toNativeSeparators(home.path() + "/Albums_INDX/"); }

    // Writes a whole StoredState, then lets damage alter the store before saving, so a test can
    // delete a single key; a failed save returns from this helper only.
    void store(const StoredState &state, void (*damage)(SettingsStore &) = nullptr)
    {
        // The file path of the current-user hive, which is where the window reads from at start.
        SettingsStore s(SettingsStore::filePath(SettingsStore::Hive::CurrentUser));
        s.open();
        writeStoredState(s, state);
        if (damage)
            damage(s);
        ASSERT_TRUE(s.save());
    }

    QTemporaryDir home;
    QByteArray oldHome, oldConfig;
};

}  // namespace

TEST_F(Persistence, FirstStartTakesTheDefaultsAndMakesTheOutputFolder)
{
    // No store exists yet, so every value must be a default.
    TfrmMain window;
    EXPECT_EQ(window.settings(), SheetSettings());
    EXPECT_EQ(window.runController().outputFolder(), defaultOutput());
    EXPECT_TRUE(QFileInfo(defaultOutput()).isDir());
    EXPECT_EQ(window.runController().sheetName(), QStringLiteral("IndxSet1"));
    EXPECT_EQ(window.pos(), QPoint(100, 100));
    EXPECT_EQ(window.previewBounds(), TfrmMain::Bounds());
}

TEST_F(Persistence, DamagedStoresFallBackAsDesigned)
{
    StoredState saved;
    saved.settings.JPEG_Q = 55;
    saved.settings.ColumnsNr = 3;
    saved.W = 800;
    saved.H = 600;
    saved.OutputFolder = home.filePath("out");
    // The folder is created so that, as an existing folder, it is kept on load.
    QDir().mkpath(saved.OutputFolder);
    saved.AlbumFolder = QStringLiteral("Kept");

    {  // lacking only AlbumFolder: everything else kept, the name empty
        // Without AlbumFolder, the other values survive and only the sheet name comes back empty.
        store(saved, [](SettingsStore &s) { s.remove("AlbumFolder"); });
        TfrmMain window;
        EXPECT_EQ(window.settings().JPEG_Q, 55);
        EXPECT_EQ(window.runController().outputFolder(), saved.OutputFolder);
        EXPECT_TRUE(window.runController().sheetName().isEmpty());
    }
    {  // lacking only RowsNr: every stored value lost to the defaults
        // Without RowsNr, the whole store is discarded: default settings and the default sheet
        // name.
        store(saved, [](SettingsStore &s) { s.remove("RowsNr"); });
        TfrmMain window;
        EXPECT_EQ(window.settings(), SheetSettings());
        EXPECT_EQ(window.runController().sheetName(), QStringLiteral("IndxSet1"));
    }
    {  // a vanished output folder: the default one, made; the rest stays
        StoredState gone = saved;
        // A path that was never created, so the window must fall back to the default folder and
        // create it.
        gone.OutputFolder = home.filePath("vanished");
        store(gone);
        TfrmMain window;
        EXPECT_EQ(window.runController().outputFolder(), defaultOutput());
        EXPECT_TRUE(QFileInfo(defaultOutput()).isDir());
        EXPECT_EQ(window.settings().ColumnsNr, 3);
        EXPECT_EQ(window.runController().sheetName(), QStringLiteral("Kept"));
    }
    {  // values out of range from a hand-edited store are held to the ranges
        StoredState wild = saved;
        // MaxTh 0 is raised to 50 and Fixed 9 is lowered to 2 on load.
        wild.settings.MaxTh = 0;
        wild.settings.Fixed = 9;
        store(wild);
        TfrmMain window;
        EXPECT_EQ(window.settings().MaxTh, 50);
        EXPECT_EQ(window.settings().Fixed, 2);
    }
}

TEST_F(Persistence, HugeStoredBoundsGiveAWindowOfASaneSizeOnTheScreen)
{
    StoredState wild;
    // All four bounds hold INT_MAX; the window must still fit the screen's available area, frame
    // included, and be no smaller than its minimum.
    wild.W = wild.H = wild.L = wild.T = 0x7fffffff;
    store(wild);
    TfrmMain window;
    window.show();
    // Waiting for exposure lets the frame geometry include the window frame.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    EXPECT_GE(window.width(), window.minimumWidth());
    EXPECT_GE(window.height(), window.minimumHeight());
}

TEST_F(Persistence, CloseAndRestartBringEverythingBack)
{
    SheetSettings changed;
    changed.MaxTh = 210;
    changed.Fixed = 1;
    changed.IWidth = 1000;
    changed.OutputFormat = 1;
    changed.JPEG_Q = 42;
    changed.Headline = QStringLiteral("$n — $p");
    changed.FntName = QStringLiteral("DejaVu Serif");
    changed.FntItalic = true;
    changed.OpenAfter = false;
    changed.CellCol = 0x010203;
    const QString output = home.filePath("sheets");
    QDir().mkpath(output);
    {
        TfrmMain window;
        window.settings() = changed;
        window.runController().setOutputFolder(output);
        window.runController().setSheetName(QStringLiteral("Summer"));
        window.resize(760, 600);  // fits the offscreen screen, frame and all
        window.move(40, 50);
        // Also expected back unchanged after the restart.
        window.setPreviewBounds({10, 0, 300, 0});
        window.show();
        window.close();
    }
    TfrmMain again;
    EXPECT_EQ(again.settings(), changed);
    EXPECT_EQ(again.runController().outputFolder(), output);
    EXPECT_EQ(again.runController().sheetName(), QStringLiteral("Summer"));
    EXPECT_EQ(again.size(), QSize(760, 600));
    EXPECT_EQ(again.previewBounds(), TfrmMain::Bounds({10, 0, 300, 0}));
}

TEST_F(Persistence, OptionsChangedInTheDialogSurviveARestart)
{
    {
        TfrmMain window;
        TfrmOptions options(&window);
        window.setOptionsDialog(&options);
        window.show();
        // The user changes the header and the format, and confirms with OK.
        QTimer::singleShot(0, &options, [&] {
            // An ASSERT here returns from the lambda only, not from the test.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
            auto *headline = options.findChild<QLineEdit *>(QStringLiteral("E_Headline"));
            auto *bmp = options.findChild<QRadioButton *>(QStringLiteral("RB_BMP"));
            auto *ok = options.findChild<QPushButton *>(QStringLiteral("btnOK"));
            ASSERT_TRUE(headline && bmp && ok);
            headline->setText(QStringLiteral("Changed $p"));
            bmp->setChecked(true);
            ok->click();
        });
        findMainWindowControls(window).btnAdv->click();
        EXPECT_EQ(window.settings().Headline, QStringLiteral("Changed $p"));
        // Checking RB_BMP in the dialog sets OutputFormat to 1.
        EXPECT_EQ(window.settings().OutputFormat, 1);
        window.close();
    }
    TfrmMain again;
    EXPECT_EQ(again.settings().Headline, QStringLiteral("Changed $p"));
    EXPECT_EQ(again.settings().OutputFormat, 1);
}
