#include "Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace orlin {

bool openWithDefaultApplication(const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace orlin
