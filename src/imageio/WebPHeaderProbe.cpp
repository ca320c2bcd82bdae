#include "HeaderProbes.h"

namespace orlin::imageio::probe {

bool looksLikeWebP(const QByteArray &head)
{
    return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

void readWebP(ByteSource &, ImageHeader &) {}

}  // namespace orlin::imageio::probe
