// fmAbout: Coffrane's about box, with the program's icon, the credits and the maker's
// web address, which a click opens in the desktop's browser.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace coffrane {

// The maker's web site.
inline const QString kMakerSite = QStringLiteral("https://brindlecot.example/");

class TfmAbout : public QDialog {
  Q_OBJECT
 public:
  TfmAbout();

  QLabel* imgIcon;
  QLabel* lblAbout;
  QLabel* lblURL;

  // The credits shown in lblAbout.
  static const QString kCredits;

 private:
  void FormCreate();
  void lblURLClick();
};

}  // namespace coffrane
