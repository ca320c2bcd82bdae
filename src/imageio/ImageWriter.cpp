#include "ImageWriter.h"

namespace orlin::imageio {

QByteArray encodeJpeg(const QImage &, int) { return {}; }
QByteArray encodeBmp(const QImage &) { return {}; }
bool writeFileAtomically(const QString &, const QByteArray &, QString *) { return false; }

}  // namespace orlin::imageio
