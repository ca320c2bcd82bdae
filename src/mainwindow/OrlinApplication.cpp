/*
 * Passes each event to QApplication::notify; an exception escaping a handler becomes a beep and a
 * false return.
 */
#include "OrlinApplication.h"

namespace orlin {

OrlinApplication::OrlinApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool OrlinApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        QApplication::beep();
        return false;
    }
}

}  // namespace orlin
