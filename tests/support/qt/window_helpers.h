// Helpers of the window tests around the real dialogs: answering a modal dialog while
// its exec() loop runs, the places and captions of its controls, its tab order.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace test_support {

// Runs action on the first visible top-level window of type T as soon as one shows and
// is active, so that keys go where a user's would (for a modal dialog: inside its exec()
// loop). Gives up after a few seconds.
template <typename T>
void WhenShown(std::function<void(T*)> action) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, action, tries] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* window = qobject_cast<T*>(w); window && window->isVisible()) {
        // On a loaded machine the window may show a little before it is activated.
        if (!window->isActiveWindow() && ++*tries < 200) {
          window->activateWindow();
          return;
        }
        timer->stop();
        timer->deleteLater();
        action(window);
        return;
      }
    }
    if (++*tries > 500) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "the window did not show";
    }
  });
  timer->start(5);
}

// A control of a dialog where the design puts it, with its caption (a group's title or
// a button's text).
struct ControlPlace {
  QWidget* w;
  QRect rect;
  QString caption;
};

inline void ExpectPlaces(const std::vector<ControlPlace>& places) {
  for (const ControlPlace& p : places) {
    EXPECT_EQ(p.w->geometry(), p.rect) << p.w->objectName().toStdString();
    QString caption;
    if (auto* g = qobject_cast<QGroupBox*>(p.w)) caption = g->title();
    if (auto* b = qobject_cast<QAbstractButton*>(p.w)) caption = b->text();
    EXPECT_EQ(caption, p.caption) << p.w->objectName().toStdString();
  }
}

// The controls among those given, in the order the focus chain reaches them from the
// first one round to it again.
inline std::vector<QWidget*> TabChain(const std::vector<QWidget*>& controls) {
  std::vector<QWidget*> chain;
  QWidget* w = controls.front();
  do {
    if (std::find(controls.begin(), controls.end(), w) != controls.end()) chain.push_back(w);
    w = w->nextInFocusChain();
  } while (w != controls.front());
  return chain;
}

}  // namespace test_support
