#include "ExifReader.h"

namespace orlin::imageio {

int orientationFromTiffBlock(const QByteArray &)
{
    return 0;
}

}  // namespace orlin::imageio
