// Loading and storing what the program keeps between runs: the sheet
// settings, the window bounds, the folders and the sheet's name.

#include "TfrmMain.h"

#include "FileBrowser.h"
#include "RunController.h"

#include "generation/SheetFolder.h"
#include "platform/WindowBounds.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsPersistence.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScreen>

namespace orlin {

namespace {

Q_LOGGING_CATEGORY(lcSettings, "orlin.settings")

// There is no drive letter here: the default output folder is under the
// user's home folder.
QString defaultOutputFolder() { return QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/Albums_INDX/")); }

bool isFolder(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

}  // namespace

QRect TfrmMain::defaultBounds() const
{
    // 100 pixels in from the primary screen's edges, never smaller than designed.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(1024, 768);
    return QRect(QPoint(100, 100),
                 QSize(screenSize.width() - 200, screenSize.height() - 200).expandedTo(minimumSize()));
}

void TfrmMain::applyBounds(const QRect &bounds)
{
    move(bounds.topLeft());
    resize(bounds.size());
}

void TfrmMain::Readini()
{
    SettingsStore store(SettingsStore::filePath(SettingsStore::Hive::CurrentUser));
    StoredState state;
    const bool opened = store.open();
    if (!opened)
        qCWarning(lcSettings) << "cannot read" << store.path() << "- using the defaults";
    const bool complete = opened && readStoredState(store, &state);

    if (complete) {
        settings_ = state.settings;
        // Values from a hand-edited store are held to the dialog's ranges.
        for (const SettingCorrection &c : sanitize(settings_))
            qCWarning(lcSettings) << "stored" << c.field << c.was << "is out of range; using" << c.now;
        previewBounds_ = {state.L2, state.T2, state.W2, state.H2};
        // The stored bounds are anyone's to edit and the screens may have
        // changed since: held to a size the window can have and a place
        // where its title bar can be reached.
        applyBounds(restoredWindowBounds({state.L, state.T, state.W, state.H}, minimumSize(), frameMargins(*this),
                                         availableScreenAreas(), defaultBounds()));
        run_->setOutputFolder(isFolder(state.OutputFolder) ? state.OutputFolder : defaultOutputFolder());
        createSingleLevel(run_->outputFolder());
        if (isFolder(state.InputFolder))
            browser_->setSourceFolder(state.InputFolder);
        run_->setSheetName(state.AlbumFolder);
        return;
    }

    // A first start, or a store that lacks a value or holds one of the
    // wrong type: every value takes its default at once.
    applyBounds(defaultBounds());
    settings_ = SheetSettings();
    run_->setOutputFolder(defaultOutputFolder());
    createSingleLevel(run_->outputFolder());
    browser_->setSourceFolder(QCoreApplication::applicationDirPath());
    run_->setSheetName(QStringLiteral("IndxSet1"));
    previewBounds_ = {};
}

void TfrmMain::Writeini()
{
    SettingsStore store(SettingsStore::filePath(SettingsStore::Hive::CurrentUser));
    store.open();  // values of others (the language) are kept by save() either way
    StoredState state;
    state.settings = settings_;
    // The window's size without its frame, which is not known before the
    // window is shown; its position with the frame, as move() takes it.
    state.W = width();
    state.H = height();
    state.L = x();
    state.T = y();
    state.InputFolder = browser_->sourceFolder();
    state.OutputFolder = run_->outputFolder();
    state.AlbumFolder = run_->sheetName();
    state.L2 = previewBounds_.L;
    state.T2 = previewBounds_.T;
    state.W2 = previewBounds_.W;
    state.H2 = previewBounds_.H;
    writeStoredState(store, state);
    QString error;
    if (!store.save(&error)) {
        // The window closes anyway; the settings of this session are lost.
        qCWarning(lcSettings) << "cannot store the settings:" << error;
        QApplication::beep();
    }
}

}  // namespace orlin
