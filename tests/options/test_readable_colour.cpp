// Fixed-colour texts stay readable on light and dark palettes.

#include "options/ReadableColour.h"
#include "options/TfrmOptions.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace orlin;

// Checks the ratio's two ends first, then, for each background, that readableOn reaches 4.5 and
// leaves blue untouched only where blue already reaches it.
TEST(ReadableColour, KeepsTheColourWhereItReadsAndMovesItJustFarEnoughWhereItDoesNot)
{
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::blue, Qt::blue), 1.0, 1e-9);

    // kept tells whether plain blue already reads on that background, so readableOn must hand it
    // back unchanged rather than shifted.
    struct Case {
        const char *name;
        QColor background;
        bool kept;
    };
    const Case cases[] = {
        {"white", Qt::white, true},
        {"light grey", QColor(240, 240, 240), true},
        {"dark grey", QColor(45, 45, 48), false},
        {"black", Qt::black, false},
        {"mid grey", QColor(128, 128, 128), false},
        {"dark blue", QColor(0, 0, 90), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QColor shown = readableOn(c.background, Qt::blue);
        EXPECT_GE(contrastRatio(shown, c.background), 4.5);
        EXPECT_EQ(shown == QColor(Qt::blue), c.kept);
        // Still blue: the blue channel leads.
        EXPECT_GE(shown.blue(), std::max(shown.red(), shown.green()));
        // No more change than it takes: a little less would not read.
        if (!c.kept) {
            // With a target of 4.0 passed as the third argument, the result must stay under 4.5,
            // so the default call could not have moved blue less and still read.
            EXPECT_LT(contrastRatio(readableOn(c.background, Qt::blue, 4.0), c.background), 4.5 + 1e-6);
        }
    }
}

// The label named JQ2 must keep at least 4.5 contrast against the dialog's window colour under a
// dark palette and under the starting one.
TEST(ReadableColour, TheQualityFigureFollowsTheDesktopPalette)
{
    TfrmOptions dialog;
    const auto *figure = dialog.findChild<QLabel *>(QStringLiteral("JQ2"));
    ASSERT_NE(figure, nullptr);
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    // Dark first and light last, so switching back is checked too and the application palette ends
    // as it began.
    for (const QPalette &palette : {dark, light}) {
        QApplication::setPalette(palette);
        // The background is read from the dialog, not from the palette set, so the check uses what
        // the dialog actually holds after the change.
        const QColor background = dialog.palette().color(QPalette::Active, QPalette::Window);
        EXPECT_GE(contrastRatio(figure->palette().color(QPalette::Active, QPalette::WindowText), background), 4.5);
    }
}
