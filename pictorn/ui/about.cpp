/*
 * Builds a fixed-size tool dialog: the constructor creates the child labels, then runs FormCreate
 * to fill them in, and a click on the address goes through lblURLClick to the callback given at
 * construction.
 */
#include "pictorn/ui/about.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QUrl>

#include "pictorn/ui/main_window.h"
#include "platform/qt/error_report.h"
#include "platform/qt/forms.h"

namespace pictorn {

const QString TfmAbout::kCredits = QStringLiteral(
    "Code: Tamsin Holloway\n"
    "\u00A9 2002 Brindlecot\n"
    "\n"
    "Thanks to Oskar and Priya\n"
    "for TXD format help");

TfmAbout::TfmAbout(std::function<void()> openSite) : QDialog(nullptr, Qt::Tool), openSite_(std::move(openSite)) {
  setObjectName("fmAbout");
  setWindowTitle("Pictorn - About");
  setFixedSize(208, 101);
  setFont(platform::DesignFont());

  imgIcon = platform::Place<QLabel>(this, "imgIcon", QString(), 8, 8, 32, 32);

  lblAbout = platform::Place<QLabel>(this, "lblAbout", QString(), 48, 8, 145, 65);
  lblAbout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  // The address without its scheme fits the label; a click opens the whole address.
  lblURL = platform::PlaceLink(this, "lblURL", QUrl(kMakerSite).host(), 48, 80, 145, 13, [this] { lblURLClick(); });

  // Escape closes the box, which takes the keyboard when it shows.
  platform::SetUpDialogKeys(this, nullptr, nullptr);

  // Comes last because FormCreate writes to imgIcon and lblAbout, which must exist by then.
  platform::RunHandler([this] { FormCreate(); }, this);
}

void TfmAbout::FormCreate() {
  // Both icons come from the application, so its icon must be set before this box is built.
  setWindowIcon(QApplication::windowIcon());
  imgIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  platform::CentreOnScreen(this);
  lblAbout->setText(kCredits);
}

void TfmAbout::lblURLClick() {
  // Calling an empty std::function throws, so a box built without a callback ignores the click.
  if (openSite_) openSite_();
}

}  // namespace pictorn
