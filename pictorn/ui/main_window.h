// fmMain: Pictorn's one main window. It holds the dictionaries list, the textures list of
// the open dictionary and the auto-view panel; its main menu and the textures list's
// pop-up menu carry every command. The window's methods are the program's operations:
// they call the Qt-free dictionary code and then update the lists, caption and panel.
//
// The handlers are spread over several files by the feature they serve:
//   main_window.cpp         design, start-up, resize, menus and their rules, open and
//                           close, the reader's window steps, drawing and the viewers
//   main_archive.cpp        dictionaries inside .img archives
//   main_export_import.cpp  export to BMP, PNG or DDS and import from them
//   main_batch.cpp          export and import of every texture at once
//   main_settings.cpp       the settings step, options, help and about
#pragma once

#include <functional>
#include <optional>

#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QStringList>
#include <QStyle>

#include "pictorn/dictionary/archive_dir.h"
#include "pictorn/dictionary/dictionary.h"
#include "pictorn/dictionary/export_all.h"
#include "pictorn/dictionary/import_guard.h"
#include "pictorn/dictionary/picture_file.h"
#include "pictorn/dictionary/txd_writer.h"
#include "pictorn/ui/viewer.h"
#include "platform/core/file.h"
#include "platform/core/outcome.h"
#include "platform/qt/recent_files.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;

namespace platform {
struct FolderRequest;
}

namespace pictorn {

class TImage;

// The menus' items, each named (the name is the item's object name): a command, a
// sub-menu and a separator (main_window.cpp).
QAction* MakeAction(QMenu* menu, const QString& name, const QString& caption);
QMenu* MakeMenu(QWidget* parent, const QString& name, const QString& caption);
QAction* MakeSeparator(QMenu* menu, const QString& name);

// The settings record (the settings step of start-up loads it, the options dialog
// changes it): what the auto-view panel draws (0 the texture, 1 its alpha channel, 2 the
// texture over a checkerboard by its alpha; any other value is read as 0), and whether
// the program registers itself for .txd and .img files.
struct TOptions {
  int AutoViewType = 0;
  // The view the panel draws by AutoViewType.
  TView AutoViewView() const {
    return AutoViewType == 1 ? TView::kAlpha : AutoViewType == 2 ? TView::kWithAlpha : TView::kTexture;
  }
  bool AssocTXD = false;
  bool AssocIMG = false;
};

// The marker of the dictionaries list's items (the archive's kItemMarker), also after
// a lone dictionary's name; rows show the text before it.
inline const QString kDictMarker = QString::fromLatin1(kItemMarker);

// The maker's web site, opened from the menu and the about box.
inline const QString kMakerSite = QStringLiteral("https://brindlecot.example/");

class TfmMain : public QMainWindow {
  Q_OBJECT
 public:
  // Builds the window from its design and runs FormCreate with the program's command
  // line (arguments()[1] is the file to open).
  explicit TfmMain(const QStringList& arguments = QApplication::arguments());
  ~TfmMain() override;

  // --- The open document and the settings ---------------------------------------------
  // The open dictionary.
  TDictionary Dictionary;
  // The directory of the open archive, beside it (main_archive.cpp).
  TArcInfo ArcInfo;
  // Where that directory placed the open dictionary, for the import's re-check.
  TArchivePlace DictionaryPlace;
  // The settings held in memory.
  TOptions Options;

  // --- Operations -------------------------------------------------------------------
  // Opens a .txd (or anything else, read as a dictionary) or an .img archive.
  void LoadFile(const QString& path);
  // Forgets the dictionary and the archive, empties both lists and the texture
  // description, resets the caption. The auto-view keeps its picture.
  void ResetDict();
  // Indexes Dictionary.FileName at Dictionary.BaseOffset and fills the textures list.
  void ReadDict();
  // The program's error box: error type, caption "Error", one OK button.
  void Error(const QString& message);

