// Orlin Contact Sheet, the desktop program.

#include "FileBrowser.h"
#include "OrlinApplication.h"
#include "SelectionPanel.h"
#include "TfrmMain.h"
#include "about/TfrmAbout.h"
#include "localization/TfrmTranslate.h"
#include "localization/UiTexts.h"
#include "options/TfrmOptions.h"
#include "preview/TfrmPreview.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>

int main(int argc, char **argv)
{
    orlin::OrlinApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orlin Contact Sheet"));
    QApplication::setQuitOnLastWindowClosed(false);
    // The desktop entry and the icon are named by the program's id. An
    // installed program takes its icon from the icon theme; a build run
    // from its folder, or a theme without it, shows the copies built in.
    QApplication::setDesktopFileName(QStringLiteral(ORLIN_APP_ID));
    QIcon builtInIcon;
    const QDir icons(QStringLiteral(":/icons"));
    for (const QString &name : icons.entryList(QDir::Files))
        builtInIcon.addFile(icons.filePath(name));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(ORLIN_APP_ID), builtInIcon));

    // The windows are made once, in this order, and only shown and hidden
    // afterwards; the main window first.
    orlin::TfrmMain main;
    orlin::TfrmOptions options(&main);
    orlin::TfrmAbout about(&main);
    orlin::TfrmTranslate translate(&main);
    orlin::TfrmPreview preview(&main);
    main.setOptionsDialog(&options);
    main.setAboutBox(&about);
    main.setTranslateDialog(&translate);
    main.setPreviewWindow(&preview);

    // The other windows take their texts from the main window's, whenever
    // the language is applied.
    orlin::UiTexts &texts = orlin::uiTexts(main);
    QObject::connect(&texts, &orlin::UiTexts::changed, &options,
                     [&] { options.applyTexts([&](const char *key) { return texts.text(key); }); });
    QObject::connect(&main, &orlin::TfrmMain::closed, &app, &QApplication::quit, Qt::QueuedConnection);

    // Files named on the command line (the file manager's "Open with") go
    // onto the selection list like dropped ones; a folder opens in the tree.
    QStringList files;
    const QStringList arguments = QApplication::arguments().mid(1);
    for (const QString &argument : arguments) {
        const QFileInfo info(argument);
        if (info.isDir())
            main.fileBrowser().setSourceFolder(info.absoluteFilePath());
        else
            files << QDir::toNativeSeparators(info.absoluteFilePath());
    }
    if (!files.isEmpty())
        main.selectionPanel().addCandidates(files, files.size() == 1);

    main.show();
    return QApplication::exec();
}
