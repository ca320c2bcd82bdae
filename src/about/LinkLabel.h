#pragma once

// A label that stands for a link: blue, a hand cursor over it, activated by
// a click, and reachable from the keyboard (Tab gives it the focus, shown
// by a focus frame; Enter or Space activates it). Screen readers see it as
// a link named by its text, with a press action.

#include <QLabel>

namespace orlin {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget *parent = nullptr);

    // Raises activated(), as a click does.
    void activate();

signals:
    void activated();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool pressed_ = false;
};

}  // namespace orlin
