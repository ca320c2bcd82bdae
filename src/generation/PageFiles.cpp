#include "PageFiles.h"

#include "imageio/ImageWriter.h"

namespace orlin {

QString pageFileName(int page, const SheetSettings &settings)
{
    return QStringLiteral("index") + QString::number(page) + pageExtension(settings);
}

QString pageFilePath(const QString &sheetFolder, int page, const SheetSettings &settings)
{
    return sheetFolder + pageFileName(page, settings);
}

bool writePageFile(const QImage &page, const QString &path, const SheetSettings &settings, QString *error)
{
    const QByteArray bytes =
        settings.OutputFormat == OutputBmp ? imageio::encodeBmp(page) : imageio::encodeJpeg(page, settings.JPEG_Q);
    return imageio::writeFileAtomically(path, bytes, error);
}

}  // namespace orlin
