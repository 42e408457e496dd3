#include "platform/qt/focus_frame.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace platform {
namespace {

// A child of the list laid over all of it, above the viewport and the scroll bars.
class FocusFrame : public QWidget {
 public:
  explicit FocusFrame(QAbstractItemView* list) : QWidget(list), list_(list) {
    setObjectName("focusFrame");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    list->installEventFilter(this);
    setGeometry(list->rect());
    setVisible(list->hasFocus());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == list_) {
      switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
          setVisible(list_->hasFocus());
          raise();
          break;
        case QEvent::Resize: setGeometry(list_->rect()); break;
        default: break;
      }
    }
    return QWidget::eventFilter(watched, event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }

 private:
  QAbstractItemView* list_;
};

}  // namespace

void ShowFocusFrame(QAbstractItemView* list) { new FocusFrame(list); }

void DrawFocusRow(QPainter* painter, const QStyleOptionViewItem& option) {
  if (!(option.state & QStyle::State_HasFocus)) return;
  painter->save();
  QPen pen(painter->pen().color(), 1, Qt::DotLine);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
  painter->restore();
}

}  // namespace platform
