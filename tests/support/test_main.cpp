#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Page drawing measures and renders text, which needs a QGuiApplication.
// Tests run on the offscreen platform so they need no display.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
