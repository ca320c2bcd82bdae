#pragma once

#include <QString>

namespace orlin {

// Asks the desktop to open a file with its default application, as a
// double click in the file manager would. Returns false when nothing could
// be started.
bool openWithDefaultApplication(const QString &path);

}  // namespace orlin
