#pragma once

#include "settings/SheetSettings.h"

#include <QImage>
#include <QString>

namespace orlin {

// "index" + page number without leading zeros + ".jpg" or ".bmp".
QString pageFileName(int page, const SheetSettings &settings);

// sheetFolder (ending in a separator) + pageFileName().
QString pageFilePath(const QString &sheetFolder, int page, const SheetSettings &settings);

// Encodes the page as the settings' format (JPEG at JPEG_Q, or 24-bit BMP)
// and writes it to path, replacing a file of that name once the new one is
// complete. Returns false with a reason in *error.
bool writePageFile(const QImage &page, const QString &path, const SheetSettings &settings, QString *error);

}  // namespace orlin
