#pragma once

// The top-level boxes of an ISO base media file (HEIF, AVIF), found by
// reading their headers only: a few reads of 16 bytes.

#include "ByteSource.h"

#include <QByteArray>

#include <vector>

namespace orlin::imageio::detail {

struct TopLevelBox {
    QByteArray type;
    qint64 start = 0;    // the header's first byte
    qint64 payload = 0;  // the first byte after the header
    qint64 end = 0;      // one past the box, at most the end of the data
    bool truncated = false;  // the box declares more than the data holds
};

// The boxes from the start of the data, in order, at most 64 of them. The
// walk stops at a header that cannot be read or declares less than itself;
// a box running past the end of the data (a cut file) is the last one.
std::vector<TopLevelBox> topLevelBoxes(ByteSource &source);

}  // namespace orlin::imageio::detail
