#pragma once

#include <QDialog>

namespace orlin {

// The options dialog. Created once at start and shown on demand; its controls come with the options editor.
class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget *parent = nullptr);
};

}  // namespace orlin
