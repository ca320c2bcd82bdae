// Parsing orlin-sheet's command line: flags to settings, sanitizing
// reports, usage errors naming the option at fault.

#include "cli/CliOptions.h"

#include <gtest/gtest.h>

using namespace orlin;
using namespace orlin::cli;

namespace {

// parseCommandLine expects the program name in front, as in argv, so the helper prepends it.
ParseOutcome parse(QStringList args)
{
    args.prepend(QStringLiteral("orlin-sheet"));
    return parseCommandLine(args);
}

// The least a run needs: an output folder, a sheet name and one input.
const QStringList kBase = {"-o", "/tmp/out", "-n", "Sheet", "photos"};

}  // namespace

TEST(CliOptions, DefaultsAreTheSettingsDefaultsWithoutOpening)
{
    const ParseOutcome p = parse(kBase);
    ASSERT_TRUE(p.options) << p.error.toStdString();
    // The expected settings are a default SheetSettings with only OpenAfter forced off. Every
    // other field must match it.
    SheetSettings expected;
    expected.OpenAfter = false;
    EXPECT_EQ(p.options->settings, expected);
    EXPECT_EQ(p.options->outputFolder, QStringLiteral("/tmp/out"));
    EXPECT_EQ(p.options->sheetName, QStringLiteral("Sheet"));
    EXPECT_EQ(p.options->inputs, QStringList{"photos"});
    // EXIF rotation is on unless --no-exif-rotate is given, and overwriting is off unless
    // --overwrite is given.
    EXPECT_TRUE(p.options->exifRotate);
    EXPECT_FALSE(p.options->overwrite);
}

