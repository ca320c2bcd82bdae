#include "ReaderSupport.h"
#include "Readers.h"

namespace orlin::imageio::detail {

LoadResult readRaw(ByteSource &, const LoadOptions &, RowSink &)
{
    return failed(QStringLiteral("cannot read this format yet"));
}

}  // namespace orlin::imageio::detail
