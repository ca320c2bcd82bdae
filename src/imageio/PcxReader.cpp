#include "Readers.h"
#include "ReaderSupport.h"

namespace orlin::imageio::detail {

LoadResult readPcx(const QString &, const LoadOptions &)
{
    return failed(QStringLiteral("pcx reader not built yet"));
}

LoadResult readDcx(const QString &, const LoadOptions &)
{
    return failed(QStringLiteral("dcx reader not built yet"));
}
}  // namespace orlin::imageio::detail
