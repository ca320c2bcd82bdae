/*
 * Brings a record into the ranges the engine expects and reports each change as field, old text
 * and new text. The seven colours are masked first, then each row of kIntFieldRules is applied in
 * table order, so the corrections list colours before whole numbers. The defaults come from a
 * freshly built SheetSettings, so they are always the fresh-installation values.
 */
#include "SheetSettings.h"

#include <algorithm>

namespace orlin {

namespace {

void holdToRange(std::vector<SettingCorrection> &out, const IntFieldRule &rule, SheetSettings &s,
                 const SheetSettings &defaults)
{
    int &value = s.*rule.member;
    if (value >= rule.range.min && value <= rule.range.max)
        return;
    // For example, MaxTh 9000 clamps to 800, while OutputFormat 9 takes the default 2 rather than
    // the nearer end 4.
    const int held = rule.outOfRange == OutOfRange::Clamp ? std::clamp(value, rule.range.min, rule.range.max)
                                                          : defaults.*rule.member;
    out.push_back({QLatin1String(rule.name), QString::number(value), QString::number(held)});
    value = held;
}

void colour(std::vector<SettingCorrection> &out, const char *name, Colour &value)
{
    // Reported in hex without a prefix: 0x1FFFFFF is reported as 1ffffff and becomes ffffff.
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
    for (const IntFieldRule &rule : kIntFieldRules)
        holdToRange(out, rule, s, defaults);
    return out;
}

}  // namespace orlin
