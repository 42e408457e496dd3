// Coffrane's main window: the archive list with its column headings, the status bar,
// the main and pop-up menus with their enabling rules, the busy state and the dispatch
// of the archive commands by menu tag.
//
// Command code reaches the open archive (Archive), the settings (Options), the list
// (RowCount, SelectedRows, GetFileIndex...), Status and Working (or TWorkingGuard).
#pragma once

#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QStringList>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "coffrane/archive/img_format.h"
#include "coffrane/archive/row_text.h"
#include "platform/core/outcome.h"
#include "platform/qt/local_path.h"

class QAction;
class QLineEdit;
class QPainter;
namespace coffrane {

class TArchiveListModel;
class TfmMain;

// File paths between the dialogs' QString and the 8-bit form the file functions take.
using platform::FromLocalPath;
using platform::LocalPath;

// The settings record, one for the whole run.
struct TOptions {
  bool AssocIMG = false;
  bool ShowSplash = false;
  int SortMode = 0;  // 0 directory order, 1 by name, 2 by size; never stored
  std::string LastFileDir;
  std::string LastOpenDir;
  std::string LastFindStr;
  // The archives opened last, the newest first (stored as Recent1...).
  std::vector<std::string> RecentFiles;
};

// The status bar with its two panels: panel 0 the status text, panel 1 the counts.
class TStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  explicit TStatusBar(QWidget* parent);
  QString PanelText(int panel) const;
  void SetPanelText(int panel, const QString& text);
  int PanelWidth(int panel) const;
  void SetPanel0Width(int width);

 private:
  QLabel* panels_[2];
};

// The client area under the menu bar; its paint draws the column headings, and a click
// on a heading sorts the list by that column.
class TClientArea : public QWidget {
  Q_OBJECT
 public:
  TClientArea(TfmMain* owner, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  TfmMain* owner_;
};

class TfmMain : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "Coffrane - Brindlecot";
  static constexpr const char* kReady = "Coffrane 1.3 ready.";
  // Shown when a command found the archive changed on disk by another program since the
  // window read it: the window reads it again first.
  static constexpr const char* kReadAgain =
      "The archive has changed on disk since it was opened.\n\nIt has been read again as it is now and nothing was "
      "changed: check the list and try again.";
  // Designed sizes: the outer window is 350 x 254 with a client area of 342 x 208 below
  // the menu; the outer frame adds 8 to the width and 46 to the height.
  static constexpr int kClientWidth = 342;
  static constexpr int kClientHeight = 208;
  static constexpr int kFrameWidth = 8;
  static constexpr int kFrameHeight = 46;
  static constexpr int kMinOuterHeight = 225;
  // The filter box above the headings, and the list below them; the default height of
  // the window grows by what the filter box takes, so that the list keeps its rows.
  static constexpr int kFilterTop = 2;
  static constexpr int kFilterHeight = 20;
  static constexpr int kListTop = 41;
  static constexpr int kHeadingTop = kListTop - 16;
  static constexpr int kFilterSpace = kListTop - 19;
  // Where a row's fields start, from the row's left edge, and the space kept blank
  // before the next column.
  static constexpr int kNameColumn = 1;
  static constexpr int kOffsetColumn = 175;
  static constexpr int kSizeColumn = 250;
  static constexpr int kColumnGap = 4;
  // The sort modes the headings and the Sort menu choose.
  static constexpr int kSortByOffset = 0;
  static constexpr int kSortByName = 1;
  static constexpr int kSortBySize = 2;

  // arguments: the program's command line; arguments[1], when it names an existing
  // file, is opened as an archive at start-up.
  explicit TfmMain(const QStringList& arguments, QWidget* parent = nullptr);
  ~TfmMain() override;

  // --- the open archive and the settings -------------------------------------------
  TGTA3Archive Archive;
  TOptions Options;

  // --- controls (object names as below) ------------------------------------------------
  QMenuBar* mmMenu = nullptr;
  QMenu *miFile = nullptr, *miEdit = nullptr, *miCommands = nullptr, *miTools = nullptr, *miHelp = nullptr;
  QAction *miNew = nullptr, *miOpen = nullptr, *miClose = nullptr, *miN1 = nullptr, *miExit = nullptr;
  QAction *miSelectAll = nullptr, *miFind = nullptr, *miFindNext = nullptr;
  QAction *miAdd = nullptr, *miRebuild = nullptr, *miN2 = nullptr, *miExtract = nullptr, *miReplace = nullptr,
          *miDelete = nullptr, *miRename = nullptr;
  QMenu* miSort = nullptr;
  QAction *miSortOffset = nullptr, *miSortName = nullptr, *miSortSize = nullptr, *miOptions = nullptr;
  // The separator before the recent files, and their items (miRecent1...).
  QAction* miN4 = nullptr;
  std::vector<QAction*> miRecent;
  QAction *miDoHelp = nullptr, *miN3 = nullptr, *miAbout = nullptr;
  QMenu* pmMenu = nullptr;
  QAction *miPMExtract = nullptr, *miPMReplace = nullptr, *miPMDelete = nullptr, *miPMRename = nullptr;
  TClientArea* client = nullptr;
  QLineEdit* edFilter = nullptr;
  QListView* lbDisplay = nullptr;
  TStatusBar* sbStatusBar = nullptr;

