#include "ImageHeader.h"

namespace orlin::imageio {

ImageHeader readImageHeader(const QString &)
{
    return {};
}

ImageHeader readImageHeader(const QByteArray &)
{
    return {};
}

}  // namespace orlin::imageio
