/*
 * The constructor builds the window, starts a one-shot timer and shows the window through
 * FormCreate. The timeout and an early close both end in tmrCloseTimer, where ended_ lets only the
 * first of them through.
 */
#include "coffrane/ui/splash.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include "platform/qt/error_report.h"
#include "platform/qt/forms.h"
#include "resources/resources.h"

namespace coffrane {

TfmSplash::TfmSplash(QWidget* mainWindow)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), mainWindow_(mainWindow) {
  setObjectName("fmSplash");
  // Closing the splash before the main window shows must not end the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  // tmrCloseTimer deletes the window itself, once the main window has been shown.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);

  InitCoffraneResources();
  imgSplash = new QLabel(this);
  imgSplash->setObjectName("imgSplash");
  const QPixmap picture(":/coffrane/splash.png");
  imgSplash->setPixmap(picture);
  imgSplash->setGeometry(1, 1, picture.width(), picture.height());  // sized to its picture

  tmrClose = new QTimer(this);
  tmrClose->setObjectName("tmrClose");
  tmrClose->setInterval(kShowMs);
  tmrClose->setSingleShot(true);
  connect(tmrClose, &QTimer::timeout, this, [this] { platform::RunHandler([this] { tmrCloseTimer(); }, this); });
  tmrClose->start();

  platform::RunHandler([this] { FormCreate(); }, this);
}

void TfmSplash::FormCreate() {
  setWindowIcon(QApplication::windowIcon());
  // The picture sits at (1, 1), so the two extra pixels leave a black edge one pixel wide all
  // round: 400 x 300 gives 402 x 302.
  setFixedSize(imgSplash->width() + 2, imgSplash->height() + 2);
  platform::CentreOnScreen(this);
  show();
}

void TfmSplash::tmrCloseTimer() {
  if (ended_) return;
  // Set before close(), which runs closeEvent at once; that would otherwise call back into this
  // method.
  ended_ = true;
  tmrClose->stop();
  close();
  if (mainWindow_) mainWindow_->show();
  // Deferred, since a handler of this very object is still running.
  deleteLater();
}

void TfmSplash::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (!ended_) platform::RunHandler([this] { tmrCloseTimer(); }, this);
}

}  // namespace coffrane
