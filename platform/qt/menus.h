// Keyboard access to a window's menu bar beyond the Alt+letter of each menu's caption.
#pragma once

class QMenuBar;
class QWidget;

namespace platform {

// F10 in the window opens the first enabled menu of its menu bar, from which the arrow
// keys reach the others; with every menu disabled (a busy window) it does nothing.
void AddMenuBarKey(QWidget* window, QMenuBar* bar);

}  // namespace platform
