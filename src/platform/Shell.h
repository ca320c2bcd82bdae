#pragma once

#include <QString>

class QUrl;

namespace orlin {

// Asks the desktop to open a file with its default application, as a
// double click in the file manager would. Returns false when nothing could
// be started.
bool openWithDefaultApplication(const QString &path);

// Asks the desktop to open a link (a web page in the browser, "mailto:" in
// the mail program). Returns false when nothing could be started.
bool openUrl(const QUrl &url);

}  // namespace orlin
