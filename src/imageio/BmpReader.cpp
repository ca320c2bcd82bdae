#include "Readers.h"
#include "ReaderSupport.h"

namespace orlin::imageio::detail {

LoadResult readBmp(const QString &, const LoadOptions &)
{
    return failed(QStringLiteral("bmp reader not built yet"));
}

}  // namespace orlin::imageio::detail
