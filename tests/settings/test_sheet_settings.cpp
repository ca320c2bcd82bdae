// The settings record: its defaults and how values from outside are made
// safe to run with.

#include "settings/SheetSettings.h"

#include <gtest/gtest.h>

using namespace orlin;

TEST(SheetSettings, FreshRecordHoldsTheDefaults)
{
    const SheetSettings s;
    EXPECT_EQ(s.InnerBorder, 0x000000u);
    EXPECT_EQ(s.OuterBorder, 0xFFFFFFu);
    // With red in the low byte, 0xC08000 splits into red 0x00, green 0x80, blue 0xC0.
    EXPECT_EQ(s.BckgrCol, 0xC08000u);
    EXPECT_EQ(toQRgb(s.BckgrCol), qRgb(0, 128, 192));  // red in the low byte
    EXPECT_EQ(s.CellCol, 0xFDAB00u);
    EXPECT_EQ(s.FntCol, 0xFFFFFFu);
    EXPECT_EQ(s.FNCol, 0xFFFF00u);
    EXPECT_EQ(s.FNBckgrCol, 9790720u);
    EXPECT_EQ(s.MaxTh, 150);
    EXPECT_EQ(s.IWidth, 560);
    EXPECT_EQ(s.IHeight, 1340);
    EXPECT_EQ(s.Fixed, 2);
    EXPECT_EQ(s.ColumnsNr, 5);
    EXPECT_EQ(s.RowsNr, 10);
    EXPECT_EQ(s.OutputFormat, 2);
    EXPECT_EQ(s.JPEG_Q, 90);
    EXPECT_EQ(s.Headline, QStringLiteral("$n. Page $p of $t"));
    EXPECT_EQ(s.FntName, QStringLiteral("Arial"));
    EXPECT_EQ(s.FntSize, 12);
    EXPECT_TRUE(s.FntBold);
    EXPECT_FALSE(s.FntItalic || s.FntUnderLine || s.FntStrikeOut);
    EXPECT_TRUE(s.OpenAfter);
    // OutputFormat 2 maps to ".jpg", as in the table of the last test.
    EXPECT_EQ(pageExtension(s), QStringLiteral(".jpg"));
}

TEST(SheetSettings, SanitizeLeavesValidRecordsAlone)
{
    SheetSettings s;
    // An empty Headline is a valid value and is left empty.
    s.Headline.clear();
    // These values lie at or within the ends of their fields' ranges, so sanitize must leave them
    // as they are.
    s.MaxTh = 800;
    s.ColumnsNr = 20;
    s.JPEG_Q = 1;
    s.Fixed = 1;
    s.OutputFormat = 1;
    const SheetSettings before = s;
    // sanitize returns the list of corrections it made; an empty list means the record was left
    // unchanged.
    EXPECT_TRUE(sanitize(s).empty());
    EXPECT_EQ(s, before);
}

TEST(SheetSettings, SanitizeClampsAndFallsBack)
{
    const struct {
        const char *field;
        void (*set)(SheetSettings &);
        bool (*check)(const SheetSettings &);
    } cases[] = {
        {"MaxTh", [](SheetSettings &s) { s.MaxTh = 9000; }, [](const SheetSettings &s) { return s.MaxTh == 800; }},
        {"MaxTh", [](SheetSettings &s) { s.MaxTh = 0; }, [](const SheetSettings &s) { return s.MaxTh == 50; }},
        {"IWidth", [](SheetSettings &s) { s.IWidth = -5; }, [](const SheetSettings &s) { return s.IWidth == 50; }},
        {"IHeight", [](SheetSettings &s) { s.IHeight = 1 << 30; },
         [](const SheetSettings &s) { return s.IHeight == 2000; }},
        {"ColumnsNr", [](SheetSettings &s) { s.ColumnsNr = 0; },
         [](const SheetSettings &s) { return s.ColumnsNr == 2; }},
        {"RowsNr", [](SheetSettings &s) { s.RowsNr = 21; }, [](const SheetSettings &s) { return s.RowsNr == 20; }},
        {"Fixed", [](SheetSettings &s) { s.Fixed = 3; }, [](const SheetSettings &s) { return s.Fixed == 2; }},
        {"Fixed", [](SheetSettings &s) { s.Fixed = 0; }, [](const SheetSettings &s) { return s.Fixed == 2; }},
        {"OutputFormat", [](SheetSettings &s) { s.OutputFormat = 0; },
         [](const SheetSettings &s) { return s.OutputFormat == 2; }},
        {"OutputFormat", [](SheetSettings &s) { s.OutputFormat = 5; },
         [](const SheetSettings &s) { return s.OutputFormat == 2; }},
        {"JPEG_Q", [](SheetSettings &s) { s.JPEG_Q = 101; }, [](const SheetSettings &s) { return s.JPEG_Q == 100; }},
        {"JPEG_Q", [](SheetSettings &s) { s.JPEG_Q = 0; }, [](const SheetSettings &s) { return s.JPEG_Q == 1; }},
        {"FntSize", [](SheetSettings &s) { s.FntSize = 0; }, [](const SheetSettings &s) { return s.FntSize == 1; }},
        {"CellCol", [](SheetSettings &s) { s.CellCol = 0xFF123456; },
         [](const SheetSettings &s) { return s.CellCol == 0x123456u; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        // Every other field keeps its default, so only the one changed field should be corrected.
        SheetSettings s;
        c.set(s);
        const auto corrections = sanitize(s);
        // One bad field must give exactly one correction, naming that field.
        ASSERT_EQ(corrections.size(), 1u);
        EXPECT_EQ(corrections[0].field, QLatin1String(c.field));
        EXPECT_TRUE(c.check(s));
    }
}

TEST(SheetSettings, EveryDefaultLiesInItsRange)
{
    const SheetSettings defaults;
    // Each rule pairs a field's name, a pointer to the member and its allowed range.
    for (const IntFieldRule &rule : kIntFieldRules) {
        SCOPED_TRACE(rule.name);
        // defaults.*rule.member reads the field the rule points at.
        EXPECT_GE(defaults.*rule.member, rule.range.min);
        EXPECT_LE(defaults.*rule.member, rule.range.max);
    }
}

TEST(SheetSettings, EveryOutputFormatIsKeptWithItsExtension)
{
    const struct {
        int format;
        const char *extension;
    } cases[] = {{1, ".bmp"}, {2, ".jpg"}, {3, ".png"}, {4, ".pdf"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        SheetSettings s;
        s.OutputFormat = c.format;
        // Each of the four formats, 1 to 4, is in range and is kept without a correction.
        EXPECT_TRUE(sanitize(s).empty());
        EXPECT_EQ(s.OutputFormat, c.format);
        EXPECT_EQ(pageExtension(s), QLatin1String(c.extension));
    }
}