  // The integer tag of a menu item (property "Tag"); 0 when it has none.
  static int TagOf(const QObject* item);

  // --- services for the commands ---------------------------------------------------------
  // Sets the text of status panel 0.
  void Status(const QString& message);
  void Status(const std::string& message) { Status(QString::fromStdString(message)); }
  void Status(const char* message) { Status(QString::fromUtf8(message)); }
  // Enters (true) or leaves (false) the busy state: the list and the five top menus
  // disabled, the hourglass cursor. Calls nest: the state is left by the last false.
  void Working(bool busy);
  bool IsBusy() const { return busyDepth_ > 0; }
  // The error box: an error message with one OK button.
  void ErrorBox(const QString& message);
  void ErrorBox(const std::string& message) { ErrorBox(QString::fromStdString(message)); }

  // The list rows.
  int RowCount() const;
  std::string RowText(int row) const;
  // The entry index of a row, read back out of its text.
  std::int32_t GetFileIndex(int row) const;
  // The selected rows in ascending order, and their number, from the selection ranges.
  std::vector<int> SelectedRows() const;
  int SelectedCount() const;
  bool RowSelected(int row) const;
  // The current row (the one with the focus), -1 when there is none.
  int CurrentRow() const;
  // The row that Replace and Rename act on when exactly one row is selected: that row,
  // also when the current row was moved off it (a Ctrl+click or Ctrl+right-click on
  // another row moves the focus without selecting). -1 when no row is selected.
  int TheSelectedRow() const;
  // Makes row the only selected row and the current one, and scrolls it into view.
  void SelectOnly(int row);
  // The name of entry index, empty for an index outside the archive.
  QString EntryName(std::int32_t index) const;
  // Panel 1's count of entries: "120 files", or "14/120 files" while the filter hides
  // some; and its selection text, the count and "(3)".
  QString FilesText() const;
  QString SelectionText() const;
  // The name of a row in full when the list cuts it with an ellipsis (its tool tip),
  // empty when the row shows it whole.
  QString RowToolTip(int row) const;
  // How much wider than designed the list is: the Name column takes all of it.
  int ExtraWidth() const;
  // Where the offset and size columns start, from a row's left edge.
  int OffsetColumn() const { return kOffsetColumn + ExtraWidth(); }
  int SizeColumn() const { return kSizeColumn + ExtraWidth(); }

  // --- the filter ------------------------------------------------------------------
  // The list shows only the entries whose name holds the filter's text (any case); the
  // selection, Select All and every command work on the rows shown.
  void SetFilter(const QString& text);
  QString FilterText() const;
  // Shows the rows that pass the filter, keeping selected the selected entries that do.
  void ApplyFilter();
  // The sort mode of the heading at pos (in the client area), -1 outside the headings.
  int HeadingAt(const QPoint& pos) const;
  // Sorts the list by mode (kSortByOffset...).
  void SortBy(int mode);

  // --- recent files and drops ------------------------------------------------------
  // Puts path first in the recent files, stores them and rebuilds their menu items.
  void RememberRecent(const std::string& path);
  void UpdateRecentMenu();
  // Stores Options.RecentFiles at once (main_settings.cpp), so that a crash loses none.
  void SaveRecentSettings();
  void miRecentClick(QObject* sender);
  // Whether files dropped on the list (onList) or elsewhere on the window would be
  // taken: onto the list of an open archive they are added, elsewhere (or without an
  // archive) one .img file is opened.
  bool AcceptsDrop(const QStringList& files, bool onList) const;
  void DropFiles(const QStringList& files, bool onList);

  // --- the open archive ---------------------------------------------------------------
  // The caption while an archive is open: its file name and its kind, "Coffrane -
  // gta3.img (San Andreas) - Brindlecot".
  QString OpenCaption() const;
  // The file that holds the open archive's directory: the DIR beside a GTA3/VC IMG, the
  // IMG itself for San Andreas. Failures of reading or writing the directory name it.
  std::string DirectoryFile() const;
  // path is taken by value: it may be Archive.IMGFile itself, which the open empties
  // before it reads (the re-read after a command).
  void DoOpenArchive(std::string path);
  void OpenArchive();
  // The New command: asks for the kind and the file name, creates the empty archive
  // (never over an existing file) and opens it.
  void NewArchive();
  void CloseArchive();
  void UpdateDisplay();