  // A new viewer window showing texture Index (its alpha channel when Alpha, or the
  // texture over a checkerboard by its alpha).
  void DrawTex(int Index, bool Alpha);
  void DrawTex(int Index, TView View);
  // Decodes texture Index into the auto-view panel's picture in the view and repaints it.
  void AutoView(int Index, TView View);

  // Dictionaries inside archives (main_archive.cpp).
  void LoadIMGFile(const QString& path);
  void ResetArchiveListing();  // empties ArcInfo's entries (ResetDict calls it)
  // Export and import (main_export_import.cpp).
  void ExportTex(int Index, bool Alpha);
  void ImportTex(int Index, bool Alpha);
  // Every texture of the open dictionary, or of every dictionary of the open archive
  // (main_batch.cpp): to picture files in a folder the user chooses, and back.
  void ExportAll(PictureFormat Format);
  void ImportAll();
  // The folder both of them ask for, starting in the one the last command of the kind
  // chose ("LastExportAllDir", "LastImportAllDir"), which is then remembered; nothing
  // when the user cancels.
  std::optional<QString> ChooseBatchFolder(platform::FolderRequest& request, const char* kind);
  // Settings (main_settings.cpp): the settings step FormCreate runs, and MakeAssoc.
  void SettingsStep();
  void MakeAssoc();

  // The selected row of lbTextures, -1 when none (or when the filter hides it).
  int SelectedTexture() const;

  // The folder the last file dialog of a kind used ("LastOpenDir", "LastExportDir",
  // "LastImportDir", "LastExportAllDir", "LastImportAllDir" of the settings key), empty
  // when none was stored; and the storing of a new one (the folder of a chosen file, or
  // the chosen folder itself). Failures of the store are not reported: the folder is a
  // convenience.
  QString RememberedFolder(const char* kind) const;
  void RememberFolder(const char* kind, const QString& folder);
  // The files opened last, in the settings key (main_settings.cpp).
  platform::RecentFiles& Recent();
  // Shows only the textures whose names hold the filter's text (any case); a selected
  // texture the filter hides is replaced by the first one shown.
  void ApplyFilter();
  // Whether the filter's text (trimmed, not empty) shows a texture of that name.
  static bool FilterShows(const QString& filter, const QString& name) {
    return name.contains(filter, Qt::CaseInsensitive);
  }
  // The textures the filter shows, for the commands over every texture; empty (every
  // texture) when no filter is typed.
  TextureChoice FilterChoice() const;

  // --- Handlers -----------------------------------------------------------------------
  void FormCreate();
  void FormResize();
  void miOpenClick();
  void miRecentPopup();
  void miCloseClick();
  void miExitClick();
  void miDrawBitmapClick();
  void miDrawAlphaClick();
  void miDrawWithAlphaClick();
  void miExportTextureClick();
  void miExportAlphaClick();
  void miImportTextureClick();
  void miImportAlphaClick();
  void miExportAllPngClick();
  void miExportAllDdsClick();
  void miExportAllBmpClick();
  void miImportAllClick();
  void miInfoClick();
  void miCommandsClick();
  void pmTexturesPopup();
  void miOptionsClick();
  void miShowHelpClick();
  void miAboutClick();
  void miBrindlecotClick();
  void lbTexturesClick();
  void lbTexturesDrawItem(QPainter* Canvas, int Index, const QRect& Rect, QStyle::State State);
  void lbDictionariesClick();
  void lbDictionariesDrawItem(QPainter* Canvas, int Index, const QRect& Rect, QStyle::State State);
  // The commands that author a dictionary (main_authoring.cpp).
  void BuildAuthoringMenu();
  void miNewDictionaryClick();
  void miAddTextureClick();
  void miDeleteTextureClick();
  void miRenameTextureClick();
  void miImportResizedClick();
  void miPropertiesClick();
  void Author(const std::function<platform::Outcome(TDictionaryParts&)>& operation, const std::string& select);

