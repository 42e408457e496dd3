// The archive commands of the main window: add, rebuild, extract, replace, delete,
// rename and find. CommandSelect dispatches the first six by menu tag; the two Find
// items come to Find. The file work is done by the archive functions; the window asks,
// shows progress, refreshes the list and reports.
#include <QCoreApplication>
#include <QFileInfo>

#include "coffrane/archive/add.h"
#include "coffrane/archive/delete.h"
#include "coffrane/archive/extract.h"
#include "coffrane/archive/find.h"
#include "coffrane/archive/rebuild.h"
#include "coffrane/archive/rename.h"
#include "coffrane/archive/replace.h"
#include "coffrane/archive/ver2_header.h"
#include "coffrane/archive/write_guard.h"
#include "coffrane/ui/archive_list.h"
#include "coffrane/ui/find_dialog.h"
#include "coffrane/ui/main_window.h"
#include "platform/core/file.h"
#include "platform/qt/ansi_fit.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/error_report.h"

namespace coffrane {

namespace {

#ifdef _WIN32
constexpr const char* kSeparator = "\\";
#else
constexpr const char* kSeparator = "/";
#endif

constexpr const char* kAllFiles = "All Files (*.*)|*.*";

// Lets the window handle what is pending, so that the status text just set repaints.
// The busy state keeps the list and the menus from starting anything meanwhile.
void ProcessPendingMessages() { QCoreApplication::processEvents(); }

QString Counted(const char* what, int done, int total) { return QString("%1 %2/%3").arg(what).arg(done).arg(total); }

QString CountedPercent(const char* what, int done, int total) {
  return QString("%1 %2/%3 (%4%)").arg(what).arg(done).arg(total).arg(coffrane::HalfEvenPercent(done, total));
}

// The status left by a command that a failure or a refusal ended: what it was doing
// and, when known, the file or entry it stopped at.
QString Stopped(const char* what, const QString& at) {
  return at.isEmpty() ? QString("%1 stopped.").arg(what) : QString("%1 stopped at '%2'.").arg(what, at);
}

}  // namespace

void TfmMain::CommandRefused(const platform::Outcome& result, const QString& text) {
  if (!coffrane::ArchiveChanged(result)) {
    ErrorBox(text);
    return;
  }
  // The records the window holds are no longer the archive's: the list shows the
  // archive as it is now before the user is told.
  DoOpenArchive(Archive.IMGFile);
  ErrorBox(QString(kReadAgain));
}

void TfmMain::CommandNotice(const platform::Outcome& result) {
  if (result.notice.empty()) return;
  const bool unreadable = result.notice.find(coffrane::kPast4GiBText) != std::string::npos;
  platform::dialogs().Show(this, unreadable ? platform::MsgType::kWarning : platform::MsgType::kInformation,
                           platform::MsgButtons::kOk, AnsiToQString(result.notice));
}

std::size_t TfmMain::MaxNameLength() const { return coffrane::MaxNameLength(Archive.Kind); }

QString TfmMain::NameTooLongText() const {
  return QString(Archive.Kind == coffrane::TArchiveKind::kSA ? coffrane::kVer2NameTooLong : coffrane::kNameTooLong);
}

QString TfmMain::EntryName(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= Archive.Entries.size()) return {};
  return AnsiToQString(Archive.Entries[static_cast<std::size_t>(index)].Name());
}

// --- add and rebuild -----------------------------------------------------------------

void TfmMain::AddFiles() {
  platform::FileDialogRequest request;
  request.title = "Add Files...";
  request.filter = kAllFiles;
  request.initialDir = FromLocalPath(Options.LastFileDir);
  request.multiSelect = true;
  request.mustExist = true;
  const std::optional<QStringList> chosen = platform::dialogs().OpenFiles(this, request);
  if (!chosen || chosen->isEmpty()) return;
  AddPaths(*chosen);
}

