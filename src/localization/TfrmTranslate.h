#pragma once

#include <QDialog>

namespace orlin {

// The dialog that exports a translation template. Created once at start.
class TfrmTranslate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTranslate(QWidget *parent = nullptr);
};

}  // namespace orlin
