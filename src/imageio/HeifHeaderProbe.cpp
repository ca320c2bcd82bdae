#include "HeaderProbes.h"

namespace orlin::imageio::probe {

bool looksLikeHeif(const QByteArray &head)
{
    return head.size() >= 12 && head.mid(4, 4) == "ftyp" &&
           (head.mid(8, 4) == "heic" || head.mid(8, 4) == "mif1" || head.mid(8, 4) == "avif");
}

void readHeif(ByteSource &, ImageHeader &) {}

}  // namespace orlin::imageio::probe
