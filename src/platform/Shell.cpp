/*
 * Hands local files and links to the desktop's default handlers through QDesktopServices.
 */
#include "Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace orlin {

// A local path must become a file URL before QDesktopServices can open it.
bool openWithDefaultApplication(const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

bool openUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }

}  // namespace orlin
