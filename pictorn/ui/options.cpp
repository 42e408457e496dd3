/*
 * Builds a small fixed-size dialog in code, fills its controls from a settings record and closes
 * with an accepted or rejected result. The constructor creates the controls, chains the tab order,
 * connects the buttons and runs FormCreate last, because that step sets controls which must
 * already exist. Nothing here writes to the record: the choices stay in the controls for whoever
 * ran the dialog.
 */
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
  setFixedSize(170, 185);
  setFont(platform::DesignFont());

  gbAutoViewType = Place<QGroupBox>(this, "gbAutoViewType", " Auto-View Type ", 8, 8, 154, 73);
  // The three radio buttons share the group box as parent, which makes them exclude one another;
  // their positions count from its corner.
  rbAutoViewTexture = Place<QRadioButton>(gbAutoViewType, "rbAutoViewTexture", "Texture", 8, 16, 137, 17);
  rbAutoViewAlpha = Place<QRadioButton>(gbAutoViewType, "rbAutoViewAlpha", "Alpha", 8, 32, 137, 17);
  rbAutoViewWithAlpha =
      Place<QRadioButton>(gbAutoViewType, "rbAutoViewWithAlpha", "Texture &with alpha", 8, 48, 137, 17);
  gbFileAssociation = Place<QGroupBox>(this, "gbFileAssociation", " File Association ", 8, 88, 154, 57);
  cbFileAssocTXD = Place<QCheckBox>(gbFileAssociation, "cbFileAssocTXD", "Texture Dictionaries", 8, 16, 137, 17);
  cbFileAssocIMG = Place<QCheckBox>(gbFileAssociation, "cbFileAssocIMG", "GTA3 Image Archives", 8, 32, 137, 17);
  bnOk = Place<QPushButton>(this, "bnOk", "Okay", 8, 152, 75, 25);
  bnCancel = Place<QPushButton>(this, "bnCancel", "Cancel", 88, 152, 75, 25);

  // The auto-view group, the association group, Okay, Cancel.
  setTabOrder(rbAutoViewTexture, rbAutoViewAlpha);
  // Each call places its second widget right after its first, so the chain has to be built from
  // front to back.
  setTabOrder(rbAutoViewAlpha, rbAutoViewWithAlpha);
  setTabOrder(rbAutoViewWithAlpha, cbFileAssocTXD);
  setTabOrder(cbFileAssocTXD, cbFileAssocIMG);
  setTabOrder(cbFileAssocIMG, bnOk);
  setTabOrder(bnOk, bnCancel);

  // Return presses Okay (or the focused button), Escape cancels; the focus starts on
  // the first stop of the tab order.
  platform::SetUpDialogKeys(this, bnOk, rbAutoViewTexture);

  connect(bnOk, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { bnOkClick(); }, this); });
  connect(bnCancel, &QPushButton::clicked, this, [this] { platform::RunHandler([this] { bnCancelClick(); }, this); });
  // options is captured by reference, so this handler must run before the constructor returns and
  // must not be queued.
  platform::RunHandler([this, &options] { FormCreate(options); }, this);
}

void TfmOptions::FormCreate(const TOptions& options) {
  setWindowIcon(QApplication::windowIcon());
  platform::CentreOnScreen(this);
  // The buttons in the order of the stored types; an unknown type shows the texture.
  const QRadioButton* checked = options.AutoViewType == 1   ? rbAutoViewAlpha
                                : options.AutoViewType == 2 ? rbAutoViewWithAlpha
                                                            : rbAutoViewTexture;
  // Type 2 checks only the third button; a stored 7 falls through to the first.
  for (QRadioButton* button : {rbAutoViewTexture, rbAutoViewAlpha, rbAutoViewWithAlpha})
    button->setChecked(button == checked);
  cbFileAssocTXD->setChecked(options.AssocTXD);
  cbFileAssocIMG->setChecked(options.AssocIMG);
}

void TfmOptions::bnOkClick() { done(QDialog::Accepted); }

void TfmOptions::bnCancelClick() { done(QDialog::Rejected); }

}  // namespace pictorn
