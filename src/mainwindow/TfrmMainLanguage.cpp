// The texts of the windows: the built-in English table, or a language file.

#include "TfrmMain.h"

namespace orlin {

void TfrmMain::wireLanguage() {}
void TfrmMain::SetLanguage() {}
QString TfrmMain::Translate(const QString &key) const { return key; }

}  // namespace orlin
