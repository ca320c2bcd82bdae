#pragma once

#include <QDialog>

namespace orlin {

// The about box. Created once at start and shown from the Help menu.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);
};

}  // namespace orlin
