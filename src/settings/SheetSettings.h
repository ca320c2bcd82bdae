#pragma once

#include <QColor>
#include <QString>

#include <vector>

namespace orlin {

// A colour as the settings store it: 0x00BBGGRR, red in the low byte.
using Colour = quint32;

constexpr Colour colourFromRgb(int r, int g, int b)
{
    return Colour(r & 0xff) | Colour(g & 0xff) << 8 | Colour(b & 0xff) << 16;
}
inline QRgb toQRgb(Colour c) { return qRgb(int(c & 0xff), int(c >> 8 & 0xff), int(c >> 16 & 0xff)); }
inline QColor toQColor(Colour c) { return QColor(toQRgb(c)); }
inline Colour fromQColor(const QColor &c) { return colourFromRgb(c.red(), c.green(), c.blue()); }

// Every option that shapes a contact sheet. Each field bears the name under
// which the settings store keeps it. The defaults are the values of a fresh
// installation.
struct SheetSettings {
    Colour InnerBorder = 0x000000;  // frame on the outermost pixels of each thumbnail
    Colour OuterBorder = 0xFFFFFF;  // frame around each cell and each caption box
    Colour BckgrCol = 0xC08000;     // page background, behind header and footer
    Colour CellCol = 0xFDAB00;      // cell fill and the blank thumbnail
    Colour FntCol = 0xFFFFFF;       // header and footer text
    Colour FNCol = 0xFFFF00;        // file-name captions
    Colour FNBckgrCol = 0x956500;   // caption box fill
    int MaxTh = 150;                // side of the square cell in pixels
    int IWidth = 560;               // page width when Fixed = 1
    int IHeight = 1340;             // page height when Fixed = 1
    int Fixed = 2;                  // 1 = fixed image size, 2 = fixed thumbnail size
    int ColumnsNr = 5;
    int RowsNr = 10;
    int OutputFormat = 2;  // 1 = BMP, 2 = JPEG, 3 = PNG, 4 = PDF (one document of every page)
    int JPEG_Q = 90;       // 1..100
    QString Headline = QStringLiteral("$n. Page $p of $t");
    QString FntName = QStringLiteral("Arial");
    int FntSize = 12;  // points
    bool FntBold = true;
    bool FntItalic = false;
    bool FntUnderLine = false;
    bool FntStrikeOut = false;
    bool OpenAfter = true;

    bool operator==(const SheetSettings &) const = default;
};

enum SizingMode { FixedImageSize = 1, FixedThumbnailSize = 2 };
enum OutputFormatId { OutputBmp = 1, OutputJpeg = 2, OutputPng = 3, OutputPdf = 4 };

// The ranges the options dialog offers; values from elsewhere are held to
// them by sanitized().
struct IntRange {
    int min;
    int max;
};
inline constexpr IntRange kMaxThRange{50, 800};
inline constexpr IntRange kPageSideRange{50, 2000};  // IWidth, IHeight
inline constexpr IntRange kGridRange{2, 20};         // ColumnsNr, RowsNr
inline constexpr IntRange kJpegQualityRange{1, 100};
inline constexpr IntRange kFontSizeRange{1, 500};
inline constexpr IntRange kSizingModeRange{FixedImageSize, FixedThumbnailSize};
inline constexpr IntRange kOutputFormatRange{OutputBmp, OutputPdf};

// What sanitize() does with a whole number outside its range.
enum class OutOfRange {
    Clamp,       // the nearer end of the range
    UseDefault,  // the default: for the numbered choices, where the nearer one means nothing
};

// The range of each whole-number field, written once: sanitize(), the
// command line's flags and its usage text all read it from here.
struct IntFieldRule {
    const char *name;  // the field's name, as in corrections
    int SheetSettings::*member;
    IntRange range;
    OutOfRange outOfRange;
};

// Every int field of SheetSettings, in the record's order (the order of
// sanitize()'s reports).
inline constexpr IntFieldRule kIntFieldRules[] = {
    {"MaxTh", &SheetSettings::MaxTh, kMaxThRange, OutOfRange::Clamp},
    {"IWidth", &SheetSettings::IWidth, kPageSideRange, OutOfRange::Clamp},
    {"IHeight", &SheetSettings::IHeight, kPageSideRange, OutOfRange::Clamp},
    {"Fixed", &SheetSettings::Fixed, kSizingModeRange, OutOfRange::UseDefault},
    {"ColumnsNr", &SheetSettings::ColumnsNr, kGridRange, OutOfRange::Clamp},
    {"RowsNr", &SheetSettings::RowsNr, kGridRange, OutOfRange::Clamp},
    {"OutputFormat", &SheetSettings::OutputFormat, kOutputFormatRange, OutOfRange::UseDefault},
    {"JPEG_Q", &SheetSettings::JPEG_Q, kJpegQualityRange, OutOfRange::Clamp},
    {"FntSize", &SheetSettings::FntSize, kFontSizeRange, OutOfRange::Clamp},
};

// The rule of one field, looked up while compiling: a field without a rule
// does not compile.
consteval const IntFieldRule &intFieldRule(int SheetSettings::*member)
{
    for (const IntFieldRule &rule : kIntFieldRules) {
        if (rule.member == member)
            return rule;
    }
    throw "every int field of SheetSettings needs a row in kIntFieldRules";
}

// One value sanitized() had to change, for reports ("MaxTh: 9000 -> 800").
struct SettingCorrection {
    QString field;
    QString was;
    QString now;
};

// Makes a record safe to run with: integers outside their kIntFieldRules
// range are clamped to it, except that a Fixed other than 1 or 2, or an
// OutputFormat other than 1 to 4, falls back to its default; colours lose
// anything above 24 bits. Returns what changed.
// After it no value can make the engine divide by zero or allocate a page
// of absurd size.
std::vector<SettingCorrection> sanitize(SheetSettings &settings);

// The file extension of the output format, with its dot: the page files'
// (".jpg", ".bmp", ".png"), or the one document's (".pdf").
inline QString pageExtension(const SheetSettings &s)
{
    switch (s.OutputFormat) {
    case OutputBmp: return QStringLiteral(".bmp");
    case OutputPng: return QStringLiteral(".png");
    case OutputPdf: return QStringLiteral(".pdf");
    default: return QStringLiteral(".jpg");
    }
}

}  // namespace orlin
