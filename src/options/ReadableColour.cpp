#include "ReadableColour.h"

#include <algorithm>
#include <cmath>

namespace orlin {

namespace {

double linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor &c)
{
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

QColor mixed(const QColor &from, const QColor &to, double amount)
{
    const auto mix = [amount](int a, int b) { return int(std::lround(a + (b - a) * amount)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

}  // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &background, const QColor &wanted, double minimumRatio)
{
    if (contrastRatio(background, wanted) >= minimumRatio)
        return wanted;
    // Towards white or black, whichever stands out more from the
    // background (one of them always reaches 4.5). Along the mix the ratio
    // may first fall, while the colour passes the background's brightness,
    // but it stays below minimumRatio until it rises past it for good: the
    // least mix that reaches it is found by halving the interval.
    const double l = relativeLuminance(background);
    const QColor end = 1.05 / (l + 0.05) >= (l + 0.05) / 0.05 ? QColor(Qt::white) : QColor(Qt::black);
    double low = 0, high = 1;
    for (int i = 0; i < 16; ++i) {
        const double mid = (low + high) / 2;
        (contrastRatio(background, mixed(wanted, end, mid)) >= minimumRatio ? high : low) = mid;
    }
    return mixed(wanted, end, high);
}

}  // namespace orlin
