/*
 * Names, places and writes the page files of a sheet. Image formats get one numbered file per
 * page, while PDF has one name for the whole document. writePageFile encodes a page in the chosen
 * image format and hands the bytes to an atomic write.
 */
#include "PageFiles.h"

#include "imageio/ImageWriter.h"

namespace orlin {

QString pageFileName(int page, const SheetSettings &settings)
{
    // The page number is ignored for PDF: every page shares the one document.
    if (settings.OutputFormat == OutputPdf)
        return QStringLiteral("index") + pageExtension(settings);
    return QStringLiteral("index") + QString::number(page) + pageExtension(settings);
}

QString pageFilePath(const QString &sheetFolder, int page, const SheetSettings &settings)
{
    // Plain concatenation: no separator is added.
    return sheetFolder + pageFileName(page, settings);
}

bool writePageFile(const QImage &page, const QString &path, const SheetSettings &settings, QString *error)
{
    QByteArray bytes;
    switch (settings.OutputFormat) {
    case OutputBmp: bytes = imageio::encodeBmp(page); break;
    case OutputPng: bytes = imageio::encodePng(page); break;
    case OutputPdf:
        if (error)
            *error = QStringLiteral("PDF pages go into one document, not a file each");
        return false;
    // Every format other than BMP, PNG and PDF is written as JPEG.
    default: bytes = imageio::encodeJpeg(page, settings.JPEG_Q); break;
    }
    return imageio::writeFileAtomically(path, bytes, error);
}

}  // namespace orlin
