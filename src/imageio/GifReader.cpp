#include "Readers.h"
#include "ReaderSupport.h"

namespace orlin::imageio::detail {

LoadResult readGif(const QString &, const LoadOptions &)
{
    return failed(QStringLiteral("gif reader not built yet"));
}

}  // namespace orlin::imageio::detail
