/*
 * Builds the modeless find box and reports to its owner through signals; it does no searching
 * itself. A press of Find Next emits FindRequested and leaves the box open, so the receiver can
 * read FindText before it calls CloseDialog. The shown_ and closed_ flags limit Shown and Closed
 * to one emission each.
 */
#include "coffrane/ui/find_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace coffrane {

TFindDialog::TFindDialog(QWidget* owner) : QDialog(owner) {
  setObjectName("DlgFind");
  setWindowTitle("Find");
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(QApplication::windowIcon());
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  lblFindWhat = new QLabel("Fi&nd what:", this);
  lblFindWhat->setObjectName("lblFindWhat");
  edFindText = new QLineEdit(this);
  edFindText->setObjectName("edFindText");
  lblFindWhat->setBuddy(edFindText);

  cbWholeWord = new QCheckBox("Match &whole word only", this);
  cbWholeWord->setObjectName("cbWholeWord");
  cbMatchCase = new QCheckBox("Match &case", this);
  cbMatchCase->setObjectName("cbMatchCase");
  gbDirection = new QGroupBox("Direction", this);
  gbDirection->setObjectName("gbDirection");
  rbUp = new QRadioButton("&Up", gbDirection);
  rbUp->setObjectName("rbUp");
  rbDown = new QRadioButton("&Down", gbDirection);
  rbDown->setObjectName("rbDown");
  // Radio buttons under one parent exclude each other, so this also keeps Up unchecked.
  rbDown->setChecked(true);
  auto* directions = new QHBoxLayout(gbDirection);
  directions->addWidget(rbUp);
  directions->addWidget(rbDown);
  for (QWidget* hidden : {static_cast<QWidget*>(cbWholeWord), static_cast<QWidget*>(cbMatchCase),
                          static_cast<QWidget*>(gbDirection)})
    hidden->hide();

  bnFindNext = new QPushButton("&Find Next", this);
  bnFindNext->setObjectName("bnFindNext");
  bnFindNext->setDefault(true);
  bnCancel = new QPushButton("Cancel", this);
  bnCancel->setObjectName("bnCancel");

  auto* grid = new QGridLayout(this);
  grid->addWidget(lblFindWhat, 0, 0);
  grid->addWidget(edFindText, 0, 1);
  grid->addWidget(bnFindNext, 0, 2);
  grid->addWidget(bnCancel, 1, 2);
  grid->setColumnStretch(1, 1);

  // As the system's find box: nothing to find, nothing to press.
  bnFindNext->setEnabled(false);
  // Setting an empty text on the empty field emits no textChanged, which is why the button's first
  // state is set by hand above.
  connect(edFindText, &QLineEdit::textChanged, this,
          [this](const QString& text) { bnFindNext->setEnabled(!text.isEmpty()); });
  connect(bnFindNext, &QPushButton::clicked, this, [this] { emit FindRequested(); });
  connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Measured after the grid is filled, so the height fits its contents; only the width is chosen.
  resize(360, sizeHint().height());
}

QString TFindDialog::FindText() const { return edFindText->text(); }

void TFindDialog::SetFindText(const QString& text) {
  edFindText->setText(text);
  // With the old text selected, the first key typed replaces it.
  edFindText->selectAll();
}

// On a visible dialog close() leads through reject() to done(), so this path emits Closed too.
void TFindDialog::CloseDialog() { close(); }

void TFindDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Show events can come again, for instance after the window was minimised; only the first
  // counts.
  if (!shown_) {
    shown_ = true;
    emit Shown();
  }
}

void TFindDialog::done(int result) {
  // Deletion on close is deferred to the event loop, so the members and the signal below are still
  // usable.
  QDialog::done(result);
  // Shown and Closed come in one pair, so the owner's busy state stays balanced.
  if (shown_ && !closed_) {
    closed_ = true;
    emit Closed();
  }
}

}  // namespace coffrane
