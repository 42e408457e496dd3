// fmOptions: Coffrane's options dialog, with the splash setting and the .img
// association; miOptionsClick of the main window runs it and applies its result.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
namespace coffrane {

struct TOptions;

class TfmOptions : public QDialog {
  Q_OBJECT
 public:
  // Created owned by the application (no parent); FormCreate ticks the boxes from the
  // settings.
  explicit TfmOptions(const TOptions& options);

  QGroupBox* gbGeneral;
  QCheckBox* cbShowSplash;
  QGroupBox* gbFileAssociation;
  QCheckBox* cbFileAssocIMG;
  QPushButton* bnOk;
  QPushButton* bnCancel;

 private:
  void FormCreate(const TOptions& options);
  void bnOkClick();
  void bnCancelClick();
};

}  // namespace coffrane
