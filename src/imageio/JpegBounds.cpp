#include "JpegBounds.h"

namespace orlin::imageio::detail {

namespace {

qint64 roundUp(qint64 value, qint64 multiple) { return (value + multiple - 1) / multiple * multiple; }

}  // namespace

qint64 coefficientBufferBytes(const jpeg_decompress_struct &cinfo)
{
    // libjpeg keeps the whole image's coefficients when the file has more
    // than one scan: a progressive file, or a sequential one whose first scan
    // does not carry every component. It decides so from the header and the
    // first scan header, both read by now; buffered-image mode, which would
    // also need them, is never used here.
    const bool multiScan = cinfo.progressive_mode || cinfo.comps_in_scan < cinfo.num_components;
    if (!multiScan)
        return 0;
    qint64 bytes = 0;
    for (int ci = 0; ci < cinfo.num_components; ++ci) {
        const jpeg_component_info &c = cinfo.comp_info[ci];
        // One array per component, padded to whole MCUs, plus its row pointers.
        const qint64 blocksPerRow = roundUp(c.width_in_blocks, c.h_samp_factor);
        const qint64 rows = roundUp(c.height_in_blocks, c.v_samp_factor);
        bytes += blocksPerRow * rows * qint64(sizeof(JBLOCK)) + rows * qint64(sizeof(JBLOCKROW));
    }
    return bytes;
}

qint64 jpegMemoryLimit(const jpeg_decompress_struct &cinfo, qint64 coefficientBytes)
{
    // Before the arrays libjpeg allocates its tables (a few kilobytes each),
    // the 64 KB input buffer and, per component, at most some 44 rows of the
    // output width (the main buffer's context rows and the upsampler's rows).
    // The room left here is generous: too little would fail good files.
    constexpr qint64 kFixed = qint64(2) << 20;
    const qint64 rows = qint64(cinfo.num_components) * 64 * (qint64(cinfo.output_width) + 64);
    return coefficientBytes + kFixed + rows;
}

}  // namespace orlin::imageio::detail
