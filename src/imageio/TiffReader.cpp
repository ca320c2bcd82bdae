#include "Readers.h"
#include "ReaderSupport.h"

namespace orlin::imageio::detail {

LoadResult readTiff(const QString &, const LoadOptions &)
{
    return failed(QStringLiteral("tiff reader not built yet"));
}

}  // namespace orlin::imageio::detail