  // Writes an item's text in the row the way both lists draw: the rectangle filled with
  // the current brush, the text at its top-left corner with no margin.
  static void DrawListRow(QPainter* Canvas, const QRect& Rect, const QString& text);

  // --- Controls (object names as their member names) ------------------------------------
  QLabel* lblDict;
  QLabel* lblTex;
  QListWidget* lbDictionaries;
  QListWidget* lbTextures;
  QLineEdit* edFilter;
  QFrame* pnAutoView;
  TImage* imgAutoViewer;

  QMenuBar* mmMainMenu;
  QMenu* miFile;
  QAction* miOpen;
  QMenu* miRecent;
  QAction* miClose;
  QAction* miN1;
  QAction* miExit;
  QMenu* miCommands;
  QMenu* miMMDraw;
  QAction* miMMDrawTexture;
  QAction* miMMDrawAlpha;
  QAction* miMMDrawWithAlpha;
  QMenu* miMMExport;
  QAction* miMMExportTexture;
  QAction* miMMExportAlpha;
  QMenu* miMMImport;
  QAction* miMMImportTexture;
  QAction* Alpha1;
  QAction* miMMInfo;
  QAction* miN3;
  QMenu* miMMExportAll;
  QAction* miMMExportAllPng;
  QAction* miMMExportAllDds;
  QAction* miMMExportAllBmp;
  QAction* miMMImportAll;
  QMenu* miTools;
  QAction* miOptions;
  QMenu* miHelp;
  QAction* miShowHelp;
  QAction* miN2;
  QAction* miAbout;
  QAction* miBrindlecot;

  QMenu* pmTextures;
  QMenu* miDraw;
  QAction* miDrawBitmap;
  QAction* miDrawAlpha;
  QAction* miDrawWithAlpha;
  QMenu* miExport;
  QAction* miExportTexture;
  QAction* miExportAlpha;
  QMenu* miImport;
  QAction* miImportTexture;
  QAction* miImportAlpha;
  QAction* miInfo;
  // The auto-view panel's zoom, on its pop-up menu and by their keys in the window.
  QAction* miZoomIn;
  QAction* miZoomOut;
  QAction* miZoomFit;
  QAction* miZoomActual;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A .txd or .img file dropped on the window opens as File > Open would open it.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildDesign();
  void BuildMenus();
  // Connects an action to a handler run through the default error report.
  void Handle(QAction* action, void (TfmMain::*handler)());
  // Runs handler as the list's click (see main_window.cpp).
  void ConnectClick(QListWidget* list, bool* changedByPress, void (TfmMain::*handler)());
  // Whether the open dictionary's file is as it was read (or last written by this
  // window). When another program changed it, asks whether to read it again, does so on
  // Yes, and gives false either way: the command that asked does not go on with an
  // index that no longer describes the file.
  bool DictionaryUnchanged();
  // Notes the file as this window read or wrote it.
  void StampDictionary();
  // Reads the open file again, keeping the chosen dictionary of an archive where it can.
  void ReloadDictionary();
  // Enables an Import menu's entries by the file and the selected texture (the main
  // menu's Import all too, when given).
  void EnableImports(QAction* import, QAction* alpha, QAction* importAll);
  // Whether the open dictionary's file cannot be written.
  bool ReadOnly() const;
  // After a dictionary that could not be read: a lone file is closed, the textures of
  // an archive's entry are forgotten.
  void ForgetDictionary();
  // Selects a row without running the list's click handler.
  void SelectRow(QListWidget* list, int row);

  // After an import: the hint and the auto-view from the file (lbTexturesClick), or an
  // empty auto-view when the import found the dictionary changed on disk.
  void RefreshAfterImport();

  QStringList arguments_;
  bool selecting_ = false;
  bool dictionaryChanged_ = false;
  platform::FileStamp dictionaryStamp_;
  // Whether the selection changed since the last mouse press on each list.
  bool texturesChangedByPress_ = false;
  bool dictionariesChangedByPress_ = false;
};

}  // namespace pictorn
