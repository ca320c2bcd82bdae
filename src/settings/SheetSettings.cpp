#include "SheetSettings.h"

#include <algorithm>

namespace orlin {

namespace {

void clampField(std::vector<SettingCorrection> &out, const char *name, int &value, IntRange range)
{
    const int clamped = std::clamp(value, range.min, range.max);
    if (clamped != value) {
        out.push_back({QLatin1String(name), QString::number(value), QString::number(clamped)});
        value = clamped;
    }
}

void oneOf(std::vector<SettingCorrection> &out, const char *name, int &value, int a, int b, int fallback)
{
    if (value != a && value != b) {
        out.push_back({QLatin1String(name), QString::number(value), QString::number(fallback)});
        value = fallback;
    }
}

void colour(std::vector<SettingCorrection> &out, const char *name, Colour &value)
{
    const Colour masked = value & 0xFFFFFFu;
    if (masked != value) {
        out.push_back({QLatin1String(name), QString::number(value, 16), QString::number(masked, 16)});
        value = masked;
    }
}

}  // namespace

std::vector<SettingCorrection> sanitize(SheetSettings &s)
{
    const SheetSettings defaults;
    std::vector<SettingCorrection> out;
    colour(out, "InnerBorder", s.InnerBorder);
    colour(out, "OuterBorder", s.OuterBorder);
    colour(out, "BckgrCol", s.BckgrCol);
    colour(out, "CellCol", s.CellCol);
    colour(out, "FntCol", s.FntCol);
    colour(out, "FNCol", s.FNCol);
    colour(out, "FNBckgrCol", s.FNBckgrCol);
    clampField(out, "MaxTh", s.MaxTh, kMaxThRange);
    clampField(out, "IWidth", s.IWidth, kPageSideRange);
    clampField(out, "IHeight", s.IHeight, kPageSideRange);
    oneOf(out, "Fixed", s.Fixed, FixedImageSize, FixedThumbnailSize, defaults.Fixed);
    clampField(out, "ColumnsNr", s.ColumnsNr, kGridRange);
    clampField(out, "RowsNr", s.RowsNr, kGridRange);
    oneOf(out, "OutputFormat", s.OutputFormat, OutputBmp, OutputJpeg, defaults.OutputFormat);
    clampField(out, "JPEG_Q", s.JPEG_Q, kJpegQualityRange);
    clampField(out, "FntSize", s.FntSize, kFontSizeRange);
    return out;
}

}  // namespace orlin
