#include "platform/qt/forms.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace platform {

QFont DesignFont() {
  QFont font = QApplication::font();
  font.setPixelSize(11);
  return font;
}

void CentreOnScreen(QWidget* window) {
  // With its native window created the frame is known where the platform tells it
  // before the window is first shown.
  window->winId();
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QSize area = screen->geometry().size();
  const QSize outer = window->frameGeometry().size();
  window->move(area.width() / 2 - outer.width() / 2, area.height() / 2 - outer.height() / 2);
}

}  // namespace platform
