/*
 * Turns request structures into modal dialogs and their outcome back into plain values. The
 * functions that ask for files, a folder, text, a choice or a texture build the dialog, run exec()
 * and read the widgets while the dialog still exists; a cancel comes back as nullopt, which is
 * distinct from an empty text. Opening and saving share MakeFileDialog, while the folder, choice
 * and texture dialogs are classes that build their widgets in the constructor. Progress differs:
 * its window is shown without exec() and lives as long as the object handed to the caller.
 */
#include "platform/qt/qt_dialogs.h"

#include "platform/core/process.h"
#include "platform/qt/error_report.h"
#include "platform/qt/forms.h"
#include "platform/qt/local_path.h"
#include "platform/qt/screen_fit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace platform {
namespace {

// The title for a request without a caption. A stop message carries the program's own title, which
// is what tells it from an error, as IconOf gives both the same icon.
QString StandardCaption(MsgType type) {
  switch (type) {
    case MsgType::kWarning: return QStringLiteral("Warning");
    case MsgType::kError: return QStringLiteral("Error");
    case MsgType::kInformation: return QStringLiteral("Information");
    case MsgType::kConfirmation: return QStringLiteral("Confirm");
    case MsgType::kStop: return ApplicationTitle();
  }
  return {};
}

QMessageBox::Icon IconOf(MsgType type) {
  switch (type) {
    case MsgType::kWarning: return QMessageBox::Warning;
    case MsgType::kError:
    case MsgType::kStop: return QMessageBox::Critical;
    case MsgType::kInformation: return QMessageBox::Information;
    case MsgType::kConfirmation: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// With this option the save dialog accepts the name of an existing file without a question, so a
// caller of SaveFile that wants one must ask it itself.
QFileDialog::Options CommonOptions() { return QFileDialog::DontConfirmOverwrite; }

}  // namespace

MsgResult QtDialogs::Message(QWidget* owner, const MessageRequest& r) {
  QMessageBox box(IconOf(r.type), r.caption.isEmpty() ? StandardCaption(r.type) : r.caption, r.text,
                  QMessageBox::NoButton, owner);
  if (r.buttons == MsgButtons::kYesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  int answer = box.exec();
  // Escape and closing the box count as No, so whatever is not a clear Yes is kNo. A box with OK
  // alone gives kOk however it was closed.
  if (r.buttons == MsgButtons::kYesNo) return answer == QMessageBox::Yes ? MsgResult::kYes : MsgResult::kNo;
  return MsgResult::kOk;
}

// Each side is limited on its own to nine tenths of the screen's free area: on 800 x 480 the
// result is 720 x 432, on 1920 x 1040 the full 800 x 500. Without an owner the primary screen
// counts.
QSize FileDialogSize(QWidget* owner) {
  QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  const QSize wanted(800, 500);
  if (!screen) return wanted;
  const QSize area = screen->availableGeometry().size();
  return {std::min(wanted.width(), area.width() * 9 / 10), std::min(wanted.height(), area.height() * 9 / 10)};
}

// Qt's own dialog starts its detail columns narrow whatever its size: the name gets
// room, the size and type what they need, and the date the rest.
void FitDetailColumns(QFileDialog* dialog) {
  auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!details) return;  // the desktop's own dialog
  QHeaderView* header = details->header();
  header->setStretchLastSection(true);
  const int widths[] = {280, 90, 150};
  for (int column = 0; column < 3 && column < header->count(); ++column) header->resizeSection(column, widths[column]);
}

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* owner, const FileDialogRequest& r, bool save) {
  auto dialog = std::make_unique<QFileDialog>(owner, r.title, r.initialDir, QtFilter(r.filter));
  dialog->setOptions(CommonOptions());
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A name to save may be new, so any is taken. For opening, multiSelect is tested first and asks
  // for existing files even when mustExist is false; a single-file request without mustExist also
  // accepts a name that does not exist yet.
  if (save)
    dialog->setFileMode(QFileDialog::AnyFile);
  else
    dialog->setFileMode(r.multiSelect ? QFileDialog::ExistingFiles
                                      : (r.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
  if (!r.defaultExt.isEmpty()) dialog->setDefaultSuffix(r.defaultExt);
  if (!r.fileName.isEmpty()) dialog->selectFile(r.fileName);
  dialog->resize(FileDialogSize(owner));
  FitDetailColumns(dialog.get());
  return dialog;
}

namespace {

// The index of the filter the dialog shows now among the request's filters.
void TellChosenFilter(const QFileDialog& dialog, const FileDialogRequest& r) {
  if (!r.chosenFilter) return;
  // QtFilter joins the filters with ";;", so splitting gives them back in the request's order: the
  // second one chosen gives 1. A filter that is not found gives -1, which becomes 0, the first.
  // Callers run this after an accepted dialog, so a cancel leaves chosenFilter as it was.
  const QStringList filters = QtFilter(r.filter).split(QStringLiteral(";;"));
  *r.chosenFilter = std::max<int>(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
}

// QProgressDialog, shown at once, which lets the window repaint and the Cancel button
// work at each step.
class QtProgress : public Progress {
 public:
  QtProgress(QWidget* owner, const ProgressRequest& r) : dialog_(r.text, QStringLiteral("Cancel"), 0, r.total, owner) {
    dialog_.setWindowTitle(r.caption);
    // Step processes events in the middle of the caller's work. Blocking the owner's input keeps a
    // click there from starting another command before this one ends.
    dialog_.setWindowModality(Qt::WindowModal);
    dialog_.setMinimumDuration(0);
    // Reaching r.total must not close or reset the dialog, as the caller may still have work to
    // finish; it goes away with this object unless the user cancels first.
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    dialog_.show();
    QApplication::processEvents();
  }
  bool Step(int done, const QString& text) override {
    dialog_.setLabelText(text);
    dialog_.setValue(done);
    // Events are handled before the question, so a click on Cancel that was waiting counts in this
    // step. False just reports the cancel; the caller has to stop the work.
    QApplication::processEvents();
    return !dialog_.wasCanceled();
  }

 private:
  QProgressDialog dialog_;
};

}  // namespace

std::unique_ptr<Progress> QtDialogs::ShowProgress(QWidget* owner, const ProgressRequest& r) {
  return std::make_unique<QtProgress>(owner, r);
}

std::optional<QStringList> QtDialogs::OpenFiles(QWidget* owner, const FileDialogRequest& r) {
  const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(owner, r, false);
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  TellChosenFilter(*dialog, r);
  QStringList files;
  for (const QString& file : dialog->selectedFiles()) files << SystemPath(file);
  if (files.isEmpty()) return std::nullopt;
  return files;
}

std::optional<QString> QtDialogs::SaveFile(QWidget* owner, const FileDialogRequest& r) {
  const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(owner, r, true);
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  TellChosenFilter(*dialog, r);
  const QStringList files = dialog->selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return SystemPath(files.front());
}

FolderBrowser::FolderBrowser(QWidget* owner, const FolderRequest& r) : QDialog(owner) {
  setObjectName("folderBrowser");
  setWindowTitle(r.caption.isEmpty() ? r.prompt : r.caption);
  auto* layout = new QVBoxLayout(this);
  prompt = new QLabel(r.prompt, this);
  prompt->setObjectName("prompt");
  prompt->setWordWrap(true);
  prompt->setVisible(!r.prompt.isEmpty());
  // Qt's own browser, inside this window: its "Look in" keeps showing where it is.
  browser = new QFileDialog(this, QString(), r.initialDir);
  browser->setObjectName("browser");
  // A QFileDialog is a window by default, even with a parent; as a plain widget it can sit in the
  // layout. The desktop's own dialog cannot be embedded, hence DontUseNativeDialog below.
  browser->setWindowFlags(Qt::Widget);
  browser->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
  browser->setFileMode(QFileDialog::Directory);
  browser->setSizeGripEnabled(false);  // the window around it has its own frame
  path = new QLabel(this);
  path->setObjectName("path");
  // A folder name may contain characters that look like markup, which a label would otherwise try
  // to interpret.
  path->setTextFormat(Qt::PlainText);
  path->setWordWrap(true);
  path->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(prompt);
  layout->addWidget(browser, 1);
  layout->addWidget(path);
  FitDetailColumns(browser);
  // The window has no buttons of its own: those of the inner browser end it, so exec() returns
  // their result.
  connect(browser, &QFileDialog::accepted, this, &QDialog::accept);
  connect(browser, &QFileDialog::rejected, this, &QDialog::reject);
  // Entering a folder and moving the selection both change what would be returned. The signals'
  // argument is ignored and Folder() asked instead, so the path shown and the result come from the
  // same rule.
  connect(browser, &QFileDialog::directoryEntered, this, [this](const QString&) { ShowPath(Folder()); });
  connect(browser, &QFileDialog::currentChanged, this, [this](const QString&) { ShowPath(Folder()); });
  ShowPath(Folder());
  resize(FileDialogSize(owner));
}

// The first selected folder, or the one being shown when nothing is selected. Cleaning removes
// doubled separators and dot parts: "/data//maps/../tex" becomes "/data/tex".
QString FolderBrowser::Folder() const {
  const QStringList chosen = browser->selectedFiles();
  const QString folder = chosen.isEmpty() ? browser->directory().absolutePath() : chosen.front();
  return QDir::toNativeSeparators(QDir::cleanPath(folder));
}

void FolderBrowser::ShowPath(const QString& folder) { path->setText(QStringLiteral("Folder: ") + folder); }

std::optional<QString> QtDialogs::BrowseForFolder(QWidget* owner, const FolderRequest& r) {
  FolderBrowser dialog(owner, r);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QString folder = dialog.Folder();
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

// The field's width is the larger of two needs. With characters averaging 7 pixels, a caption of
// 400 pixels needs 400 * 5 / 4 + 112 = 612, while one of 100 needs 237 and gets the 280 of forty
// characters.
std::optional<QString> QtDialogs::InputQuery(QWidget* owner, const InputRequest& r) {
  QInputDialog dialog(owner);
  dialog.setObjectName("inputQuery");
  dialog.setWindowTitle(r.caption);
  dialog.setLabelText(r.prompt);
  dialog.setTextValue(r.value);
  // Wide enough that the title bar shows the caption whole beside its buttons, and the
  // value has room to be read.
  const QFontMetrics metrics(dialog.font());
  // (The title bar's font is the desktop's, often bolder: a quarter more, and room for
  // its icon and buttons.)
  const int captionRoom = metrics.horizontalAdvance(r.caption) * 5 / 4 + 16 * metrics.averageCharWidth();
  // The dialog's layout keeps it at its contents' size, so the room goes to the field.
  if (auto* field = dialog.findChild<QLineEdit*>())
    field->setMinimumWidth(std::max(captionRoom, 40 * metrics.averageCharWidth()));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

ChoiceDialog::ChoiceDialog(QWidget* owner, const ChoiceRequest& r) : QDialog(owner) {
  setObjectName("choiceDialog");
  setWindowTitle(r.caption);
  auto* layout = new QVBoxLayout(this);
  prompt = new QLabel(r.prompt, this);
  prompt->setObjectName("prompt");
  prompt->setVisible(!r.prompt.isEmpty());
  layout->addWidget(prompt);
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < r.choices.size(); ++i) {
    auto* choice = new QRadioButton(r.choices.at(i), this);
    choice->setObjectName(QString("choice%1").arg(i));
    choice->setChecked(i == r.initial);
    group->addButton(choice, i);
    layout->addWidget(choice);
    choices << choice;
  }
  // An initial index outside the list checks nothing in the loop, so the first choice is taken;
  // Chosen() then gives -1 only for an empty list, which Choose reports as nullopt.
  if (!choices.isEmpty() && !group->checkedButton()) choices.front()->setChecked(true);
  buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("buttons");
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  SetUpDialogKeys(this, buttons->button(QDialogButtonBox::Ok), choices.isEmpty() ? nullptr : choices.front());
  // The size is fixed last, when every widget is in the layout and counts in the hint.
  setFixedSize(sizeHint());
}

int ChoiceDialog::Chosen() const {
  for (int i = 0; i < choices.size(); ++i)
    if (choices.at(i)->isChecked()) return i;
  return -1;
}

std::optional<int> QtDialogs::Choose(QWidget* owner, const ChoiceRequest& r) {
  ChoiceDialog dialog(owner, r);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const int chosen = dialog.Chosen();
  if (chosen < 0) return std::nullopt;
  return chosen;
}

TextureFormDialog::TextureFormDialog(QWidget* owner, const TextureFormRequest& r)
    : QDialog(owner), check_(r.check), openedMask_(r.mask) {
  setObjectName("textureForm");
  setWindowTitle(r.caption);
  // Inside this class the name layout means the list of layouts, not QWidget's function.
  auto* layoutOfForm = new QVBoxLayout(this);
  auto* fields = new QFormLayout;
  layoutOfForm->addLayout(fields);
  // Each field after its label, the label's mnemonic taking the focus to it; the Tab
  // order is the order of the rows.
  const auto row = [&](const QString& caption, QWidget* field, const char* labelName) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(labelName);
    label->setBuddy(field);
    fields->addRow(label, field);
  };
  name = new QLineEdit(r.name, this);
  name->setObjectName("name");
  row(QStringLiteral("&Name:"), name, "nameLabel");
  if (r.properties) {
    mask = new QLineEdit(r.mask, this);
    mask->setObjectName("mask");
    row(QStringLiteral("M&ask name:"), mask, "maskLabel");
  }
  layout = new QComboBox(this);
  layout->setObjectName("layout");
  layout->addItems(r.layouts);
  // An index out of range goes to the nearest entry: with 5 layouts, 9 becomes 4 and -1 becomes 0.
  // The inner max keeps the upper bound at 0 for an empty list, since std::clamp needs bounds in
  // order.
  layout->setCurrentIndex(std::clamp(r.layout, 0, std::max(0, static_cast<int>(r.layouts.size()) - 1)));
  row(QStringLiteral("&Layout:"), layout, "layoutLabel");
  mipmaps = new QCheckBox(QStringLiteral("&Mipmaps: the full chain of levels down to 1 x 1"), this);
  mipmaps->setObjectName("mipmaps");
  mipmaps->setChecked(r.mipmaps);
  fields->addRow(QString(), mipmaps);
  if (r.properties) {
    size = new QLabel(r.size, this);
    size->setObjectName("size");
    size->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* label = new QLabel(QStringLiteral("Size:"), this);
    label->setObjectName("sizeLabel");
    fields->addRow(label, size);
  }
  buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("buttons");
  layoutOfForm->addWidget(buttons);
  // accept is virtual, so OK runs the override below, with its check.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  name->selectAll();
  SetUpDialogKeys(this, buttons->button(QDialogButtonBox::Ok), name);
  // The list of layouts is as wide as its longest entry where the screen has room, and
  // narrower on a small screen (or at a high scale factor), where the form is kept on it.
  const QSize preferred = sizeHint();
  // The preferred size was measured while the list still asked for its full width. From here it
  // asks for twelve characters, so the form can be made narrower; set earlier, this would lose the
  // width of the longest entry.
  layout->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  layout->setMinimumContentsLength(12);
  resize(preferred.width() + 60, preferred.height());
}

void TextureFormDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The correction waits for the event loop, as the window's frame may not be known during the
  // show event. With this as context, the call is dropped if the dialog is destroyed first.
  QTimer::singleShot(0, this, [this] { KeepOnScreen(this); });
}

TextureFormAnswer TextureFormDialog::Answer() const {
  TextureFormAnswer a;
  a.name = name->text();
  // A form without the mask field leaves the answer's mask at its default.
  if (mask) a.mask = mask->text();
  a.layout = layout->currentIndex();
  a.mipmaps = mipmaps->isChecked();
  return a;
}

// An empty text from the check means the form passes, and without a check it passes at once. On a
// refusal the base accept is not reached, so exec() goes on and the user's entries stay.
void TextureFormDialog::accept() {
  if (check_) {
    const TextureFormAnswer answer = Answer();
    if (const QString refusal = check_(answer); !refusal.isEmpty()) {
      dialogs().Show(this, MsgType::kError, MsgButtons::kOk, refusal);
      // The focus goes to the field refused: the mask when the form passes with the mask
      // it opened with, else the name.
      QLineEdit* refused = name;
      if (mask) {
        TextureFormAnswer withOldMask = answer;
        withOldMask.mask = openedMask_;
        // If "b" was typed over "a" and the form passes with "a", the mask is at fault; if it
        // still fails, the name gets the focus. The check can thus run twice for one OK.
        if (check_(withOldMask).isEmpty()) refused = mask;
      }
      refused->setFocus(Qt::OtherFocusReason);
      refused->selectAll();
      return;
    }
  }
  QDialog::accept();
}

std::optional<TextureFormAnswer> QtDialogs::TextureForm(QWidget* owner, const TextureFormRequest& r) {
  TextureFormDialog dialog(owner, r);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Answer();
}

bool QtDialogs::ShellOpen(const QString& target) {
  QUrl url = QUrl::fromUserInput(target);
  // An existing file wins over the guess above, which could read a relative name such as
  // "notes.txt" as a web host. The path is made absolute because a file URL needs it whole.
  if (QFileInfo::exists(target)) url = QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
  return QDesktopServices::openUrl(url);
}

bool QtDialogs::OpenTextFile(const QString& path) {
#ifdef _WIN32
  // Notepad is tried first, whatever program is set for the file's type; if it does not start, the
  // desktop chooses as on other systems.
  if (StartProgram("notepad.exe", {LocalPath(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))}))
    return true;
#endif
  return ShellOpen(path);
}

}  // namespace platform
