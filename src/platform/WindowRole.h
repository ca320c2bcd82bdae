#pragma once

// Assistive technology announces a top-level QWidget that is neither a
// dialog nor a QMainWindow as a plain client area (a "filler" to AT-SPI),
// not as a window. announceAsWindow() gives such a window the window role
// (a frame to AT-SPI), which screen readers announce with its title.

class QWidget;

namespace orlin {

// Call from the window's constructor, before anything queries its
// accessible interface.
void announceAsWindow(QWidget *window);

}  // namespace orlin
