#pragma once

#include <QApplication>

namespace orlin {

// The application object. An exception that no handler caught ends that
// handler with the system beep and nothing else; the program goes on with
// the next event.
class OrlinApplication : public QApplication {
public:
    OrlinApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

}  // namespace orlin
