#include "platform/qt/forms.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include "platform/qt/error_report.h"

namespace platform {
namespace {

// Runs a link's click on the release of the left button over its label.
class LinkClick : public QObject {
 public:
  LinkClick(QLabel* label, std::function<void()> onClick) : QObject(label), label_(label), onClick_(std::move(onClick)) {
    label->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      if (onClick_) RunHandler(onClick_, label_->window());
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QLabel* label_;
  std::function<void()> onClick_;
};

}  // namespace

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

QLabel* PlaceLink(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height,
                  std::function<void()> onClick) {
  QLabel* label = Place<QLabel>(parent, name, text, left, top, width, height);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  label->setPalette(palette);
  label->setCursor(Qt::PointingHandCursor);
  new LinkClick(label, std::move(onClick));
  return label;
}

}  // namespace platform
