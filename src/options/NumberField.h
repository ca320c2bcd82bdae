#pragma once

// A number field: a single-line edit joined to a spin control that is named
// like the edit with "UD" appended. The spin control holds the value, always
// within its range; the program reads that value, never the edit's text.
//
// - Typing: digits, Backspace and Tab pass; Esc is swallowed; every other
//   character is discarded, Enter and the clipboard shortcuts included.
//   Digits stop at the longest text the field takes. Text can still arrive
//   through the edit's context menu.
// - The value follows the text whenever the text is a whole number within
//   the range, and otherwise keeps what it last was; an out-of-range text
//   (typed, pasted or written by the program) is shown but never used.
// - The spin control's arrows and the Up and Down keys in the edit step the
//   value by 1 without wrapping and write it into the edit as plain digits.
// - Leaving the edit emits left(); the owner normalises the text then.

#include "settings/SheetSettings.h"

#include <QLineEdit>
#include <QWidget>

class QToolButton;

namespace orlin {

class NumberSpin;

class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    NumberEdit(const QString &name, int longestTyped, QWidget *parent);

    int longestTyped() const { return longestTyped_; }

signals:
    // Focus moved to another control of the window. Not emitted when the
    // window loses activation, a context menu opens, or an access key
    // pressed a button: the user did not move on from the field then.
    void left(NumberEdit *field);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class NumberSpin;
    NumberSpin *spin_ = nullptr;
    int longestTyped_;
};

class NumberSpin : public QWidget {
    Q_OBJECT
public:
    // Joins itself to edit and takes the name edit->objectName() + "UD".
    // Must be made before anyone else connects to the edit's textChanged,
    // so the value has followed a new text before other handlers read it.
    NumberSpin(NumberEdit *edit, IntRange range, QWidget *parent);

    int value() const { return value_; }
    int minimum() const { return range_.min; }
    int maximum() const { return range_.max; }
    NumberEdit *edit() const { return edit_; }

    // Clamps v to the range, takes it and writes it into the edit.
    void setValue(int v);
    // Steps by delta, stopping at the ends.
    void stepBy(int delta);

    QToolButton *upButton() const { return up_; }
    QToolButton *downButton() const { return down_; }

    // The value a text stands for when it is a whole number within the range.
    static bool parseWhole(const QString &text, qint64 &number);

private:
    void followText(const QString &text);

    NumberEdit *edit_;
    IntRange range_;
    int value_;
    QToolButton *up_;
    QToolButton *down_;
};

}  // namespace orlin
