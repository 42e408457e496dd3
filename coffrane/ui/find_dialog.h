// The find dialog of the main window: a search text and a Find Next button. It is
// modeless; the main window creates one for every Find command and it deletes itself
// when it closes. The match-case and whole-word boxes and the direction group exist
// but stay hidden: a search always compares the letters a to z without case and runs
// down the list.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace coffrane {

class TFindDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TFindDialog(QWidget* owner);

  QString FindText() const;
  void SetFindText(const QString& text);
  // The request to close, as the find event makes it.
  void CloseDialog();

  QLabel* lblFindWhat = nullptr;
  QLineEdit* edFindText = nullptr;
  QCheckBox* cbWholeWord = nullptr;
  QCheckBox* cbMatchCase = nullptr;
  QGroupBox* gbDirection = nullptr;
  QRadioButton *rbUp = nullptr, *rbDown = nullptr;
  QPushButton* bnFindNext = nullptr;
  QPushButton* bnCancel = nullptr;

 signals:
  // The find button was pressed.
  void FindRequested();
  // The dialog was shown for the first time; it closed (once, however it was closed,
  // and only after Shown).
  void Shown();
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  bool shown_ = false;
  bool closed_ = false;
};

}  // namespace coffrane
