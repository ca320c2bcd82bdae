/*
 * Paints a small landscape pixel by pixel from fixed formulas and reduces it to an indexed image
 * by median cut. sampleLandscape fills each row above kWaterLine from sceneAbove and each lower
 * row from lake, which samples sceneAbove at the mirrored row and darkens it. quantiseMedianCut
 * then splits the pixel list into boxes, each a contiguous range of one vector that is sorted in
 * place, until there are maxColours boxes or every box holds one colour. It averages each box into
 * a palette entry and maps each pixel to its nearest entry. Only constants feed the painting, so
 * every call gives the same pixels.
 */
#include "SampleLandscape.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <vector>

namespace orlin {

namespace {

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

Rgb scaled(Rgb c, double f) { return {c.r * f, c.g * f, c.b * f}; }

constexpr int kWaterLine = 46;  // first row of the lake

double farHillTop(int x) { return 29.0 + 4.0 * std::sin(x * 0.09) + 3.0 * std::sin(x * 0.23 + 1.0); }
double nearHillTop(int x) { return 37.0 + 5.0 * std::sin(x * 0.06 + 2.0) + 2.0 * std::sin(x * 0.31); }

// A conifer: its tip, its base row and its half width at the base.
struct Tree {
    int x, top, base, halfWidth;
};
constexpr std::array<Tree, 6> kTrees{{
    {9, 30, 42, 3},
    {14, 33, 43, 3},
    {20, 31, 44, 4},
    {80, 34, 44, 3},
    {86, 31, 45, 4},
    {92, 35, 45, 2},
}};

// The land and sky above the water line.
Rgb sceneAbove(int x, int y)
{
    // t runs from 0 at the top towards 1 at the water line; squaring it keeps the sky deep longer:
    // row 23 gives t = 0.5 and a mix of only 0.25 towards the pale colour.
    const double t = y / double(kWaterLine);
    Rgb c = mix({38, 88, 172}, {196, 218, 236}, t * t);  // sky, pale towards the horizon

    // A soft cloud.
    const double cx = (x - 30) / 14.0, cy = (y - 9) / 3.5;
    // 1 at the cloud's centre (30, 9), falling to 0 on an ellipse with half axes of 14 and 3.5
    // pixels; times 1.6 and capped at 1, the core where cloud >= 0.625 is fully white.
    const double cloud = 1.0 - (cx * cx + cy * cy);
    if (cloud > 0)
        c = mix(c, {246, 246, 250}, std::min(1.0, cloud * 1.6));

    // The sun with its halo.
    const double d = std::hypot(x - 72.0, y - 13.0);
    // A solid disc within 5.5 pixels; the halo's mix falls from 0.7 at d = 5.5 to 0 at d = 15.
    if (d < 5.5)
        c = {255, 240, 160};
    else if (d < 15.0)
        c = mix(c, {255, 226, 170}, (15.0 - d) / 9.5 * 0.7);

    // Later layers overwrite earlier ones: far hills over sky and sun, near hills over far hills,
    // trees over everything.
    if (y >= farHillTop(x))
        c = mix({96, 132, 150}, {70, 110, 105}, (y - farHillTop(x)) / 12.0);
    if (y >= nearHillTop(x))
        c = mix({84, 146, 58}, {44, 96, 38}, std::min(1.0, (y - nearHillTop(x)) / 9.0));

    // The trunk is the single pixel just below a tree's base row; the continue skips the crown
    // test, which that row could not pass anyway.
    for (const Tree &tree : kTrees) {
        if (y == tree.base + 1 && x == tree.x) {
            c = {92, 64, 36};  // trunk
            continue;
        }
        if (y < tree.top || y > tree.base)
            continue;
        // The half width grows from 0.5 at the tip to halfWidth + 0.5 at the base: for the tree at
        // x = 20 the base row covers columns 16 to 24 and the tip only column 20.
        const double half = tree.halfWidth * double(y - tree.top) / (tree.base - tree.top) + 0.5;
        if (std::abs(x - tree.x) <= half)
            c = ((x + y) % 3 == 0) ? Rgb{36, 84, 40} : Rgb{24, 64, 30};
    }
    return c;
}

// The lake mirrors the scene, darkened and tinted, with ripples.
Rgb lake(int x, int y)
{
    // The first lake row mirrors the last land row: y = 46 reads row 45, y = 47 reads row 44, and
    // the bottom row 64 reads row 27.
    const int mirrored = std::max(0, 2 * kWaterLine - 1 - y);
    const Rgb reflected = sceneAbove(x, mirrored);
    // Between 0.8 and 1.0, so the ripples only darken.
    const double ripple = 0.9 + 0.1 * std::sin(x * 0.55 + y * 1.7);
    return scaled(mix(reflected, {36, 70, 112}, 0.45), ripple);
}

QRgb toRgb(Rgb c)
{
    // Rounds, then clamps to 0..255 so that any mix outside the range saturates.
    auto channel = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
    return qRgb(channel(c.r), channel(c.g), channel(c.b));
}

int channelOf(QRgb c, int channel) { return channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c); }

struct Box {
    std::size_t begin, end;  // range of the pixel list
    int channel = 0;         // the channel its colours spread widest in
    int spread = 0;          // and how wide
};

// Finds each channel's lowest and highest value in the range and keeps the widest; the strict
// comparison lets red win ties over green and green over blue. An empty range leaves spread at 0.
Box makeBox(const std::vector<QRgb> &pixels, std::size_t begin, std::size_t end)
{
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (std::size_t i = begin; i < end; ++i) {
        for (int ch = 0; ch < 3; ++ch) {
            lo[ch] = std::min(lo[ch], channelOf(pixels[i], ch));
            hi[ch] = std::max(hi[ch], channelOf(pixels[i], ch));
        }
    }
    Box box{begin, end};
    for (int ch = 0; ch < 3; ++ch) {
        if (hi[ch] - lo[ch] > box.spread) {
            box.channel = ch;
            box.spread = hi[ch] - lo[ch];
        }
    }
    return box;
}

}  // namespace

