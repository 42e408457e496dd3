#include "pictorn/ui/options.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "pictorn/ui/main_window.h"
#include "platform/qt/error_report.h"
#include "platform/qt/forms.h"

namespace pictorn {

using platform::Place;

TfmOptions::TfmOptions(const TOptions& options) : QDialog(nullptr, Qt::Tool) {
  setObjectName("fmOptions");
  setWindowTitle("Options");
  setFixedSize(170, 169);
  setFont(platform::DesignFont());

  gbAutoViewType = Place<QGroupBox>(this, "gbAutoViewType", " Auto-View Type ", 8, 8, 154, 57);
  rbAutoViewTexture = Place<QRadioButton>(gbAutoViewType, "rbAutoViewTexture", "Texture", 8, 16, 137, 17);
  rbAutoViewAlpha = Place<QRadioButton>(gbAutoViewType, "rbAutoViewAlpha", "Alpha", 8, 32, 137, 17);
  gbFileAssociation = Place<QGroupBox>(this, "gbFileAssociation", " File Association ", 8, 72, 154, 57);
  cbFileAssocTXD = Place<QCheckBox>(gbFileAssociation, "cbFileAssocTXD", "Texture Dictionaries", 8, 16, 137, 17);
  cbFileAssocIMG = Place<QCheckBox>(gbFileAssociation, "cbFileAssocIMG", "GTA3 Image Archives", 8, 32, 137, 17);
  bnOk = Place<QPushButton>(this, "bnOk", "Okay", 8, 136, 75, 25);
  bnCancel = Place<QPushButton>(this, "bnCancel", "Cancel", 88, 136, 75, 25);

  // The auto-view group, the association group, Okay, Cancel.
  setTabOrder(rbAutoViewTexture, rbAutoViewAlpha);
  setTabOrder(rbAutoViewAlpha, cbFileAssocTXD);
  setTabOrder(cbFileAssocTXD, cbFileAssocIMG);
  setTabOrder(cbFileAssocIMG, bnOk);
  setTabOrder(bnOk, bnCancel);

  // Return presses Okay (or the focused button), Escape cancels; the focus starts on
  // the first stop of the tab order.
  platform::SetUpDialogKeys(this, bnOk, rbAutoViewTexture);

  connect(bnOk, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { bnOkClick(); }, this); });
  connect(bnCancel, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { bnCancelClick(); }, this); });
  platform::RunHandler([this, &options] { FormCreate(options); }, this);
}

void TfmOptions::FormCreate(const TOptions& options) {
  setWindowIcon(QApplication::windowIcon());
  platform::CentreOnScreen(this);
  if (options.AutoViewType == 1) {
    rbAutoViewAlpha->setChecked(true);
    rbAutoViewTexture->setChecked(false);
  } else {
    rbAutoViewTexture->setChecked(true);
    rbAutoViewAlpha->setChecked(false);
  }
  cbFileAssocTXD->setChecked(options.AssocTXD);
  cbFileAssocIMG->setChecked(options.AssocIMG);
}

void TfmOptions::bnOkClick() { done(QDialog::Accepted); }

void TfmOptions::bnCancelClick() { done(QDialog::Rejected); }

}  // namespace pictorn