void TfmMain::AddPaths(const QStringList& files) {
  if (files.isEmpty() || !Archive.Loaded) return;
  const QStringList* chosen = &files;
  TWorkingGuard busy(*this);
  std::vector<std::string> paths;
  for (const QString& file : *chosen) paths.push_back(LocalPath(file));
  Options.LastFileDir = platform::ExtractFilePath(paths.front());
  QString current;
  // Names are cut to 24 characters without a word, unless the cut makes two equal.
  QString sameNames;
  // Characters that Windows-1252 lacks become '?': the user is told which names.
  QString replacedNames;
  for (const coffrane::TAddedName& n : coffrane::AddedNames(Archive, paths)) {
    if (n.sameAsAnother)
      sameNames += "\n" + FromLocalPath(coffrane::NameChangeText(n));
    else if (n.replaced)
      replacedNames += "\n" + FromLocalPath(coffrane::NameChangeText(n));
  }
  coffrane::CommandResult result;
  try {
    result = coffrane::AddFiles(Archive, paths, [&](int i, int n) {
      current = chosen->at(i - 1);
      Status(Counted("Adding...", i, n));
      ProcessPendingMessages();
    });
  } catch (...) {
    // The files before the failing one are in the archive, and in Entries.
    UpdateDisplay();
    Status(Stopped("Adding", QFileInfo(current).fileName()));
    platform::RethrowNamed(current);
  }
  if (!result) {
    CommandRefused(result, FromLocalPath(result.refusal));
    Status(Stopped("Adding", QString()));
    return;
  }
  DoOpenArchive(Archive.IMGFile);
  // The last row becomes current and scrolls into view; the selection stays on the
  // first row, where the re-read put it.
  if (RowCount() > 0) {
    const QModelIndex last = lbDisplay->model()->index(RowCount() - 1, 0);
    quietSelection_ = true;
    lbDisplay->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    quietSelection_ = false;
    lbDisplay->scrollTo(last);
  }
  // The result stands in the status bar while the user reads what it tells besides.
  Status("File(s) added.");
  if (!sameNames.isEmpty())
    platform::dialogs().Show(this, platform::MsgType::kWarning, platform::MsgButtons::kOk,
                             NameTooLongText() + ". Cut, these names are the same as another entry's:\n" + sameNames);
  if (!replacedNames.isEmpty())
    platform::dialogs().Show(
        this, platform::MsgType::kWarning, platform::MsgButtons::kOk,
        "Archive names are Windows-1252 text: the characters it lacks became '?'.\n" + replacedNames);
  CommandNotice(result);
}

void TfmMain::DoAddFile(const std::string& path) {
  const coffrane::CommandResult result = coffrane::DoAddFile(Archive, path);
  if (!result)
    CommandRefused(result, FromLocalPath(result.refusal));
  else
    CommandNotice(result);
}

void TfmMain::RebuildArchive() {
  const platform::MsgResult answer =
      platform::dialogs().Show(this, platform::MsgType::kConfirmation, platform::MsgButtons::kYesNo,
                               "Rebuilding the archive will take a few minutes.\n\nDo you wish to continue?");
  if (answer != platform::MsgResult::kYes) return;
  DoRebuildArchive();
}

void TfmMain::DoRebuildArchive() {
  TWorkingGuard busy(*this);
  Status("Rebuilding...");
  // A failure puts the old IMG back and leaves the DIR and Entries as they were.
  QString current;
  coffrane::CommandResult result;
  try {
    result = coffrane::DoRebuildArchive(Archive, coffrane::RandomTempNumber(), [&](int i, int n) {
      current = EntryName(i - 1);
      Status(CountedPercent("Rebuilding...", i, n));
      ProcessPendingMessages();
    });
  } catch (...) {
    Status(Stopped("Rebuilding", current));
    platform::RethrowNamed(current.isEmpty() ? QString() : platform::EntrySubject(current));
  }
  if (!result) {
    CommandRefused(result, QString::fromStdString(result.refusal));
    Status(Stopped("Rebuilding", QString()));
    return;
  }
  DoOpenArchive(Archive.IMGFile);
  Status("Archive rebuilt.");
  CommandNotice(result);
}

// --- extract and replace -------------------------------------------------------------

bool TfmMain::BrowseForFolder(std::string& folder, const std::string& initialFolder, const std::string& prompt) {
  platform::FolderRequest request;
  request.caption = "Extract Files...";
  request.prompt = QString::fromStdString(prompt);
  request.initialDir = FromLocalPath(initialFolder);
  const std::optional<QString> chosen = platform::dialogs().BrowseForFolder(this, request);
  if (!chosen || chosen->isEmpty()) return false;
  std::string path = LocalPath(*chosen);
  // No trailing separator, except for the root.
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  folder = path;
  return true;
}

