#pragma once

// What a JPEG 2000 file declares, read from its marker segments before
// OpenJPEG sees it: the image and tile grid, the components and how their
// tiles are coded. OpenJPEG allocates from these declarations before it
// looks at the data (tile parameters for every tile, code-block structures
// for every resolution of a tile, component planes), so the reader checks
// them against the limits and the decode budget first.

#include "ByteSource.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <vector>

namespace orlin::imageio::detail::j2k {

// The most resolution levels a component may have (32 decompositions).
inline constexpr int kMaxResolutions = 33;

// How a component of a tile is coded, as far as the memory OpenJPEG takes
// for it goes. Sizes are base-2 exponents.
struct CodingStyle {
    int resolutions = 1;
    int codeBlockWidth = 6;
    int codeBlockHeight = 6;
    std::array<quint8, kMaxResolutions> precinctWidth{};
    std::array<quint8, kMaxResolutions> precinctHeight{};

    CodingStyle();
    bool operator==(const CodingStyle &) const = default;
};

struct Component {
    quint32 dx = 1;  // subsampling on the reference grid
    quint32 dy = 1;
};

enum class Container { Jp2, Codestream };

struct Codestream {
    Container container = Container::Codestream;
    qint64 start = 0;  // where SOC is
    qint64 end = 0;    // where the codestream's bytes that are there end

    // The image area and the tile grid on the reference grid.
    quint32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    quint32 tileX0 = 0, tileY0 = 0, tileWidth = 0, tileHeight = 0;
    quint32 tilesAcross = 0, tilesDown = 0;

    std::vector<Component> components;
    // Every coding style the main header and the tile-part headers give,
    // each once: component -1 for a COD (every component), else the
    // component a COC names. Which one wins where does not matter to the
    // checks, which take the costliest and the fewest resolutions.
    struct Style {
        int component = -1;
        CodingStyle coding;
        bool operator==(const Style &) const = default;
    };
    std::vector<Style> styles;

    // The compressed bytes of the largest tile, as its tile-parts declare.
    qint64 largestTileBytes = 0;
    // Components a JP2 palette expands to (0: no palette).
    int paletteColumns = 0;

    // A file cut short inside a tile-part: where the tile-parts before it
    // end, and which tiles have a tile-part among those.
    bool cutShort = false;
    qint64 wholeTilePartsEnd = 0;
    std::vector<bool> tilesPresent;

    qint64 width() const { return qint64(x1) - x0; }
    qint64 height() const { return qint64(y1) - y0; }
    qint64 tileCount() const { return qint64(tilesAcross) * tilesDown; }
    // The fewest resolution levels any component of any tile has.
    int fewestResolutions() const;
};

enum class ReadStatus { Ok, NotJpeg2000, Damaged };

// Reads the JP2 boxes (when there are) up to the codestream, its main
// header and the headers of its tile-parts. Damaged: error says why.
ReadStatus readCodestream(ByteSource &source, Codestream &out, QString &error);

}  // namespace orlin::imageio::detail::j2k
