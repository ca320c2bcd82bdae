#include "Readers.h"
#include "ReaderSupport.h"

namespace orlin::imageio::detail {

LoadResult readPng(const QString &, const LoadOptions &)
{
    return failed(QStringLiteral("png reader not built yet"));
}

}  // namespace orlin::imageio::detail
