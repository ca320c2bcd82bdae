/*
 * Turns OpenJPEG's decoded component planes into 8-bit QRgb rows for a RowSink. putRows checks the
 * planes and starts the sink at the first component's size. It then builds one ComponentReader,
 * each with its own SampleScale, for each of up to four components. Row by row it assembles pixels
 * from them: grey or colour, converted from sYCC when isSycc says so, with the last of two or four
 * components as alpha. Cancellation is checked once per row, before the row is built.
 */
#include "Jpeg2000Rows.h"

#include "PixelConversions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace orlin::imageio::detail::j2k {

namespace {

// A component's samples as 8-bit values: signed samples are offset to
// unsigned, other precisions scaled to 0..255.
class SampleScale {
public:
    // Signed samples are shifted up by half their range, so 8-bit signed -128 becomes 0.
    // Precisions outside 1..31 fall back to a 0..255 range with no offset.
    explicit SampleScale(const opj_image_comp_t &comp)
        : offset_(comp.sgnd && comp.prec > 0 && comp.prec < 32 ? qint64(1) << (comp.prec - 1) : 0),
          max_(comp.prec > 0 && comp.prec < 32 ? (qint64(1) << comp.prec) - 1 : 255)
    {}
    int operator()(OPJ_INT32 sample) const
    {
        const qint64 v = std::clamp<qint64>(qint64(sample) + offset_, 0, max_);
        // Rounds to the nearest 8-bit value: at 12 bits, 2048 gives (2048*255 + 2047) / 4095 =
        // 128, and 4095 gives 255.
        return max_ == 255 ? int(v) : int((v * 255 + max_ / 2) / max_);
    }

private:
    qint64 offset_;
    qint64 max_;
};

// One component read at output pixel (x, y): subsampled components repeat
// each sample over dx by dy pixels of the first component's grid.
class ComponentReader {
public:
    ComponentReader(const opj_image_comp_t &comp, const opj_image_comp_t &reference)
        : comp_(comp),
          scale_(comp),
          stepX_(std::max<OPJ_UINT32>(comp.dx / std::max<OPJ_UINT32>(reference.dx, 1), 1)),
          stepY_(std::max<OPJ_UINT32>(comp.dy / std::max<OPJ_UINT32>(reference.dy, 1), 1))
    {}
    int at(OPJ_UINT32 x, OPJ_UINT32 y) const
    {
        // Clamping keeps the last sample in use where the first component's grid runs past this
        // component's width or height times its step.
        const OPJ_UINT32 sx = std::min(x / stepX_, comp_.w - 1);
        const OPJ_UINT32 sy = std::min(y / stepY_, comp_.h - 1);
        return scale_(comp_.data[size_t(sy) * comp_.w + sx]);
    }

private:
    const opj_image_comp_t &comp_;
    SampleScale scale_;
    OPJ_UINT32 stepX_;
    OPJ_UINT32 stepY_;
};

QRgb syccToRgb(int y, int cb, int cr)
{
    cb -= 128;
    cr -= 128;
    const auto clamp = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
    return qRgb(clamp(y + 1.402 * cr), clamp(y - 0.344136 * cb - 0.714136 * cr), clamp(y + 1.772 * cb));
}

bool isSycc(const opj_image_t &image)
{
    if (image.numcomps < 3)
        return false;
    if (image.color_space == OPJ_CLRSPC_SYCC)
        return true;
    // A raw codestream says nothing about colour; subsampled chroma is
    // only ever used with a luma/chroma image.
    const bool unspecified = image.color_space == OPJ_CLRSPC_UNKNOWN || image.color_space == OPJ_CLRSPC_UNSPECIFIED;
    // This is treated as sYCC only when luma is full size and at least one chroma plane is
    // subsampled.
    return unspecified && image.comps[0].dx == 1 && image.comps[0].dy == 1 &&
           (image.comps[1].dx > 1 || image.comps[1].dy > 1 || image.comps[2].dx > 1 || image.comps[2].dy > 1);
}

}  // namespace

RowsOutcome putRows(const opj_image_t &image, QSize fullSize, const LoadOptions &options, RowSink &sink,
                    const std::vector<bool> *rowsWanted)
{
    if (image.numcomps == 0 || !image.comps)
        return RowsOutcome::Unusable;
    // Components past the fourth are ignored. Only the used ones must have data and a nonzero
    // size.
    const OPJ_UINT32 used = std::min<OPJ_UINT32>(image.numcomps, 4);
    for (OPJ_UINT32 c = 0; c < used; ++c) {
        if (!image.comps[c].data || image.comps[c].w == 0 || image.comps[c].h == 0)
            return RowsOutcome::Unusable;
    }
    const opj_image_comp_t &first = image.comps[0];
    if (first.w > OPJ_UINT32(kMaxImageSide) || first.h > OPJ_UINT32(kMaxImageSide))
        return RowsOutcome::Refused;
    const bool colour = used >= 3;
    const bool hasAlpha = used == 2 || used == 4;
    // An alpha value of 2 on the last component is handled as premultiplied, and those pixels are
    // unpremultiplied below.
    const bool premultiplied = hasAlpha && image.comps[used - 1].alpha == 2;
    const bool sycc = colour && isSycc(image);
    if (!sink.start(QSize(int(first.w), int(first.h)), fullSize, hasAlpha))
        return RowsOutcome::Refused;

    std::array<std::optional<ComponentReader>, 4> readers;
    for (OPJ_UINT32 c = 0; c < used; ++c)
        readers[c].emplace(image.comps[c], first);

    // One buffer is reused for every row, so the sink must copy or consume it within putRow.
    std::vector<QRgb> line(first.w);
    for (OPJ_UINT32 y = 0; y < first.h; ++y) {
        if (options.cancelled())
            return RowsOutcome::Cancelled;
        // Without a mark, or past the end of rowsWanted, a row is skipped and never reaches the
        // sink.
        if (rowsWanted && (y >= rowsWanted->size() || !(*rowsWanted)[y]))
            continue;
        for (OPJ_UINT32 x = 0; x < first.w; ++x) {
            QRgb p;
            if (colour) {
                const int a = readers[0]->at(x, y);
                const int b = readers[1]->at(x, y);
                const int c = readers[2]->at(x, y);
                p = sycc ? syccToRgb(a, b, c) : qRgb(a, b, c);
            } else {
                const int g = readers[0]->at(x, y);
                p = qRgb(g, g, g);
            }
            if (hasAlpha) {
                p = qRgba(qRed(p), qGreen(p), qBlue(p), readers[used - 1]->at(x, y));
                if (premultiplied)
                    p = unpremultiply(p);
            }
            line[x] = p;
        }
        sink.putRow(int(y), line.data());
    }
    return RowsOutcome::Put;
}

}  // namespace orlin::imageio::detail::j2k
