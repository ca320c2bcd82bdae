#pragma once

#include "settings/SheetSettings.h"

#include <QDialog>

namespace orlin {

// The options dialog: edits a copy of the sheet settings in its own
// controls, draws a live example of one cell, and hands the values back
// only when closed with OK. Created once at start, hidden between uses.
class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget *parent = nullptr);

    // Copies settings into the controls, shows the dialog modally and, on
    // OK, copies the controls back into settings. Returns true on OK;
    // Cancel (or Esc, or the close box) leaves settings untouched.
    bool edit(SheetSettings &settings);
};

}  // namespace orlin
