// Orlin Contact Sheet, the desktop program.

#include "OrlinApplication.h"
#include "TfrmMain.h"
#include "about/TfrmAbout.h"
#include "localization/TfrmTranslate.h"
#include "localization/UiTexts.h"
#include "options/TfrmOptions.h"
#include "preview/TfrmPreview.h"

int main(int argc, char **argv)
{
    orlin::OrlinApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orlin Contact Sheet"));
    QApplication::setQuitOnLastWindowClosed(false);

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

    main.show();
    return QApplication::exec();
}
