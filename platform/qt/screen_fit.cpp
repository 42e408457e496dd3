#include "platform/qt/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace platform {

QRect FitInside(const QRect& frame, const QRect& available) {
  if (available.isEmpty()) return frame;
  const int width = std::min(frame.width(), available.width());
  const int height = std::min(frame.height(), available.height());
  const int left = std::clamp(frame.left(), available.left(), available.left() + available.width() - width);
  const int top = std::clamp(frame.top(), available.top(), available.top() + available.height() - height);
  return QRect(left, top, width, height);
}

void KeepOnScreen(QWidget* window, std::optional<QRect> available) {
  if (!window) return;
  if (!available) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    available = screen->availableGeometry();
  }
  const QRect frame = window->frameGeometry();
  const QRect fitted = FitInside(frame, *available);
  if (fitted == frame) return;
  // The frame's borders and title bar are kept; only the client area gives up size.
  if (fitted.size() != frame.size()) {
    const QSize client = window->size() - (frame.size() - fitted.size());
    window->resize(client.expandedTo(window->minimumSize()));
  }
  window->move(fitted.topLeft());
}

}  // namespace platform
