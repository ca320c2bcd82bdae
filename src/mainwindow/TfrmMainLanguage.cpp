// The texts of the windows: the built-in English table, or a language file.

#include "TfrmMain.h"

namespace orlin {

struct LanguageState {};
void LanguageStateDeleter::operator()(LanguageState *p) const { delete p; }

void TfrmMain::wireLanguage() {}
void TfrmMain::SetLanguage() {}
QString TfrmMain::Translate(const QString &key) const { return key; }

}  // namespace orlin
