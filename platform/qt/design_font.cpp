/*
 * Returns a copy of the application's font, sized in pixels, not points.
 */
#include "platform/qt/design_font.h"

#include <QApplication>

namespace platform {

QFont DesignFont() {
  QFont font = QApplication::font();
  font.setPixelSize(11);
  return font;
}

}  // namespace platform
