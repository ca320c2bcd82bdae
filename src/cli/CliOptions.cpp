/*
 * Turns the command-line arguments into CliOptions, or into one error line that names the flag at
 * fault. parseCommandLine registers every flag with a QCommandLineParser and reads the given ones
 * back into a default SheetSettings. The first bad value ends the parse. Two tables pair flag
 * names with settings members, so the whole-number and colour flags are registered and read by the
 * same loops. usageText prints defaults and ranges from the same field rules, so the help matches
 * what sanitize() enforces. Ranges are not checked while reading, except for --threads; sanitize()
 * runs last and records what it had to change.
 */
#include "CliOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

namespace orlin::cli {

namespace {

// The pointer to member lets one loop register every colour flag and another assign each parsed
// colour to its own field.
struct ColourFlag {
    const char *name;
    Colour SheetSettings::*field;
};

// Each row is registered as a flag taking a value and read through parseColour; the usage text
// still lists these flags by hand.
const ColourFlag kColourFlags[] = {
    {"background-color", &SheetSettings::BckgrCol},
    {"cell-color", &SheetSettings::CellCol},
    {"caption-background-color", &SheetSettings::FNBckgrCol},
    {"caption-color", &SheetSettings::FNCol},
    {"header-color", &SheetSettings::FntCol},
    {"inner-border-color", &SheetSettings::InnerBorder},
    {"outer-border-color", &SheetSettings::OuterBorder},
};

// The whole-number flags set fields whose ranges the settings record keeps;
// sanitize() holds the values to them after parsing.
constexpr const IntFieldRule &kColumns = intFieldRule(&SheetSettings::ColumnsNr);
constexpr const IntFieldRule &kRows = intFieldRule(&SheetSettings::RowsNr);
constexpr const IntFieldRule &kCell = intFieldRule(&SheetSettings::MaxTh);
constexpr const IntFieldRule &kQuality = intFieldRule(&SheetSettings::JPEG_Q);
constexpr const IntFieldRule &kFontSize = intFieldRule(&SheetSettings::FntSize);
// Width and height are not in kIntFlags; --page sets both together from one WxH value.
constexpr const IntFieldRule &kPageWidth = intFieldRule(&SheetSettings::IWidth);
constexpr const IntFieldRule &kPageHeight = intFieldRule(&SheetSettings::IHeight);
// The usage text gives one range for both sides of --page.
static_assert(kPageWidth.range.min == kPageHeight.range.min && kPageWidth.range.max == kPageHeight.range.max);

// A whole-number flag and the rule that gives its settings member, range and default.
struct IntFlag {
    const char *name;
    const IntFieldRule *rule;
};

// Only these five flags are read by parseWhole and written straight into the settings. --threads
// is also a whole number, but it lands in CliOptions and has its own range check.
constexpr IntFlag kIntFlags[] = {
    {"columns", &kColumns}, {"rows", &kRows}, {"cell", &kCell}, {"quality", &kQuality}, {"font-size", &kFontSize},
};

// "2 to 20" for a field's range.
QString rangeText(const IntFieldRule &rule)
{
    return QString::number(rule.range.min) + QStringLiteral(" to ") + QString::number(rule.range.max);
}

// "(5)" for a field's default.
QString defaultText(const IntFieldRule &rule)
{
    // The default comes from a freshly built record, never from the settings being parsed, so
    // flags given on the same command line do not change the help.
    return QStringLiteral("(") + QString::number(SheetSettings().*rule.member) + QStringLiteral(")");
}

// Turns a table's ASCII name into the QString that the parser's lookups take.
QString flag(const char *name) { return QLatin1String(name); }

// Spaces around the number are trimmed, so " 12 " gives 12. Text that toInt rejects, such as
// "12px", an empty value or a number beyond int, gives no value. Negative numbers pass and are
// left for sanitize().
std::optional<int> parseWhole(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

// Exactly six hex digits are accepted, after trimming, with or without '#'. Three-digit shorthand
// and colour names fail. Example: "#1A2B3C" gives rgb 0x1A2B3C, which splits into red 0x1A = 26,
// green 0x2B = 43 and blue 0x3C = 60.
std::optional<Colour> parseColour(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^#?([0-9A-Fa-f]{6})$"));
    const QRegularExpressionMatch m = hex.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const uint rgb = m.captured(1).toUInt(nullptr, 16);
    return colourFromRgb(int(rgb >> 16 & 0xff), int(rgb >> 8 & 0xff), int(rgb & 0xff));
}

QString usageText()
{
    // Defaults and ranges come from the settings record, so the help cannot
    // drift from what a run does.
    const SheetSettings d;
    // With FixedThumbnailSize as the default mode, the page size follows from the grid, so no WxH
    // default can be printed.
    const QString page = d.Fixed == FixedThumbnailSize
                             ? QStringLiteral("the page follows the grid")
                             : QString::number(d.IWidth) + QLatin1Char('x') + QString::number(d.IHeight);
    QString text =
        QStringLiteral("Usage: orlin-sheet [OPTIONS] -o FOLDER -n NAME FILE|FOLDER...\n"
                       "       orlin-sheet [OPTIONS] -o FOLDER --per-folder FILE|FOLDER...\n"
                       "Makes contact-sheet pages (index1.jpg, index2.jpg, ...) of the given images.\n"
                       "Folders contribute their image files in name order; files are taken as given.\n"
                       "With --recursive a folder's own images come first, then each subfolder's\n"
                       "whole tree, subfolders in name order.\n"
                       "\n"
                       "  -o, --output FOLDER        parent folder of the sheet (created if missing)\n"
                       "  -n, --name NAME            sheet name; the pages go into FOLDER/NAME/ (empty: into FOLDER)\n"
                       "  -r, --recursive            take the images of all subfolders too\n"
                       "      --per-folder           one sheet per folder that holds images, named after its path\n"
                       "                             from the given folder's parent, \"/\" as \" - \" (Photos,\n"
                       "                             Photos - 2024 - roll1, ...), in FOLDER/<that name>/; no -n\n");
    text += QStringLiteral("      --columns N            cells per row, %1 %2\n")
                .arg(rangeText(kColumns), defaultText(kColumns));
    text +=
        QStringLiteral("      --rows N               rows per page, %1 %2\n").arg(rangeText(kRows), defaultText(kRows));
    text += QStringLiteral("      --cell N               side of the square cell in pixels, %1 %2\n")
                .arg(rangeText(kCell), defaultText(kCell));
    text += QStringLiteral("      --page WxH             fixed page size, %1 each; default: %2\n")
                .arg(rangeText(kPageWidth), page);
    // mid(1) drops the first character of the default extension, so the format name shows in the
    // parentheses without it.
    text += QStringLiteral("      --format jpg|bmp|png|pdf\n"
                           "                             page file format (%1); pdf puts every page\n"
                           "                             into one document, index.pdf\n")
                .arg(pageExtension(d).mid(1));
    text += QStringLiteral("      --quality N            JPEG quality of jpg pages and of a pdf's images, %1 %2\n")
                .arg(rangeText(kQuality), defaultText(kQuality));
    text += QStringLiteral("      --headline TEXT        header; $n = sheet name, $p = page, $t = page count\n"
                           "                             (\"%1\")\n")
                .arg(d.Headline);
    text += QStringLiteral("      --font FACE            header font face (%1)\n").arg(d.FntName);
    text += QStringLiteral("      --font-size PT         header font size in points %1\n").arg(defaultText(kFontSize));
    text += QStringLiteral("      --bold, --no-bold      header in bold (%1)\n")
                .arg(d.FntBold ? QStringLiteral("bold") : QStringLiteral("not bold"));
    text += QStringLiteral("      --italic  --underline  --strikeout\n"
                           "      --background-color C  --cell-color C  --caption-background-color C\n"
                           "      --caption-color C  --header-color C  --inner-border-color C\n"
                           "      --outer-border-color C                 colours as #RRGGBB\n"
                           "      --no-exif-rotate       do not stand images upright by their EXIF orientation\n"
                           "      --overwrite            replace an existing sheet of the same name\n"
                           "                             (--per-folder keeps it otherwise and goes on)\n"
                           "      --open                 open the first page in the default viewer afterwards\n"
                           "      --threads N            decoding threads (default: one per core)\n"
                           "  -q, --quiet                no progress bar and no summary\n"
                           "  -h, --help                 this help\n"
                           "      --version              the program's version\n"
                           "\n"
                           "Exit status: 0 success, 1 the run (with --per-folder: any sheet) failed,\n"
                           "2 a usage error.\n"
                           "Examples:\n"
                           "  orlin-sheet -o ~/Albums -n Holiday --columns 4 --rows 6 ~/Pictures/Holiday\n"
                           "  orlin-sheet -o ~/Albums --per-folder --recursive ~/Pictures\n");
    return text;
}

QString versionText() { return QStringLiteral("orlin-sheet (Orlin Contact Sheet) 1.3"); }

// Checks run in a fixed order: the parser's own errors, then help and version, then each flag's
// value, then the required arguments. The first failure returns with options left empty.
ParseOutcome parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // This makes "-columns 4" mean "--columns 4" rather than a bundle of one-letter flags.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption({{"o", "output"}, {}, "FOLDER"});
    parser.addOption({{"n", "name"}, {}, "NAME"});
    for (const IntFlag &f : kIntFlags)
        parser.addOption({flag(f.name), {}, "N"});
    parser.addOption({"page", {}, "WxH"});
    parser.addOption({"format", {}, "FORMAT"});
    parser.addOption({"headline", {}, "TEXT"});
    parser.addOption({"font", {}, "FACE"});
    parser.addOption({"threads", {}, "N"});
    for (const ColourFlag &f : kColourFlags)
        parser.addOption({flag(f.name), {}, "C"});
    // These switches take no value; only isSet is asked of them.
    for (const char *name :
         {"bold", "no-bold", "italic", "underline", "strikeout", "no-exif-rotate", "overwrite", "open", "version"})
        parser.addOption({flag(name), {}});
    parser.addOption({{"r", "recursive"}, {}});
    parser.addOption({"per-folder", {}});
    parser.addOption({{"q", "quiet"}, {}});
    parser.addOption({{"h", "help"}, {}});

    ParseOutcome outcome;
    // Unknown flags and flags missing their value end here with the parser's own wording.
    if (!parser.parse(arguments)) {
        outcome.error = parser.errorText();
        return outcome;
    }
    CliOptions o;
    o.help = parser.isSet("help");
    o.version = parser.isSet("version");
    // Help and version win over everything else, so "--help --columns x" prints the help instead
    // of an error about --columns.
    if (o.help || o.version) {
        outcome.options = o;
        return outcome;
    }

    SheetSettings &s = o.settings;
    s.OpenAfter = parser.isSet("open");
    // Values are stored unchecked. For example, --columns 0 passes here and is brought into range
    // by sanitize() at the end.
    for (const IntFlag &f : kIntFlags) {
        if (!parser.isSet(flag(f.name)))
            continue;
        const QString text = parser.value(flag(f.name));
        const std::optional<int> value = parseWhole(text);
        if (!value) {
            outcome.error = QStringLiteral("--%1: '%2' is not a whole number").arg(flag(f.name), text);
            return outcome;
        }
        s.*f.rule->member = *value;
    }
    if (parser.isSet("page")) {
        // Spaces and a minus sign are allowed, so "1920 x 1080" matches and "-5x100" counts as a
        // number for sanitize() rather than a malformed size. Giving --page also switches the size
        // mode to FixedImageSize.
        static const QRegularExpression size(QStringLiteral("^\\s*(-?\\d+)\\s*[xX]\\s*(-?\\d+)\\s*$"));
        const QRegularExpressionMatch m = size.match(parser.value("page"));
        if (!m.hasMatch()) {
            outcome.error = QStringLiteral("--page: '%1' is not WIDTHxHEIGHT").arg(parser.value("page"));
            return outcome;
        }
        s.Fixed = FixedImageSize;
        s.IWidth = m.captured(1).toInt();
        s.IHeight = m.captured(2).toInt();
    }
    if (parser.isSet("format")) {
        // Lower-casing lets "PNG" through, and "jpeg" is taken as jpg.
        const QString format = parser.value("format").toLower();
        if (format == QLatin1String("jpg") || format == QLatin1String("jpeg")) {
            s.OutputFormat = OutputJpeg;
        } else if (format == QLatin1String("bmp")) {
            s.OutputFormat = OutputBmp;
        } else if (format == QLatin1String("png")) {
            s.OutputFormat = OutputPng;
        } else if (format == QLatin1String("pdf")) {
            s.OutputFormat = OutputPdf;
        } else {
            outcome.error =
                QStringLiteral("--format: '%1' is not one of jpg, bmp, png, pdf").arg(parser.value("format"));
            return outcome;
        }
    }
    for (const ColourFlag &f : kColourFlags) {
        if (!parser.isSet(flag(f.name)))
            continue;
        const std::optional<Colour> c = parseColour(parser.value(flag(f.name)));
        if (!c) {
            outcome.error =
                QStringLiteral("--%1: '%2' is not a colour like #RRGGBB").arg(flag(f.name), parser.value(flag(f.name)));
            return outcome;
        }
        s.*f.field = *c;
    }
    if (parser.isSet("headline"))
        s.Headline = parser.value("headline");
    if (parser.isSet("font"))
        s.FntName = parser.value("font");
    if (parser.isSet("bold"))
        s.FntBold = true;
    // When both --bold and --no-bold are given, --no-bold wins because it is read second.
    if (parser.isSet("no-bold"))
        s.FntBold = false;
    // These are assigned outright, so without the flag each one is false, whatever the record's
    // default.
    s.FntItalic = parser.isSet("italic");
    s.FntUnderLine = parser.isSet("underline");
    s.FntStrikeOut = parser.isSet("strikeout");
    if (parser.isSet("threads")) {
        const std::optional<int> t = parseWhole(parser.value("threads"));
        // Without --threads the value stays 0, which runCli's contract reads as one thread per
        // core.
        if (!t || *t < 1 || *t > 64) {
            outcome.error = QStringLiteral("--threads: '%1' is not a number from 1 to 64").arg(parser.value("threads"));
            return outcome;
        }
        o.threads = *t;
    }
    o.exifRotate = !parser.isSet("no-exif-rotate");
    o.overwrite = parser.isSet("overwrite");
    o.quiet = parser.isSet("quiet");
    o.recursive = parser.isSet("recursive");
    o.perFolder = parser.isSet("per-folder");

    // An empty -o counts as missing, unlike -n, where an empty value is allowed.
    if (!parser.isSet("output") || parser.value("output").isEmpty()) {
        outcome.error = QStringLiteral("-o/--output FOLDER is required");
        return outcome;
    }
    // Each --per-folder sheet takes its folder's name; a name given as well
    // would be ignored or bent, so it is refused rather than guessed at.
    if (o.perFolder && parser.isSet("name")) {
        outcome.error = QStringLiteral("-n/--name cannot go with --per-folder: each sheet is named after its folder");
        return outcome;
    }
    // isSet is tested here, not emptiness, so -n "" passes and the pages go straight into the
    // output folder.
    if (!o.perFolder && !parser.isSet("name")) {
        outcome.error = QStringLiteral("-n/--name NAME is required (it may be empty: -n \"\")");
        return outcome;
    }
    o.outputFolder = parser.value("output");
    // With --per-folder no name is set, and value() gives an empty string that goes unused.
    o.sheetName = parser.value("name");
    o.inputs = parser.positionalArguments();
    // Only the count is checked here; collectInputs later reports arguments that name nothing.
    if (o.inputs.isEmpty()) {
        outcome.error = QStringLiteral("no images given: name at least one FILE or FOLDER");
        return outcome;
    }
    // sanitize() runs once every flag has been read, and only on success. Its corrections travel
    // with the options so that runCli can report them before any work starts.
    o.corrections = sanitize(s);
    outcome.options = o;
    return outcome;
}

}  // namespace orlin::cli
