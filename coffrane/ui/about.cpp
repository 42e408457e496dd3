/*
 * Builds the fixed-size about box in two stages: the constructor places empty labels and wires the
 * link and the keys, then FormCreate fills in the icon, title and credits. A click on the link
 * hands the maker's address to the platform dialogs to open.
 */
#include "coffrane/ui/about.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QUrl>

#include "platform/qt/dialogs.h"
#include "platform/qt/error_report.h"
#include "platform/qt/forms.h"

namespace coffrane {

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

  imgIcon = platform::Place<QLabel>(this, "imgIcon", QString(), 8, 8, 32, 32);

  lblAbout = platform::Place<QLabel>(this, "lblAbout", QString(), 48, 8, 145, 81);
  lblAbout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  // The address without its scheme fits the label; a click opens the whole address.
  lblURL = platform::PlaceLink(this, "lblURL", QUrl(kMakerSite).host(), 48, 96, 145, 13, [this] { lblURLClick(); });

  // Escape closes the box, which takes the keyboard when it shows.
  platform::SetUpDialogKeys(this, nullptr, nullptr);

  // Comes last because FormCreate writes to imgIcon and lblAbout, which must exist by then.
  platform::RunHandler([this] { FormCreate(); }, this);
}

void TfmAbout::FormCreate() {
  setWindowIcon(QApplication::windowIcon());
  // QIcon picks the best match for the 32 by 32 label from the sizes registered at start-up.
  imgIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  platform::CentreOnScreen(this);
  setWindowTitle("Coffrane v1.3 - About");
  lblAbout->setText(kCredits);
}

void TfmAbout::lblURLClick() { platform::dialogs().ShellOpenOrShow(this, kMakerSite); }

}  // namespace coffrane
