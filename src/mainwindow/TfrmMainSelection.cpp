// The selection list: adding, removing, rotations, its preview and the
// list buttons of both lists.

#include "TfrmMain.h"

namespace orlin {

struct SelectionState {};
void SelectionStateDeleter::operator()(SelectionState *p) const { delete p; }

void TfrmMain::wireSelection() {}
void TfrmMain::btnAddClick() {}
void TfrmMain::btnAddAllClick() {}
void TfrmMain::JamDropFiles1Drop(const QStringList &) {}
void TfrmMain::addCandidates(const QStringList &, bool) {}
void TfrmMain::btnRemoveClick() {}
void TfrmMain::btnRemoveAllClick() {}
void TfrmMain::R1Click(QToolButton *) {}
void TfrmMain::LV2SelectItem(int, bool) {}
void TfrmMain::CheckList() {}
void TfrmMain::ChB2Click() {}
void TfrmMain::ImPreview2IOProgress(int) {}

}  // namespace orlin
