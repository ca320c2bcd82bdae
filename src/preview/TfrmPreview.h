#pragma once

#include <QWidget>

namespace orlin {

// The enlarged preview window. Created once at start, shown from the lists.
class TfrmPreview : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPreview(QWidget *parent = nullptr);
};

}  // namespace orlin
