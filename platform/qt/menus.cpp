/*
 * Gives a window an F10 shortcut that looks through the bar's actions at each press, so menus
 * hidden or disabled since are judged as they are then.
 */
#include "platform/qt/menus.h"

#include <QAction>
#include <QMenuBar>
#include <QShortcut>

namespace platform {

void AddMenuBarKey(QWidget* window, QMenuBar* bar) {
  auto* key = new QShortcut(QKeySequence(Qt::Key_F10), window);
  key->setObjectName("menuBarKey");
  key->setContext(Qt::WindowShortcut);
  QObject::connect(key, &QShortcut::activated, bar, [bar] {
    for (QAction* menu : bar->actions()) {
      if (menu->isVisible() && menu->isEnabled() && !menu->isSeparator()) {
        bar->setActiveAction(menu);
        return;
      }
    }
  });
}

}  // namespace platform
