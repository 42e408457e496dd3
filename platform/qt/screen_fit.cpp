#include "platform/qt/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace platform {
namespace {
std::optional<QRect>& Override() {
  static std::optional<QRect> area;
  return area;
}
}  // namespace

QRect AvailableArea(const QWidget* window) {
  if (Override()) return *Override();
  QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

void SetAvailableAreaOverride(std::optional<QRect> area) { Override() = area; }

QRect MovedInside(const QRect& outer, const QRect& area) {
  QRect placed = outer;
  if (placed.right() > area.right()) placed.moveRight(area.right());
  if (placed.bottom() > area.bottom()) placed.moveBottom(area.bottom());
  if (placed.left() < area.left()) placed.moveLeft(area.left());
  if (placed.top() < area.top()) placed.moveTop(area.top());
  return placed;
}

void KeepOnScreen(QWidget* window) {
  const QRect area = AvailableArea(window);
  if (area.isEmpty()) return;
  // The frame is known once the native window exists.
  window->winId();
  QRect outer = window->frameGeometry();
  const QSize frame = outer.size() - window->size();
  if (outer.width() > area.width() || outer.height() > area.height()) {
    const QSize client(std::max(window->minimumWidth(), std::min(window->width(), area.width() - frame.width())),
                       std::max(window->minimumHeight(), std::min(window->height(), area.height() - frame.height())));
    if (window->minimumSize() == window->maximumSize()) window->setFixedSize(client);
    window->resize(client);
    outer = window->frameGeometry();
  }
  const QRect placed = MovedInside(outer, area);
  if (placed.topLeft() != outer.topLeft()) window->move(window->pos() + (placed.topLeft() - outer.topLeft()));
}

}  // namespace platform
