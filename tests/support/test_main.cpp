#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

// Page drawing measures text, which needs a QGuiApplication; the widget
// tests need a QApplication, which serves both.
// Tests run on the offscreen platform so they need no display.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The program stores its settings under the user's configuration folder
    // and makes its default output folder in the home folder: tests keep
    // both in a scratch folder of their own.
    QTemporaryDir scratch;
    qputenv("HOME", QFile::encodeName(scratch.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
