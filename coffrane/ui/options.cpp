/*
 * Builds the small settings dialog from a TOptions record and ends it with an accepted or rejected
 * result. The constructor places the controls and wires the keys and buttons, then FormCreate
 * fills the check boxes. The record is const here, so ticks live only in the check boxes and
 * neither button writes them back.
 */
#include "coffrane/ui/options.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "coffrane/ui/main_window.h"
#include "platform/qt/error_report.h"
#include "platform/qt/forms.h"

namespace coffrane {

using platform::Place;

TfmOptions::TfmOptions(const TOptions& options) : QDialog(nullptr, Qt::Tool) {
  setObjectName("fmOptions");
  setWindowTitle("Options");
  setFixedSize(170, 137);
  setFont(platform::DesignFont());

  gbGeneral = Place<QGroupBox>(this, "gbGeneral", " General ", 8, 8, 154, 41);
  cbShowSplash = Place<QCheckBox>(gbGeneral, "cbShowSplash", "Show Splash Screen", 8, 16, 137, 17);
  gbFileAssociation = Place<QGroupBox>(this, "gbFileAssociation", " File Association ", 8, 56, 154, 41);
  // Positions count from the group box: 8, 16 here is 16, 72 in the dialog.
  cbFileAssocIMG = Place<QCheckBox>(gbFileAssociation, "cbFileAssocIMG", "GTA3 IMG Archives", 8, 16, 137, 17);
  bnOk = Place<QPushButton>(this, "bnOk", "Okay", 8, 104, 75, 25);
  bnCancel = Place<QPushButton>(this, "bnCancel", "Cancel", 88, 104, 75, 25);

  // The association group, Okay, Cancel, the general group.
  setTabOrder(cbFileAssocIMG, bnOk);
  // Each call puts its second widget after its first, so the chain must be built in this order.
  setTabOrder(bnOk, bnCancel);
  setTabOrder(bnCancel, cbShowSplash);

  // Return presses Okay (or the focused button), Escape cancels; the focus starts on
  // the first stop of the tab order.
  platform::SetUpDialogKeys(this, bnOk, cbFileAssocIMG);

  connect(bnOk, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { bnOkClick(); }, this); });
  connect(bnCancel, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { bnCancelClick(); }, this); });
  // Runs last because FormCreate needs the check boxes to exist and the fixed size to be set
  // before centring.
  platform::RunHandler([this, &options] { FormCreate(options); }, this);
}

void TfmOptions::FormCreate(const TOptions& options) {
  setWindowIcon(QApplication::windowIcon());
  platform::CentreOnScreen(this);
  cbShowSplash->setChecked(options.ShowSplash);
  cbFileAssocIMG->setChecked(options.AssocIMG);
}

// Closes with Accepted whether or not a box was changed.
void TfmOptions::bnOkClick() { done(QDialog::Accepted); }

void TfmOptions::bnCancelClick() { done(QDialog::Rejected); }

}  // namespace coffrane
