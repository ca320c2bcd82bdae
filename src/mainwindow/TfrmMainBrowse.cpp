// Source browsing: the folder tree, the file list with its type filter,
// find by name, and the small previews.

#include "TfrmMain.h"

namespace orlin {

struct BrowseState {};
void BrowseStateDeleter::operator()(BrowseState *p) const { delete p; }

void TfrmMain::wireBrowse() {}
void TfrmMain::CB1Change(int) {}
void TfrmMain::FTreeChange(const QString &) {}
void TfrmMain::LV1Populated() {}
void TfrmMain::LV1SelectItem(int, bool) {}
void TfrmMain::E1Change(const QString &) {}
void TfrmMain::ChB1Click() {}
void TfrmMain::ImPreview1IOProgress(int) {}
void TfrmMain::ShowPreview(QLabel *, const QString &, int) {}
QString TfrmMain::sourceFolder() const { return {}; }
void TfrmMain::setSourceFolder(const QString &) {}
int TfrmMain::lv1Count() const { return 0; }
QString TfrmMain::lv1Text(int) const { return {}; }
QString TfrmMain::lv1Path(int) const { return {}; }
bool TfrmMain::lv1IsSelected(int) const { return false; }
int TfrmMain::lv1SelectedCount() const { return 0; }

}  // namespace orlin
