#include "platform/qt/forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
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

// The radio buttons of each group: only the checked one takes the Tab stop.
void GiveTabToCheckedRadios(QWidget* dialog) {
  for (QRadioButton* radio : dialog->findChildren<QRadioButton*>()) {
    const Qt::FocusPolicy policy = radio->focusPolicy();
    const bool checkedInGroup = radio->isChecked() || !radio->autoExclusive();
    bool anyChecked = false;
    for (QObject* sibling : radio->parent()->children())
      if (auto* other = qobject_cast<QRadioButton*>(sibling); other && other->isChecked()) anyChecked = true;
    const bool takesTab = checkedInGroup || !anyChecked;
    radio->setFocusPolicy(takesTab ? Qt::FocusPolicy(policy | Qt::TabFocus) : Qt::FocusPolicy(policy & ~Qt::TabFocus));
  }
}

class DialogKeys : public QObject {
 public:
  DialogKeys(QDialog* dialog, QWidget* first) : QObject(dialog), dialog_(dialog), first_(first) {
    dialog->installEventFilter(this);
    for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
      connect(radio, &QAbstractButton::toggled, this, [dialog] { GiveTabToCheckedRadios(dialog); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == dialog_ && event->type() == QEvent::Show) {
      GiveTabToCheckedRadios(dialog_);
      QWidget* first = first_;
      if (auto* radio = qobject_cast<QRadioButton*>(first); radio && !(radio->focusPolicy() & Qt::TabFocus)) {
        for (QObject* sibling : radio->parent()->children())
          if (auto* other = qobject_cast<QRadioButton*>(sibling); other && other->isChecked()) first = other;
      }
      // The focus is drawn from the start, as after a Tab, so that the user sees where
      // the keys go.
      dialog_->setAttribute(Qt::WA_KeyboardFocusChange, true);
      if (first) first->setFocus(Qt::TabFocusReason);
      // The keys go to the dialog from the start. Windows shows a tool window without
      // activating it, and the owner, blocked by the modal dialog, would keep the
      // keyboard; the show event comes before the window is on the screen, so the
      // activation waits for the event loop.
      QMetaObject::invokeMethod(
          dialog_,
          [dialog = dialog_] {
            if (dialog->isVisible()) dialog->activateWindow();
          },
          Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QDialog* dialog_;
  QWidget* first_;
};

}  // namespace

void SetUpDialogKeys(QDialog* dialog, QPushButton* defaultButton, QWidget* first) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) button->setAutoDefault(true);
  if (defaultButton) defaultButton->setDefault(true);
  new DialogKeys(dialog, first);
}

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