QImage quantiseMedianCut(const QImage &source, int maxColours)
{
    // RGB32 lets the scan lines be read as QRgb below; forcing alpha to 0xff makes equal colours
    // equal as sort and map keys.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    std::vector<QRgb> pixels;
    pixels.reserve(std::size_t(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(image.pixel(x, y) | 0xff000000u);

    std::vector<Box> boxes{makeBox(pixels, 0, pixels.size())};
    while (int(boxes.size()) < maxColours) {
        // Split the box whose colours are spread widest (the first of equals);
        // stop when every box holds a single colour.
        const auto widest = std::max_element(boxes.begin(), boxes.end(),
                                             [](const Box &a, const Box &b) { return a.spread < b.spread; });
        // When even the widest box has spread 0, every box is a single colour, which also ends
        // images with fewer colours than maxColours.
        if (widest->spread == 0)
            break;
        const Box box = *widest;
        // Full tie-break on the colour value keeps the result independent of
        // the sort's treatment of equal keys.
        std::sort(pixels.begin() + std::ptrdiff_t(box.begin), pixels.begin() + std::ptrdiff_t(box.end),
                  [channel = box.channel](QRgb a, QRgb b) {
                      const int ka = channelOf(a, channel), kb = channelOf(b, channel);
                      return ka != kb ? ka < kb : a < b;
                  });
        // Splits by count, not by value: a box of 7 pixels from 0 gives halves 0..3 and 3..7. A
        // box with spread above 0 holds at least two pixels, so neither half is empty.
        const std::size_t middle = box.begin + (box.end - box.begin) / 2;
        *widest = makeBox(pixels, box.begin, middle);
        boxes.push_back(makeBox(pixels, middle, box.end));
    }

    QList<QRgb> palette;
    for (const Box &box : boxes) {
        qint64 r = 0, g = 0, b = 0;
        const qint64 n = qint64(box.end - box.begin);
        for (std::size_t i = box.begin; i < box.end; ++i) {
            r += qRed(pixels[i]);
            g += qGreen(pixels[i]);
            b += qBlue(pixels[i]);
        }
        // Adding n / 2 rounds the average: red values 10 and 13 give (23 + 1) / 2 = 12.
        palette.append(qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n)));
    }

    // Each distinct colour takes the nearest palette entry (the first of equals).
    std::map<QRgb, uchar> nearest;
    // Caches the answer per distinct colour, so each colour is searched against the palette once.
    auto indexOf = [&](QRgb c) {
        const auto known = nearest.find(c);
        if (known != nearest.end())
            return known->second;
        int best = 0, bestDistance = INT_MAX;
        for (int i = 0; i < palette.size(); ++i) {
            const int dr = qRed(c) - qRed(palette[i]), dg = qGreen(c) - qGreen(palette[i]),
                      db = qBlue(c) - qBlue(palette[i]);
            const int distance = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the first of equally near entries.
            if (distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        nearest.emplace(c, uchar(best));
        return uchar(best);
    };
    QImage result(image.size(), QImage::Format_Indexed8);
    result.setColorTable(palette);
    for (int y = 0; y < image.height(); ++y) {
        // Valid because the image was converted to Format_RGB32 above.
        const auto *in = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uchar *out = result.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            out[x] = indexOf(in[x] | 0xff000000u);
    }
    return result;
}

QImage sampleLandscape()
{
    QImage painted(kSampleWidth, kSampleHeight, QImage::Format_RGB32);
    for (int y = 0; y < kSampleHeight; ++y)
        for (int x = 0; x < kSampleWidth; ++x)
            painted.setPixel(x, y, toRgb(y < kWaterLine ? sceneAbove(x, y) : lake(x, y)));
    // 256 colours, the most an 8-bit index can address.
    return quantiseMedianCut(painted, 256);
}

}  // namespace orlin