void TfmMain::ExtractFiles() {
  if (SelectedCount() == 0) return;
  std::string chosen;
  if (!BrowseForFolder(chosen, Options.LastFileDir, "Choose the directory you want to extract to...")) return;
  TWorkingGuard busy(*this);
  const std::string folder = chosen + kSeparator;
  Options.LastFileDir = folder;
  std::vector<int> indexes;
  for (int row : SelectedRows()) indexes.push_back(GetFileIndex(row));
  QString current;
  coffrane::CommandResult result;
  try {
    result = coffrane::ExtractEntries(Archive, indexes, folder, [&](int n, int m) {
      current = EntryName(indexes[static_cast<std::size_t>(n - 1)]);
      Status(CountedPercent("Extracting...", n, m));
      ProcessPendingMessages();
    });
  } catch (...) {
    Status(Stopped("Extracting", current));
    platform::RethrowNamed(current.isEmpty() ? QString() : platform::EntrySubject(current));
  }
  if (!result) {
    CommandRefused(result, FromLocalPath(result.refusal));
    Status(Stopped("Extracting", QString()));
    return;
  }
  Status("File(s) extracted.");
  CommandNotice(result);
}

void TfmMain::DoExtractFile(std::int32_t index, const std::string& folder) {
  if (const coffrane::CommandResult result = coffrane::ExtractEntries(Archive, {index}, folder); !result) {
    CommandRefused(result, FromLocalPath(result.refusal));
    return;
  }
  Status("File(s) extracted.");
}

void TfmMain::ReplaceFile() {
  if (SelectedCount() != 1) return;
  const int row = TheSelectedRow();
  if (row < 0) return;
  const std::int32_t index = GetFileIndex(row);
  const std::string name = Archive.Entries.at(static_cast<std::size_t>(index)).Name();

  platform::FileDialogRequest request;
  request.title = "Replace...";
  request.fileName = AnsiToQString(name);
  request.filter = kAllFiles;
  request.initialDir = FromLocalPath(Options.LastFileDir);
  request.mustExist = true;
  const std::optional<QString> chosen = platform::dialogs().OpenFile(this, request);
  if (!chosen || chosen->isEmpty()) return;
  const std::string path = LocalPath(*chosen);
  Options.LastFileDir = platform::ExtractFilePath(path);
  if (const coffrane::CommandResult fits = coffrane::CheckReplaceFits(Archive, index, path); !fits) {
    ErrorBox(AnsiToQString(fits.refusal));
    return;
  }
  DoReplaceFile(index, path);
}

void TfmMain::DoReplaceFile(std::int32_t index, const std::string& path) {
  TWorkingGuard busy(*this);
  // The entry's old bytes come back when anything fails.
  coffrane::CommandResult result;
  platform::NameFailures(platform::EntrySubject(EntryName(index)),
                         [&] { result = coffrane::DoReplaceFile(Archive, index, path); });
  if (!result) {
    CommandRefused(result, AnsiToQString(result.refusal));
    return;
  }
  Status("File replaced.");
  CommandNotice(result);
}

// --- delete and rename ---------------------------------------------------------------

void TfmMain::DeleteFiles() {
  if (SelectedCount() == 0) return;
  const platform::MsgResult answer =
      platform::dialogs().Show(this, platform::MsgType::kConfirmation, platform::MsgButtons::kYesNo,
                               "Are you sure you want to delete the selected files?");
  if (answer != platform::MsgResult::kYes) return;
  TWorkingGuard busy(*this);
  std::vector<int> indexes;
  for (int row : SelectedRows()) indexes.push_back(GetFileIndex(row));
  // Highest index first; the DIR is replaced once with the result of every deletion,
  // so a failure leaves the DIR and Entries as they were.
  coffrane::CommandResult result;
  const QString dirFile = FromLocalPath(DirectoryFile());
  try {
    result = coffrane::DeleteEntries(Archive, indexes, [this](int n, int m) {
      Status(Counted("Deleting...", n, m));
      ProcessPendingMessages();
    });
  } catch (...) {
    UpdateDisplay();
    Status(Stopped("Deleting", QString()));
    platform::RethrowNamed(dirFile);
  }
  if (!result) {
    CommandRefused(result, QString::fromStdString(result.refusal));
    UpdateDisplay();
    Status(Stopped("Deleting", QString()));
    return;
  }
  UpdateDisplay();
  Status("File(s) deleted.");
  CommandNotice(result);
}

