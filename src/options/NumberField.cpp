/*
 * Implements a digits-only line edit paired with an arrow control. NumberEdit filters keystrokes:
 * it lets through editing keys, caret movement and ASCII digits up to a length limit, and sends Up
 * and Down to its NumberSpin. NumberSpin links itself to the edit when it is built, steps and
 * clamps its value into the range, and writes that value back as text. It also takes over typed
 * text that parses to a number within the range.
 */
#include "NumberField.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orlin {

namespace {

bool isClipboardOrEditingShortcut(const QKeyEvent *event)
{
    // keyPressEvent swallows these shortcuts, so pasting cannot bring in non-digits.
    for (QKeySequence::StandardKey key : {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Copy,
                                          QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll}) {
        if (event->matches(key))
            return true;
    }
    return false;
}

bool isAsciiDigit(const QString &text)
{
    // Exactly one character from 0 to 9; digits from other scripts are rejected.
    return text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
}

}  // namespace

NumberEdit::NumberEdit(const QString &name, int longestTyped, QWidget *parent)
    : QLineEdit(parent),
      longestTyped_(longestTyped)
{
    setObjectName(name);
}

void NumberEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Without a linked, enabled spin the arrow keys do nothing, yet they are still consumed.
        if (spin_ && spin_->isEnabled())
            spin_->stepBy(event->key() == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    case Qt::Key_Escape:  // the window has already acted on it
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:  // an editing key, not a character
        QLineEdit::keyPressEvent(event);
        return;
    default: break;
    }
    if (isClipboardOrEditingShortcut(event)) {
        event->accept();
        return;
    }
    const QString typed = event->text();
    if (typed.isEmpty()) {  // caret movement and other keys that type nothing
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The selection counts as replaced: with a limit of 3, a digit typed into "150" is accepted
    // only when some of the text is selected.
    if (isAsciiDigit(typed) && text().size() - selectedText().size() < longestTyped_) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();  // any other character is dropped
}

void NumberEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A focus change to another window, a popup or a shortcut does not count as leaving the field;
    // any other reason, such as Tab or a mouse click, emits left().
    switch (event->reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::ShortcutFocusReason: return;
    default: emit left(this);
    }
}

NumberSpin::NumberSpin(NumberEdit *edit, IntRange range, QWidget *parent)
    : QWidget(parent),
      edit_(edit),
      range_(range),
      value_(range.min)
{
    setObjectName(edit->objectName() + QStringLiteral("UD"));
    // Setting the edit's back pointer lets NumberEdit::keyPressEvent step this spin.
    edit->spin_ = this;

    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton *button : {up_, down_}) {
        // The arrows never take the focus: the edit keeps it while stepping.
        button->setFocusPolicy(Qt::NoFocus);
        // A held arrow button repeats its click and steps once per repeat.
        button->setAutoRepeat(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);

    connect(up_, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(down_, &QToolButton::clicked, this, [this] { stepBy(-1); });
    connect(edit, &QLineEdit::textChanged, this, &NumberSpin::followText);
}

bool NumberSpin::parseWhole(const QString &text, qint64 &number)
{
    bool ok = false;
    // Base 10; empty or unparseable text fails.
    number = text.toLongLong(&ok, 10);
    return ok;
}

void NumberSpin::setValue(int v)
{
    // The value is clamped before it is written, so a step past max stays at max; setText fires
    // textChanged, and followText then finds the same value.
    value_ = std::clamp(v, range_.min, range_.max);
    edit_->setText(QString::number(value_));
}

void NumberSpin::stepBy(int delta) { setValue(value_ + delta); }

void NumberSpin::followText(const QString &text)
{
    qint64 n = 0;
    // Unparseable or out-of-range text leaves value_ unchanged: with a range of 10 to 500, a value
    // of 150 and "5" typed, Up sets 151 and replaces the text.
    if (parseWhole(text, n) && n >= range_.min && n <= range_.max)
        value_ = int(n);
}

}  // namespace orlin
