#include "coffrane/ui/about.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

#include "platform/qt/dialogs.h"
#include "platform/qt/error_report.h"
#include "platform/qt/forms.h"

const QString TfmAbout::kCredits = QStringLiteral(
    "Code: Tamsin Holloway\n"
    "Splash: Ruben Okafor\n"
    "\u00A9 2002 Brindlecot\n"
    "\n"
    "Thanks to Oskar Lindqvist\n"
    "for IMG format help");

TfmAbout::TfmAbout() : QDialog(nullptr, Qt::Tool) {
  setObjectName("fmAbout");
  setFixedSize(208, 117);
  setFont(platform::DesignFont());

  imgIcon = new QLabel(this);
  imgIcon->setObjectName("imgIcon");
  imgIcon->setGeometry(8, 8, 32, 32);

  lblAbout = new QLabel(this);
  lblAbout->setObjectName("lblAbout");
  lblAbout->setGeometry(48, 8, 145, 81);
  lblAbout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  // The address without its scheme fits the label; a click opens the whole address.
  lblURL = new QLabel(QUrl(kMakerSite).host(), this);
  lblURL->setObjectName("lblURL");
  lblURL->setGeometry(48, 96, 145, 13);
  lblURL->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QFont font = lblURL->font();
  font.setUnderline(true);
  lblURL->setFont(font);
  QPalette palette = lblURL->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  lblURL->setPalette(palette);
  lblURL->setCursor(Qt::PointingHandCursor);
  lblURL->installEventFilter(this);

  platform::RunHandler([this] { FormCreate(); }, this);
}

void TfmAbout::FormCreate() {
  setWindowIcon(QApplication::windowIcon());
  imgIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  platform::CentreOnScreen(this);
  setWindowTitle("Coffrane v1.3 - About");
  lblAbout->setText(kCredits);
}

void TfmAbout::lblURLClick() { platform::dialogs().ShellOpen(kMakerSite); }

bool TfmAbout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblURL && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    platform::RunHandler([this] { lblURLClick(); }, this);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