bool TfmMain::DoDeleteFile(std::int32_t index) { return coffrane::DoDeleteFile(Archive, index); }

void TfmMain::RenameFile() {
  if (SelectedCount() != 1) return;
  const int row = TheSelectedRow();
  if (row < 0) return;
  const std::int32_t index = GetFileIndex(row);
  const QString name = AnsiToQString(Archive.Entries.at(static_cast<std::size_t>(index)).Name());
  platform::InputRequest request;
  request.caption = "Rename...";
  request.prompt = "Enter new name for '" + name + "'...";
  request.value = name;
  const std::optional<QString> text = platform::dialogs().InputQuery(this, request);
  if (!text) return;
  if (text->size() > static_cast<qsizetype>(MaxNameLength())) {
    ErrorBox(NameTooLongText());
    return;
  }
  // A name is stored as Windows-1252 text: a character it lacks is refused, not stored
  // as '?'.
  if (const QString lacking = platform::CharsWithoutAnsi(*text); !lacking.isEmpty()) {
    ErrorBox(QString("An archive name cannot hold these characters: %1\n\nArchive names are Windows-1252 text. The "
                     "entry was not renamed.")
                 .arg(lacking));
    return;
  }
  DoRenameFile(index, QStringToAnsi(*text));
}

void TfmMain::DoRenameFile(std::int32_t index, const std::string& name) {
  TWorkingGuard busy(*this);
  const coffrane::CommandResult result = coffrane::DoRenameFile(Archive, index, name);
  if (!result) {
    CommandRefused(result, AnsiToQString(result.refusal));
    return;
  }
  UpdateDisplay();
  Status("File renamed.");
  CommandNotice(result);
}

// --- find ------------------------------------------------------------------------------

void TfmMain::Find(QObject* sender) {
  switch (TagOf(sender)) {
    case 1: {
      auto* dialog = new TFindDialog(this);
      dialog->SetFindText(AnsiToQString(Options.LastFindStr));
      connect(dialog, &TFindDialog::FindRequested, this,
              [this, dialog] { platform::RunHandler([&] { DlgFind(dialog); }, this); });
      connect(dialog, &TFindDialog::Shown, this, [this] { DlgFindShow(); });
      connect(dialog, &TFindDialog::Closed, this, [this] { DlgFindClose(); });
      dialog->show();
      break;
    }
    case 2: DoFind(true, Options.LastFindStr); break;
    default: break;
  }
}

void TfmMain::DlgFind(QObject* sender) {
  auto* dialog = qobject_cast<TFindDialog*>(sender);
  if (!dialog) return;
  const std::string text = QStringToAnsi(dialog->FindText());
  dialog->CloseDialog();
  Options.LastFindStr = text;
  DoFind(false, text);
}

void TfmMain::DlgFindShow() {
  ++findDialogs_;
  Working(true);
}

void TfmMain::DlgFindClose() {
  if (findDialogs_ > 0) --findDialogs_;
  Working(false);
}

void TfmMain::DoFind(bool continueSearch, const std::string& text) {
  TWorkingGuard busy(*this);
  Status("Searching...");
  const int rows = RowCount();
  const int start = coffrane::FindStartRow(continueSearch, CurrentRow(), rows);
  quietSelection_ = true;
  lbDisplay->clearSelection();
  quietSelection_ = false;
  const int hit = coffrane::FindRow(
      start, rows, [this](int row) { return Archive.Entries[static_cast<std::size_t>(GetFileIndex(row))].NameView(); },
      text);
  if (hit < 0) {
    Status("No matches found.");
    return;
  }
  quietSelection_ = true;
  SelectOnly(hit);
  quietSelection_ = false;
  Status("Match found.");
}

}  // namespace coffrane