TEST(CliOptions, FlagsSetTheirFields)
{
    // Each flag appears once. --name is given an empty value, which must be taken as is, and two
    // inputs follow it.
    const ParseOutcome p =
        parse(QStringList{"--columns", "4", "--rows", "6", "--cell", "200", "--page", "800x1200", "--format", "bmp",
                          "--quality", "75", "--headline", "$n ($p)", "--font", "DejaVu Serif", "--font-size", "14",
                          "--no-bold", "--italic", "--underline", "--strikeout", "--background-color", "#102030",
                          "--cell-color", "A0B0C0", "--inner-border-color", "#ff0000", "--no-exif-rotate",
                          "--overwrite", "--open", "-q", "--output", "out", "--name", "", "a.jpg", "b"});
    ASSERT_TRUE(p.options) << p.error.toStdString();
    const CliOptions &o = *p.options;
    const SheetSettings &s = o.settings;
    EXPECT_EQ(s.ColumnsNr, 4);
    EXPECT_EQ(s.RowsNr, 6);
    EXPECT_EQ(s.MaxTh, 200);
    // --page makes the page size fixed: Fixed becomes 1, and 800x1200 is split into IWidth and
    // IHeight.
    EXPECT_EQ(s.Fixed, 1);
    EXPECT_EQ(s.IWidth, 800);
    EXPECT_EQ(s.IHeight, 1200);
    EXPECT_EQ(s.OutputFormat, 1);
    EXPECT_EQ(s.JPEG_Q, 75);
    EXPECT_EQ(s.Headline, QStringLiteral("$n ($p)"));
    EXPECT_EQ(s.FntName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(s.FntSize, 14);
    EXPECT_FALSE(s.FntBold);
    EXPECT_TRUE(s.FntItalic && s.FntUnderLine && s.FntStrikeOut);
    // Colours parse as hex pairs, with or without a leading #.
    EXPECT_EQ(s.BckgrCol, colourFromRgb(0x10, 0x20, 0x30));
    EXPECT_EQ(s.CellCol, colourFromRgb(0xA0, 0xB0, 0xC0));
    EXPECT_EQ(s.InnerBorder, colourFromRgb(255, 0, 0));
    EXPECT_TRUE(s.OpenAfter);
    EXPECT_FALSE(o.exifRotate);
    EXPECT_TRUE(o.overwrite && o.quiet);
    EXPECT_TRUE(o.sheetName.isEmpty());
    EXPECT_EQ(o.inputs, (QStringList{"a.jpg", "b"}));
    // Every value is in range, so nothing is reported.
    EXPECT_TRUE(o.corrections.empty());
}

TEST(CliOptions, OutOfRangeValuesAreClampedAndReported)
{
    // 0 columns, a 9000-pixel cell and quality 0 are each out of range. They are clamped to 2, 800
    // and 1, and each clamp is recorded.
    const ParseOutcome p = parse(QStringList{"--columns", "0", "--cell", "9000", "--quality", "0"} + kBase);
    ASSERT_TRUE(p.options);
    EXPECT_EQ(p.options->settings.ColumnsNr, 2);
    EXPECT_EQ(p.options->settings.MaxTh, 800);
    EXPECT_EQ(p.options->settings.JPEG_Q, 1);
    ASSERT_EQ(p.options->corrections.size(), 3u);
    // The first correction is MaxTh even though --columns comes first on the line, so corrections
    // do not follow argument order.
    EXPECT_EQ(p.options->corrections[0].field, QStringLiteral("MaxTh"));
}

TEST(CliOptions, FormatNamesChooseTheOutputFormat)
{
    const struct {
        const char *name;
        int format;
    } cases[] = {{"jpg", OutputJpeg}, {"JPEG", OutputJpeg}, {"bmp", OutputBmp}, {"png", OutputPng}, {"PDF", OutputPdf}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ParseOutcome p = parse(QStringList{"--format", QLatin1String(c.name)} + kBase);
        ASSERT_TRUE(p.options) << p.error.toStdString();
        EXPECT_EQ(p.options->settings.OutputFormat, c.format);
    }
}

// Each case has a bad value, an unknown flag, a missing required option, no inputs at all, or a
// refused --per-folder. The error message must name what is wrong.
TEST(CliOptions, UsageErrorsNameTheOptionAtFault)
{
    const struct {
        QStringList args;
        const char *mentions;
    } cases[] = {
        {QStringList{"--columns", "four"} + kBase, "--columns"},
        {QStringList{"--page", "800"} + kBase, "--page"},
        {QStringList{"--format", "gif"} + kBase, "--format"},
        {QStringList{"--cell-color", "red"} + kBase, "--cell-color"},
        {QStringList{"--threads", "0"} + kBase, "--threads"},
        {QStringList{"--frobnicate"} + kBase, "frobnicate"},
        {{"-n", "x", "a.jpg"}, "--output"},
        {{"-o", "x", "a.jpg"}, "--name"},
        {{"-o", "x", "-n", "y"}, "no images"},
        {{"--per-folder", "-o", "x", "-n", "y", "a"}, "--per-folder"},
        {{"--columns"}, "columns"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ParseOutcome p = parse(c.args);
        // No options come back on any usage error; only the message does.
        EXPECT_FALSE(p.options);
        EXPECT_TRUE(p.error.contains(QLatin1String(c.mentions))) << p.error.toStdString();
    }
}

TEST(CliOptions, PerFolderNamesItsSheetsWithoutName)
{
    const ParseOutcome p = parse({"--per-folder", "-r", "-o", "out", "Photos"});
    ASSERT_TRUE(p.options) << p.error.toStdString();
    EXPECT_TRUE(p.options->perFolder && p.options->recursive);
    // Without -r, recursion stays off.
    EXPECT_FALSE(parse(kBase).options->recursive);
}

TEST(CliOptions, HelpAndVersionNeedNothingElse)
{
    // The options are read directly, so the parse must succeed with only the flag, without -o, -n
    // or inputs.
    EXPECT_TRUE(parse({"--help"}).options->help);
    EXPECT_TRUE(parse({"-h"}).options->help);
    EXPECT_TRUE(parse({"--version"}).options->version);
    EXPECT_TRUE(usageText().contains(QStringLiteral("-o, --output FOLDER")));
}

TEST(CliOptions, UsageTextTakesDefaultsAndRangesFromTheSettings)
{
    const SheetSettings d;
    // Builds text such as "1 to 9 (3)" from a range of 1 to 9 and a default of 3.
    const auto rangeAndDefault = [](IntRange r, int value) {
        return QStringLiteral("%1 to %2 (%3)").arg(r.min).arg(r.max).arg(value);
    };
    const QString fragments[] = {
        QStringLiteral("cells per row, ") + rangeAndDefault(kGridRange, d.ColumnsNr),
        QStringLiteral("rows per page, ") + rangeAndDefault(kGridRange, d.RowsNr),
        QStringLiteral("square cell in pixels, ") + rangeAndDefault(kMaxThRange, d.MaxTh),
        QStringLiteral("fixed page size, %1 to %2 each;").arg(kPageSideRange.min).arg(kPageSideRange.max),
        QStringLiteral("page file format (%1)").arg(pageExtension(d).mid(1)),
        QStringLiteral("JPEG quality of jpg pages and of a pdf's images, ") + rangeAndDefault(kJpegQualityRange, d.JPEG_Q),
        QStringLiteral("(\"%1\")").arg(d.Headline),
        QStringLiteral("header font face (%1)").arg(d.FntName),
        QStringLiteral("font size in points (%1)").arg(d.FntSize),
        QStringLiteral("header in bold (%1)").arg(d.FntBold ? "bold" : "not bold"),
    };
    const QString usage = usageText();
    // Each fragment must appear word for word. A change to a default or a range in the settings
    // therefore has to show up in the usage text, or this test fails.
    for (const QString &fragment : fragments)
        EXPECT_TRUE(usage.contains(fragment)) << fragment.toStdString();
}
