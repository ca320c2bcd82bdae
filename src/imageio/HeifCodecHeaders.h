#pragma once

// The picture sizes that the headers of an HEVC or AV1 stream declare:
// what their decoders allocate, whatever the container says.

#include <QByteArray>

#include <optional>

namespace orlin::imageio::detail {

// Width times height, or the largest qint64 when the product does not fit:
// sides read from a file may be anything up to 32 bits each, and any size
// that large is refused alike.
qint64 pictureArea(quint64 width, quint64 height);

// Width times height of the picture in the sequence parameter set of an
// HEVC decoder configuration record (the content of an 'hvcC' box). Empty
// when the record holds no readable one.
std::optional<qint64> hevcConfigurationPixels(const QByteArray &record);

// Width times height of the largest frame that the first sequence header
// among these AV1 OBUs allows. Empty when there is no readable one.
std::optional<qint64> av1SequencePixels(const QByteArray &obus);

}  // namespace orlin::imageio::detail
