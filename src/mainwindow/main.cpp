// Orlin Contact Sheet, the desktop program.

#include "OrlinApplication.h"
#include "TfrmMain.h"
#include "about/TfrmAbout.h"
#include "localization/TfrmTranslate.h"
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
    QObject::connect(&main, &orlin::TfrmMain::closed, &app, &QApplication::quit, Qt::QueuedConnection);

    main.show();
    return QApplication::exec();
}
