#include "Readers.h"
#include "ReaderSupport.h"

namespace orlin::imageio::detail {

LoadResult readJpeg2000(const QString &, const LoadOptions &)
{
    return failed(QStringLiteral("jpeg2000 reader not built yet"));
}

}  // namespace orlin::imageio::detail
