// fmAbout: Pictorn's about box, with the program's icon, the credits and the maker's web
// address, which opens the web site the way the main window's menu entry does.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;

namespace pictorn {

class TfmAbout : public QDialog {
  Q_OBJECT
 public:
  // openSite runs when the web address is clicked (the main window's miBrindlecotClick).
  explicit TfmAbout(std::function<void()> openSite);

  QLabel* imgIcon;
  QLabel* lblAbout;
  QLabel* lblURL;

  // The credits shown in lblAbout.
  static const QString kCredits;

 private:
  void FormCreate();
  void lblURLClick();

  std::function<void()> openSite_;
};

}  // namespace pictorn
