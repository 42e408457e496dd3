// fmOptions: Pictorn's options dialog. It shows the auto-view type (the texture, its
// alpha channel, or the texture with alpha over a checkerboard) and the two file
// associations; miOptionsClick of the main window runs it and applies its result.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace pictorn {

struct TOptions;

class TfmOptions : public QDialog {
  Q_OBJECT
 public:
  // Created owned by the application (no parent); FormCreate fills it from the settings.
  explicit TfmOptions(const TOptions& options);

  QGroupBox* gbAutoViewType;
  QRadioButton* rbAutoViewTexture;
  QRadioButton* rbAutoViewAlpha;
  QRadioButton* rbAutoViewWithAlpha;
  QGroupBox* gbFileAssociation;
  QCheckBox* cbFileAssocTXD;
  QCheckBox* cbFileAssocIMG;
  QPushButton* bnOk;
  QPushButton* bnCancel;

 private:
  void FormCreate(const TOptions& options);
  void bnOkClick();
  void bnCancelClick();
};

}  // namespace pictorn
