#include "Readers.h"
#include "ReaderSupport.h"

namespace orlin::imageio::detail {

LoadResult readJpeg(const QString &, const LoadOptions &)
{
    return failed(QStringLiteral("jpeg reader not built yet"));
}

}  // namespace orlin::imageio::detail
