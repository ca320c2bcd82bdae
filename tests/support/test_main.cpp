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
    // (and reads a preset from the machine's), makes its default output
    // folder in the home folder and looks for language files in the user's
    // data folder: tests keep all of them in a scratch folder of their own.
    QTemporaryDir scratch;
    qputenv("HOME", QFile::encodeName(scratch.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));
    qputenv("ORLIN_MACHINE_CONFIG", QFile::encodeName(scratch.filePath(QStringLiteral("machine/OrlinIndx.reg"))));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