  // --- handlers --------------------------------------------------------------------
  void FormCreate(QObject* sender);
  void FormDestroy(QObject* sender);  // main_settings.cpp
  void FormPaint(QPainter& canvas);
  void FormResize(QObject* sender);
  void miFileClick(QObject* sender);
  void miEditClick(QObject* sender);
  void miCommandsClick(QObject* sender);
  void miToolsClick(QObject* sender);
  void miSelectAllClick(QObject* sender);
  void lbDisplayClick(QObject* sender);
  void lbDisplayDrawItem(QPainter& canvas, int index, const QRect& rect, bool selected);
  void miNewClick(QObject* sender);
  void miOpenClick(QObject* sender);
  void miCloseClick(QObject* sender);
  void miExitClick(QObject* sender);
  void SortClick(QObject* sender);
  void CommandSelect(QObject* sender);

  // --- archive commands (main_commands.cpp) ------------------------------------------
  void AddFiles();
  // The Add command on files already chosen (from the dialog or dropped on the list).
  void AddPaths(const QStringList& files);
  void DoAddFile(const std::string& path);
  void RebuildArchive();
  void DoRebuildArchive();
  void ExtractFiles();
  void DoExtractFile(std::int32_t index, const std::string& folder);
  void ReplaceFile();
  void DoReplaceFile(std::int32_t index, const std::string& path);
  bool BrowseForFolder(std::string& folder, const std::string& initialFolder, const std::string& prompt);
  void DeleteFiles();
  bool DoDeleteFile(std::int32_t index);
  void RenameFile();
  void DoRenameFile(std::int32_t index, const std::string& name);
  // Shows a command's refusal (text, the refusal as the window words it); when the
  // refusal is that the archive changed on disk, the archive is read again first and
  // kReadAgain is shown instead.
  void CommandRefused(const platform::Outcome& result, const QString& text);
  // Shows what a command that was done tells besides (data it moved to make room for the
  // directory, data past the 4 GiB the game reads), once for the whole command: a warning
  // when the game cannot read all of the archive, else an information box.
  void CommandNotice(const platform::Outcome& result);
  // The longest entry name of the open archive's kind, and its refusal.
  std::size_t MaxNameLength() const;
  QString NameTooLongText() const;
  void Find(QObject* sender);
  void DoFind(bool continueSearch, const std::string& text);
  void DlgFind(QObject* sender);
  void DlgFindShow();
  void DlgFindClose();

  // --- settings, splash, about, help (main_settings.cpp) ------------------------------
  // The settings step of start-up: registry, first-run warning, association.
  void LoadSettings();
  void MakeAssoc();
  void miOptionsClick(QObject* sender);
  void miDoHelpClick(QObject* sender);
  void miAboutClick(QObject* sender);
  // The end of start-up: the splash when ShowSplash is on, which shows this window
  // after it; else this window at once.
  void StartShowing();

  // Client area below the menu bar, as the layout rule sees it.
  int ClientWidth() const;
  int ClientHeight() const;
  int MenuHeight() const;

 signals:
  // A menu item or its shortcut passed its enabling rule and its handler starts.
  void ItemRun(QObject* item);
  // Status wrote a message into panel 0.
  void StatusShown(const QString& message);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  using Handler = void (TfmMain::*)(QObject*);
  QAction* AddItem(QMenu* menu, const char* name, const char* caption, int tag, const QKeySequence& key,
                   Handler handler);
  void Connect(QAction* item, Handler handler);
  // Runs the enabling rule that governs item, then tells whether the item may run
  // now; a shortcut or a stale menu entry runs nothing when it may not.
  bool Allowed(QAction* item);
  void EnableAll(QMenu* menu);
  // Enables every entry of the ruled menus that are not open, and of closing.
  void ReleaseClosedMenus(QMenu* closing);
  void CreateMenus();
  void CreateControls();
  void SetSelectionText();
  // The rows of the archive in the sort order, less those the filter hides.
  TRowTexts VisibleRows() const;
  // Handles a drag or drop event on the list (onList) or the window; true when taken.
  bool HandleDrag(QEvent* event, bool onList);
  // The selected rows as sorted, disjoint [first, last] spans.
  std::vector<std::pair<int, int>> SelectedSpans() const;

  QStringList arguments_;
  TArchiveListModel* model_ = nullptr;
  TNameCollator collator_;
  int busyDepth_ = 0;
  // Find dialogs shown and not yet closed; each holds one level of the busy state.
  int findDialogs_ = 0;
  bool quietSelection_ = false;
  bool placed_ = false;          // kept on the screen once after the first show
  bool filterHadFocus_ = false;  // the filter box had the focus when the busy state began
};

// Holds the busy state for a scope, and leaves it on every way out.
class TWorkingGuard {
 public:
  explicit TWorkingGuard(TfmMain& window) : window_(window) { window_.Working(true); }
  ~TWorkingGuard() { window_.Working(false); }
  TWorkingGuard(const TWorkingGuard&) = delete;
  TWorkingGuard& operator=(const TWorkingGuard&) = delete;

 private:
  TfmMain& window_;
};

}  // namespace coffrane
