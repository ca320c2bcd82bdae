// Loading and storing what the program keeps between runs: the sheet
// settings, the window bounds, the folders and the sheet's name.

#include "TfrmMain.h"

#include "generation/SheetFolder.h"
#include "platform/SettingsStore.h"
#include "settings/SettingsPersistence.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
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

void TfrmMain::applyDefaultBounds()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(1024, 768);
    move(100, 100);
    resize(screenSize.width() - 200, screenSize.height() - 200);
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
        L2 = state.L2;
        T2 = state.T2;
        W2 = state.W2;
        H2 = state.H2;
        // Applied as stored; the least size still holds.
        resize(state.W, state.H);
        move(state.L, state.T);
        c_.EAlbDir->setText(isFolder(state.OutputFolder) ? state.OutputFolder : defaultOutputFolder());
        createSingleLevel(c_.EAlbDir->text());
        if (isFolder(state.InputFolder))
            setSourceFolder(state.InputFolder);
        c_.EAlbName->setText(state.AlbumFolder);
        return;
    }

    // A first start, or a store that lacks a value or holds one of the
    // wrong type: every value takes its default at once.
    applyDefaultBounds();
    settings_ = SheetSettings();
    c_.EAlbDir->setText(defaultOutputFolder());
    createSingleLevel(c_.EAlbDir->text());
    setSourceFolder(QCoreApplication::applicationDirPath());
    c_.EAlbName->setText(QStringLiteral("IndxSet1"));
    L2 = T2 = W2 = H2 = 0;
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
    state.InputFolder = sourceFolder();
    state.OutputFolder = c_.EAlbDir->text();
    state.AlbumFolder = c_.EAlbName->text();
    state.L2 = L2;
    state.T2 = T2;
    state.W2 = W2;
    state.H2 = H2;
    writeStoredState(store, state);
    QString error;
    if (!store.save(&error)) {
        // The window closes anyway; the settings of this session are lost.
        qCWarning(lcSettings) << "cannot store the settings:" << error;
        QApplication::beep();
    }
}

}  // namespace orlin
