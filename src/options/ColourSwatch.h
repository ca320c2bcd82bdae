#pragma once

// Panels that act as buttons: a thin raised frame, sunken while the mouse is
// over them, and a click on release inside. The colour swatches are filled
// with their colour; the font panel shows a caption. They are reached with
// Tab (a click leaves the focus where it was) and pressed with Space or
// Enter; assistive tools see a button named by its caption or its label,
// and a swatch describes its colour.

#include "settings/SheetSettings.h"

#include <QFrame>

#include <optional>

namespace orlin {

class HoverPanel : public QFrame {
    Q_OBJECT
public:
    explicit HoverPanel(const QString &name, QWidget *parent);

    void setText(const QString &text);
    QString text() const { return text_; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    bool pressed_ = false;
};

class ColourSwatch : public HoverPanel {
    Q_OBJECT
public:
    static constexpr QSize kSize{41, 21};

    explicit ColourSwatch(const QString &name, QWidget *parent);

    Colour colour() const { return colour_; }
    // Raises nothing: only a user's choice leads to a redraw of the example.
    void setColour(Colour colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Colour colour_ = 0;
};

// The standard colour-choice dialog preset with initial; nothing when the
// user cancels it.
std::optional<Colour> chooseStandardColour(QWidget *parent, Colour initial);

}  // namespace orlin
