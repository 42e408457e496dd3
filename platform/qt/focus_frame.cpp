/*
 * Draws two focus marks: a dotted rectangle on a row, and a frame around a whole view. The frame
 * is a transparent child widget laid over the view. Its event filter on the view and the viewport
 * keeps it sized, on top and repainted, and painting checks the focus afresh each time, so no
 * focus state is stored.
 */
#include "platform/qt/focus_frame.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QStyleOptionViewItem>
#include <QWidget>

namespace platform {

void DrawFocusRow(QPainter& painter, const QRect& rect, const QColor& color) {
  if (rect.width() < 2 || rect.height() < 2) return;
  painter.save();
  QPen pen(color, 0, Qt::DotLine);
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // A one-pixel outline covers one pixel more than its rectangle each way: for a 100x20 row, 99x19
  // is drawn to fill exactly 100x20.
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  painter.restore();
}

void DrawFocusRow(QPainter* painter, const QStyleOptionViewItem& option) {
  if (option.state & QStyle::State_HasFocus) DrawFocusRow(*painter, option.rect, painter->pen().color());
}

namespace {

// Lies over the whole view, above its viewport, lets every mouse event through and
// paints only the frame.
class FocusFrame : public QWidget {
 public:
  explicit FocusFrame(QAbstractScrollArea* view) : QWidget(view), view_(view) {
    setObjectName("focusFrame");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    view->installEventFilter(this);
    // Either widget can hold the focus, as paintEvent also allows, so both are watched.
    view->viewport()->installEventFilter(this);
    setGeometry(view->rect());
    raise();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Resize:
        if (watched == view_) setGeometry(view_->rect());
        break;
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::EnabledChange:
        raise();
        update();
        break;
      case QEvent::ChildAdded:
        // A scroll bar or corner widget added later would cover the frame.
        if (watched == view_) raise();
        break;
      default: break;
    }
    // The events are only observed; returning true would keep them from the view.
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    if (!view_->hasFocus() && !view_->viewport()->hasFocus()) return;
    QPainter painter(this);
    const QColor color = view_->palette().color(QPalette::Active, QPalette::Highlight);
    const int w = kFocusFrameWidth;
    const QRect r = rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), w), color);
    // QRect's bottom() is the last row inside: with height 100 and w 2, the strip starts at 99 - 2
    // + 1 = 98.
    painter.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), color);
    painter.fillRect(QRect(r.left(), r.top(), w, r.height()), color);
    painter.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), color);
  }

 private:
  QAbstractScrollArea* view_;
};

}  // namespace

void ShowFocusFrame(QAbstractScrollArea* view) {
  // The view owns the frame as its parent and deletes it.
  if (view) new FocusFrame(view);
}

}  // namespace platform
