#include "platform/qt/screen_fit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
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

QRect FitInside(const QRect& frame, const QRect& available) {
  if (available.isEmpty()) return frame;
  return MovedInside(QRect(frame.topLeft(), frame.size().boundedTo(available.size())), available);
}

namespace {
QMargins KnownFrame(const QWidget* window) {
  const QRect outer = window->frameGeometry();
  const QRect inner = window->geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}
}  // namespace

QMargins FrameMarginsOf(const QWidget* window) {
  const QMargins own = KnownFrame(window);
  if (!own.isNull()) return own;
  for (const QWidget* other : {window->parentWidget() ? window->parentWidget()->window() : nullptr,
                               static_cast<QWidget*>(QApplication::activeWindow())}) {
    if (other && other != window && other->isVisible()) {
      const QMargins frame = KnownFrame(other);
      if (!frame.isNull()) return frame;
    }
  }
  // The first window of the program: a title bar of the style's height and thin borders,
  // which is about what window managers draw.
  const int border = 4;
  const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
  return {border, title + border, border, border};
}

void KeepOnScreen(QWidget* window, std::optional<QRect> available) {
  if (!window) return;
  const QRect area = available ? *available : AvailableArea(window);
  if (area.isEmpty()) return;
  // The frame is known once the native window exists.
  window->winId();
  const QMargins margins = FrameMarginsOf(window);
  const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
  if (window->width() + frame.width() > area.width() || window->height() + frame.height() > area.height()) {
    const QSize client(std::max(window->minimumWidth(), std::min(window->width(), area.width() - frame.width())),
                       std::max(window->minimumHeight(), std::min(window->height(), area.height() - frame.height())));
    if (window->minimumSize() == window->maximumSize()) window->setFixedSize(client);
    window->resize(client);
  }
  // move() places the frame's top-left corner of a framed window; before the window
  // manager framed it, the platform knows no frame and places the client area there,
  // so the frame that comes round it is allowed for.
  const bool framed = !KnownFrame(window).isNull();
  const QPoint frameCorner = framed ? window->pos() : window->pos() - QPoint(margins.left(), margins.top());
  const QRect outer(frameCorner, window->size().grownBy(margins));
  const QRect placed = MovedInside(outer, area);
  if (placed.topLeft() != outer.topLeft())
    window->move(framed ? placed.topLeft() : placed.topLeft() + QPoint(margins.left(), margins.top()));
}

}  // namespace platform
