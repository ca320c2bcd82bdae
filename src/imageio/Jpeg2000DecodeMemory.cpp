#include "Jpeg2000DecodeMemory.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace orlin::imageio::detail::j2k {

namespace {

// What OpenJPEG 2.5 keeps per tile whether or not it decodes it (coding
// parameters, and per component quantisation and precinct tables), per
// code-block and per precinct band of the tile it decodes, and per sample.
constexpr qint64 kTileBytes = 10 * 1024;
constexpr qint64 kTileComponentBytes = 1200;
constexpr qint64 kCodeBlockBytes = 450;
constexpr qint64 kPrecinctBandBytes = 150;
constexpr qint64 kSampleBytes = 4;

// value / 2^shift rounded up.
qint64 ceilShift(qint64 value, int shift) { return (value + (qint64(1) << shift) - 1) >> shift; }

// Samples of a component across an extent of the reference grid; one more
// than the plain quotient covers wherever the grid's origin falls.
qint64 samplesAcross(qint64 extent, quint32 step) { return (extent + step - 1) / step + 1; }

// The code-block and precinct structures of one component of a tile of
// width x height samples, for every resolution level.
qint64 structureBytes(const CodingStyle &style, qint64 width, qint64 height)
{
    qint64 bytes = 0;
    for (int r = 0; r < style.resolutions; ++r) {
        const int level = style.resolutions - 1 - r;
        const qint64 resolutionWidth = ceilShift(width, level) + 1;
        const qint64 resolutionHeight = ceilShift(height, level) + 1;
        const int precinctWidth = style.precinctWidth[size_t(r)];
        const int precinctHeight = style.precinctHeight[size_t(r)];
        const qint64 precincts =
            (ceilShift(resolutionWidth, precinctWidth) + 1) * (ceilShift(resolutionHeight, precinctHeight) + 1);
        // Above the lowest level a precinct is split into three bands of
        // half its size, and code-blocks never span two precincts.
        const int bands = r == 0 ? 1 : 3;
        const int split = r == 0 ? 0 : 1;
        const int blockWidth = std::min(style.codeBlockWidth, std::max(precinctWidth - split, 0));
        const int blockHeight = std::min(style.codeBlockHeight, std::max(precinctHeight - split, 0));
        const qint64 bandWidth = ceilShift(resolutionWidth, split);
        const qint64 bandHeight = ceilShift(resolutionHeight, split);
        const qint64 blocks = (ceilShift(bandWidth, blockWidth) + 1) * (ceilShift(bandHeight, blockHeight) + 1);
        bytes += bands * (blocks * kCodeBlockBytes + precincts * kPrecinctBandBytes);
    }
    return bytes;
}

}  // namespace

qint64 decodeMemory(const Codestream &codestream, int reduce)
{
    const auto &components = codestream.components;
    const qint64 tileWidth = std::min<qint64>(codestream.tileWidth, codestream.width());
    const qint64 tileHeight = std::min<qint64>(codestream.tileHeight, codestream.height());

    // A component's code-blocks take what its costliest style gives.
    // Styles for one component (COC) are few: worked out first.
    std::vector<qint64> ownStyleCost(components.size(), 0);
    for (const Codestream::Style &style : codestream.styles) {
        if (style.component < 0 || size_t(style.component) >= components.size())
            continue;
        const Component &component = components[size_t(style.component)];
        qint64 &cost = ownStyleCost[size_t(style.component)];
        cost = std::max(cost, structureBytes(style.coding, samplesAcross(tileWidth, component.dx),
                                             samplesAcross(tileHeight, component.dy)));
    }
    // Styles for every component (COD) cost the same for components
    // sampled alike: worked out once per sampling.
    std::map<std::pair<quint32, quint32>, qint64> everyComponentCost;

    qint64 planes = 0;
    qint64 tileBuffer = 0;
    qint64 structures = 0;
    for (size_t c = 0; c < components.size(); ++c) {
        const Component &component = components[c];
        const qint64 width = samplesAcross(codestream.width(), component.dx);
        const qint64 height = samplesAcross(codestream.height(), component.dy);
        planes += (ceilShift(width, reduce) + 1) * (ceilShift(height, reduce) + 1) * kSampleBytes;
        const qint64 inTileWidth = samplesAcross(tileWidth, component.dx);
        const qint64 inTileHeight = samplesAcross(tileHeight, component.dy);
        tileBuffer += (ceilShift(inTileWidth, reduce) + 1) * (ceilShift(inTileHeight, reduce) + 1) * kSampleBytes;

        const auto sampling = std::make_pair(component.dx, component.dy);
        auto known = everyComponentCost.find(sampling);
        if (known == everyComponentCost.end()) {
            // Without any style OpenJPEG fails; the default costs least.
            qint64 worst = structureBytes(CodingStyle(), inTileWidth, inTileHeight);
            for (const Codestream::Style &style : codestream.styles) {
                if (style.component < 0)
                    worst = std::max(worst, structureBytes(style.coding, inTileWidth, inTileHeight));
            }
            known = everyComponentCost.emplace(sampling, worst).first;
        }
        structures += std::max(known->second, ownStyleCost[c]);
    }
    if (codestream.paletteColumns > 0 && !components.empty()) {
        const qint64 width = samplesAcross(codestream.width(), components[0].dx);
        const qint64 height = samplesAcross(codestream.height(), components[0].dy);
        planes +=
            codestream.paletteColumns * (ceilShift(width, reduce) + 1) * (ceilShift(height, reduce) + 1) * kSampleBytes;
    }
    // A single tile is decoded straight into the image's planes.
    if (codestream.tileCount() == 1)
        tileBuffer = 0;
    const qint64 tiles = codestream.tileCount() * (kTileBytes + qint64(components.size()) * kTileComponentBytes);
    return tiles + planes + tileBuffer + structures + 2 * codestream.largestTileBytes;
}

}  // namespace orlin::imageio::detail::j2k
