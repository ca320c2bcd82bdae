#include "HeaderProbes.h"

namespace orlin::imageio::probe {

bool looksLikeRaw(ByteSource &, const QByteArray &) { return false; }

void readRaw(ByteSource &, ImageHeader &) {}

}  // namespace orlin::imageio::probe
