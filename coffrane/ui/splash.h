// fmSplash: the borderless black window that shows the splash picture for two seconds
// at start, then shows the main window and destroys itself.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

namespace coffrane {

class TfmSplash : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kShowMs = 2000;

  // Shows itself at once; mainWindow is shown when the timer fires.
  explicit TfmSplash(QWidget* mainWindow);

  QLabel* imgSplash;
  QTimer* tmrClose;

 protected:
  // Closed before its time (Alt+F4 on some desktops), the splash ends as if its timer
  // had fired: the main window must not stay hidden with nothing left on the screen.
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void tmrCloseTimer();

  QPointer<QWidget> mainWindow_;
  bool ended_ = false;
};

}  // namespace coffrane
