#pragma once

// The main window's controls found by their object names, as a user or an
// accessibility tool finds them: the tests click, type and look at the
// controls, and reach behaviour through the window's parts.

#include "mainwindow/MainWindowControls.h"

class QWidget;

namespace orlin::test {

// Every control of the main window by its design name; a control that is
// missing stays null (and fails the test that uses it).
MainWindowControls findMainWindowControls(const QWidget &window);

// Waits until the selection list has taken every file offered to it.
bool waitForAdding(const QWidget &window);

}  // namespace orlin::test
