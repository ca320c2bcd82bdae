#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Page drawing measures text, which needs a QGuiApplication; the widget
// tests need a QApplication, which serves both.
// Tests run on the offscreen platform so they need no display.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
