// Built on demand by the layering test with the engine's include roots. The
// engine must not see the desktop program's headers, so the compiler has to
// stop here because it cannot find this one.
#include "mainwindow/TfrmMain.h"
