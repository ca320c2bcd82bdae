#pragma once

#include "settings/SheetSettings.h"

#include <QImage>
#include <QString>

namespace orlin {

// "index" + page number without leading zeros + ".jpg", ".bmp" or ".png";
// for PDF "index.pdf", the one document that holds every page.
QString pageFileName(int page, const SheetSettings &settings);

// sheetFolder (ending in a separator) + pageFileName().
QString pageFilePath(const QString &sheetFolder, int page, const SheetSettings &settings);

// Encodes the page as the settings' image format (JPEG at JPEG_Q, 24-bit
// BMP or PNG) and writes it to path, replacing a file of that name once the
// new one is complete. Returns false with a reason in *error, also for PDF,
// whose pages go into one document (PageOutput).
bool writePageFile(const QImage &page, const QString &path, const SheetSettings &settings, QString *error);

}  // namespace orlin
