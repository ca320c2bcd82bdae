#include "Transform.h"

namespace orlin::imageio {

QImage resampleLinear(const QImage &, QSize, const ProgressFn &) { return {}; }
QImage rotateCounterClockwise(const QImage &source, int, const ProgressFn &) { return source; }

}  // namespace orlin::imageio
