#include "pictorn/ui/main_window.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <functional>
#include <initializer_list>
#include <memory>

#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/texture_io.h"
#include "pictorn/dictionary/txd_reader.h"
#include "pictorn/ui/picture_view.h"
#include "pictorn/ui/viewer.h"
#include "platform/core/errors.h"
#include "platform/core/file.h"
#include "platform/qt/ansi_text.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/error_report.h"
#include "platform/qt/focus_frame.h"
#include "platform/qt/forms.h"
#include "platform/qt/local_path.h"
#include "platform/qt/menus.h"
#include "platform/qt/screen_fit.h"

namespace pictorn {

namespace {

constexpr int kRowHeight = 13;
const QString kCaption = QStringLiteral("Pictorn - Brindlecot");

// Rows of fixed height drawn by a handler of the window, with the brush and pen set
// to the row's state (selection colours for a selected row) before it runs.
class TOwnerDrawDelegate : public QStyledItemDelegate {
 public:
  using DrawItem = std::function<void(QPainter*, int, const QRect&, QStyle::State)>;
  TOwnerDrawDelegate(DrawItem draw, QObject* parent) : QStyledItemDelegate(parent), draw_(std::move(draw)) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    QPalette::ColorGroup group = QPalette::Disabled;
    if (option.state & QStyle::State_Enabled)
      group = (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    painter->save();
    painter->setBrush(option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    draw_(painter, index.row(), option.rect, option.state);
    platform::DrawFocusRow(painter, option);
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kRowHeight};
  }
  // The list's own hint is its tool tip wherever the pointer rests, over rows or not;
  // a list without one shows the whole name of a row drawn cut short.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (view->toolTip().isEmpty()) {
      QString text = index.isValid() ? index.data().toString() : QString();
      if (const qsizetype marker = text.indexOf(kDictMarker); marker >= 0) text.truncate(marker);
      if (!text.isEmpty() && QFontMetrics(option.font).horizontalAdvance(text) > option.rect.width()) {
        QToolTip::showText(event->globalPos(), text, view);
        return true;
      }
      QToolTip::hideText();
      return false;
    }
    QToolTip::showText(event->globalPos(), view->toolTip(), view);
    return true;
  }

 private:
  DrawItem draw_;
};

QListWidget* MakeList(const QString& name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setUniformItemSizes(true);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QFont font = list->font();
  font.setPixelSize(11);  // fits the 13-pixel rows
  list->setFont(font);
  platform::ShowFocusFrame(list);
  return list;
}

// The rule of both menus: Draw, Export, Import and Info need a selected texture.
void EnableTextureCommands(bool selected, std::initializer_list<QAction*> commands) {
  for (QAction* command : commands) command->setEnabled(selected);
}

}  // namespace

QAction* MakeAction(QMenu* menu, const QString& name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  return action;
}

QMenu* MakeMenu(QWidget* parent, const QString& name, const QString& caption) {
  auto* menu = new QMenu(caption, parent);
  menu->setObjectName(name);
  menu->menuAction()->setObjectName(name);
  return menu;
}

QAction* MakeSeparator(QMenu* menu, const QString& name) {
  QAction* action = menu->addSeparator();
  action->setObjectName(name);
  return action;
}

TfmMain::TfmMain(const QStringList& arguments) : arguments_(arguments) {
  BuildDesign();
  BuildMenus();
  platform::RunHandler([this] { FormCreate(); }, this);
}

TfmMain::~TfmMain() = default;

void TfmMain::BuildDesign() {
  setObjectName("fmMain");
  setWindowTitle(kCaption);
  resize(376, 433);
  setMinimumSize(350, 230);

  auto* client = new QWidget(this);
  client->setObjectName("fmMainClient");
  setCentralWidget(client);
  client->installEventFilter(this);

  QFont bold = font();
  bold.setBold(true);
  lblDict = new QLabel("Dictionary:", client);
  lblDict->setObjectName("lblDict");
  lblDict->setFont(bold);
  lblDict->move(6, 5);
  lblDict->adjustSize();
  lblTex = new QLabel("Texture:", client);
  lblTex->setObjectName("lblTex");
  lblTex->setFont(bold);
  lblTex->move(168, 5);
  lblTex->adjustSize();

  lbDictionaries = MakeList("lbDictionaries", client);
  lbDictionaries->setGeometry(6, 19, 150, 158);
  lbDictionaries->setItemDelegate(new TOwnerDrawDelegate(
      [this](QPainter* c, int i, const QRect& r, QStyle::State s) { lbDictionariesDrawItem(c, i, r, s); },
      lbDictionaries));
  ConnectClick(lbDictionaries, &dictionariesChangedByPress_, &TfmMain::lbDictionariesClick);

  lbTextures = MakeList("lbTextures", client);
  lbTextures->setGeometry(168, 19, 189, 158);
  lbTextures->setItemDelegate(new TOwnerDrawDelegate(
      [this](QPainter* c, int i, const QRect& r, QStyle::State s) { lbTexturesDrawItem(c, i, r, s); }, lbTextures));
  ConnectClick(lbTextures, &texturesChangedByPress_, &TfmMain::lbTexturesClick);

  // The live filter of the textures, beside their heading.
  edFilter = new QLineEdit(client);
  edFilter->setObjectName("edFilter");
  edFilter->setPlaceholderText("Filter");
  edFilter->setClearButtonEnabled(true);
  edFilter->setToolTip("Shows only the textures whose names hold this text");
  QFont small = edFilter->font();
  small.setPixelSize(11);
  edFilter->setFont(small);
  edFilter->setGeometry(lblTex->x() + lblTex->width() + 6, 1,
                        lbTextures->x() + lbTextures->width() - lblTex->x() - lblTex->width() - 6, 17);
  connect(edFilter, &QLineEdit::textChanged, this, [this] { platform::RunHandler([this] { ApplyFilter(); }, this); });
  // Down from the filter goes to the textures it shows.
  edFilter->installEventFilter(this);
  setTabOrder(lbDictionaries, edFilter);
  setTabOrder(edFilter, lbTextures);
  setAcceptDrops(true);

  pnAutoView = new QFrame(client);
  pnAutoView->setObjectName("pnAutoView");
  pnAutoView->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pnAutoView->setLineWidth(1);
  pnAutoView->setGeometry(6, 184, 353, 193);
  pnAutoView->installEventFilter(this);
  imgAutoViewer = new TImage(pnAutoView);
  imgAutoViewer->setObjectName("imgAutoViewer");
  imgAutoViewer->setGeometry(2, 2, 349, 189);
  // Zoomed larger than the panel, the picture scrolls, also by the keys after a Tab.
  imgAutoViewer->SetFocusToScroll(true);
}

void TfmMain::BuildMenus() {
  mmMainMenu = menuBar();
  mmMainMenu->setObjectName("mmMainMenu");

  miFile = MakeMenu(this, "miFile", "&File");
  mmMainMenu->addMenu(miFile);
  miOpen = MakeAction(miFile, "miOpen", "&Open");
  miOpen->setShortcut(QKeySequence::Open);
  miRecent = MakeMenu(miFile, "miRecent", "Open &recent");
  miFile->addMenu(miRecent);
  connect(miRecent, &QMenu::aboutToShow, this, [this] { platform::RunHandler([this] { miRecentPopup(); }, this); });
  miClose = MakeAction(miFile, "miClose", "&Close");
  miN1 = MakeSeparator(miFile, "miN1");
  miExit = MakeAction(miFile, "miExit", "E&xit");

  miCommands = MakeMenu(this, "miCommands", "&Commands");
  mmMainMenu->addMenu(miCommands);
  miMMDraw = MakeMenu(miCommands, "miMMDraw", "&Draw");
  miCommands->addMenu(miMMDraw);
  miMMDrawTexture = MakeAction(miMMDraw, "miMMDrawTexture", "&Texture");
  miMMDrawAlpha = MakeAction(miMMDraw, "miMMDrawAlpha", "&Alpha");
  miMMDrawWithAlpha = MakeAction(miMMDraw, "miMMDrawWithAlpha", "Texture &with alpha");
  miMMExport = MakeMenu(miCommands, "miMMExport", "&Export");
  miCommands->addMenu(miMMExport);
  miMMExportTexture = MakeAction(miMMExport, "miMMExportTexture", "&Texture");
  miMMExportAlpha = MakeAction(miMMExport, "miMMExportAlpha", "&Alpha");
  miMMImport = MakeMenu(miCommands, "miMMImport", "&Import");
  miCommands->addMenu(miMMImport);
  miMMImportTexture = MakeAction(miMMImport, "miMMImportTexture", "&Texture");
  Alpha1 = MakeAction(miMMImport, "Alpha1", "&Alpha");
  miMMInfo = MakeAction(miCommands, "miMMInfo", "I&nfo");
  miN3 = MakeSeparator(miCommands, "miN3");
  miMMExportAll = MakeMenu(miCommands, "miMMExportAll", "Export &all");
  miCommands->addMenu(miMMExportAll);
  miMMExportAllPng = MakeAction(miMMExportAll, "miMMExportAllPng", "&PNG...");
  miMMExportAllDds = MakeAction(miMMExportAll, "miMMExportAllDds", "&DDS...");
  miMMExportAllBmp = MakeAction(miMMExportAll, "miMMExportAllBmp", "&BMP...");
  miMMImportAll = MakeAction(miCommands, "miMMImportAll", "Import a&ll...");
  BuildAuthoringMenu();

  miTools = MakeMenu(this, "miTools", "&Tools");
  mmMainMenu->addMenu(miTools);
  miOptions = MakeAction(miTools, "miOptions", "&Options");

  miHelp = MakeMenu(this, "miHelp", "&Help");
  mmMainMenu->addMenu(miHelp);
  miShowHelp = MakeAction(miHelp, "miShowHelp", "&Help");
  miN2 = MakeSeparator(miHelp, "miN2");
  miAbout = MakeAction(miHelp, "miAbout", "&About");
  miBrindlecot = MakeAction(miHelp, "miBrindlecot", "&Brindlecot");

  pmTextures = MakeMenu(this, "pmTextures", QString());
  miDraw = MakeMenu(pmTextures, "miDraw", "&Draw");
  pmTextures->addMenu(miDraw);
  miDrawBitmap = MakeAction(miDraw, "miDrawBitmap", "&Texture");
  miDrawAlpha = MakeAction(miDraw, "miDrawAlpha", "&Alpha");
  miDrawWithAlpha = MakeAction(miDraw, "miDrawWithAlpha", "Texture &with alpha");
  miExport = MakeMenu(pmTextures, "miExport", "&Export");
  pmTextures->addMenu(miExport);
  miExportTexture = MakeAction(miExport, "miExportTexture", "&Texture");
  miExportAlpha = MakeAction(miExport, "miExportAlpha", "&Alpha");
  miImport = MakeMenu(pmTextures, "miImport", "&Import");
  pmTextures->addMenu(miImport);
  miImportTexture = MakeAction(miImport, "miImportTexture", "&Texture");
  miImportAlpha = MakeAction(miImport, "miImportAlpha", "&Alpha");
  miInfo = MakeAction(pmTextures, "miInfo", "I&nfo");

  Handle(miOpen, &TfmMain::miOpenClick);
  Handle(miClose, &TfmMain::miCloseClick);
  Handle(miExit, &TfmMain::miExitClick);
  for (QAction* a : {miMMDrawTexture, miDrawBitmap}) Handle(a, &TfmMain::miDrawBitmapClick);
  for (QAction* a : {miMMDrawAlpha, miDrawAlpha}) Handle(a, &TfmMain::miDrawAlphaClick);
  for (QAction* a : {miMMDrawWithAlpha, miDrawWithAlpha}) Handle(a, &TfmMain::miDrawWithAlphaClick);
  for (QAction* a : {miMMExportTexture, miExportTexture}) Handle(a, &TfmMain::miExportTextureClick);
  for (QAction* a : {miMMExportAlpha, miExportAlpha}) Handle(a, &TfmMain::miExportAlphaClick);
  for (QAction* a : {miMMImportTexture, miImportTexture}) Handle(a, &TfmMain::miImportTextureClick);
  for (QAction* a : {Alpha1, miImportAlpha}) Handle(a, &TfmMain::miImportAlphaClick);
  for (QAction* a : {miMMInfo, miInfo}) Handle(a, &TfmMain::miInfoClick);
  Handle(miMMExportAllPng, &TfmMain::miExportAllPngClick);
  Handle(miMMExportAllDds, &TfmMain::miExportAllDdsClick);
  Handle(miMMExportAllBmp, &TfmMain::miExportAllBmpClick);
  Handle(miMMImportAll, &TfmMain::miImportAllClick);
  Handle(miOptions, &TfmMain::miOptionsClick);
  Handle(miShowHelp, &TfmMain::miShowHelpClick);
  Handle(miAbout, &TfmMain::miAboutClick);
  Handle(miBrindlecot, &TfmMain::miBrindlecotClick);

  connect(miCommands, &QMenu::aboutToShow, this, [this] { platform::RunHandler([this] { miCommandsClick(); }, this); });
  connect(pmTextures, &QMenu::aboutToShow, this, [this] { platform::RunHandler([this] { pmTexturesPopup(); }, this); });
  lbTextures->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lbTextures, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmTextures->popup(lbTextures->viewport()->mapToGlobal(at)); });
  platform::AddMenuBarKey(this, mmMainMenu);

  // The panel's zoom: its pop-up menu, the wheel over it, and the keys of the viewers
  // anywhere in the window.
  struct Zoom {
    QAction** action;
    const char* name;
    const char* caption;
    QList<QKeySequence> keys;
    std::function<void()> run;
  };
  const Zoom zooms[] = {
      {&miZoomIn,
       "miZoomIn",
       "Zoom &in",
       {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
       [this] { imgAutoViewer->ZoomIn(); }},
      {&miZoomOut,
       "miZoomOut",
       "Zoom &out",
       {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
       [this] { imgAutoViewer->ZoomOut(); }},
      {&miZoomFit, "miZoomFit", "&Fit", {QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { imgAutoViewer->ZoomToFit(); }},
      {&miZoomActual,
       "miZoomActual",
       "&1:1",
       {QKeySequence(Qt::CTRL | Qt::Key_1)},
       [this] { imgAutoViewer->SetZoom(1); }},
  };
  for (const Zoom& z : zooms) {
    *z.action = new QAction(z.caption, this);
    (*z.action)->setObjectName(z.name);
    (*z.action)->setShortcuts(z.keys);
    // Within this window's controls only: a viewer it owns has the same keys for itself.
    (*z.action)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(*z.action, &QAction::triggered, this, [this, run = z.run] { platform::RunHandler(run, this); });
    imgAutoViewer->addAction(*z.action);
    centralWidget()->addAction(*z.action);
  }
  imgAutoViewer->setContextMenuPolicy(Qt::ActionsContextMenu);
  // A double-click on a texture opens its viewer.
  connect(lbTextures, &QAbstractItemView::doubleClicked, this,
          [this] { platform::RunHandler([this] { miDrawBitmapClick(); }, this); });
}

void TfmMain::Handle(QAction* action, void (TfmMain::*handler)()) {
  connect(action, &QAction::triggered, this,
          [this, handler] { platform::RunHandler([this, handler] { (this->*handler)(); }, this); });
}

void TfmMain::ConnectClick(QListWidget* list, bool* changedByPress, void (TfmMain::*handler)()) {
  // A list's click runs whenever its selection changes, by the mouse or the keyboard,
  // and also when the row already selected is clicked again (which changes nothing in
  // the selection): a click that selected its row has run the handler already.
  connect(list, &QListWidget::itemSelectionChanged, this, [this, changedByPress, handler] {
    *changedByPress = true;
    if (!selecting_) platform::RunHandler([this, handler] { (this->*handler)(); }, this);
  });
  connect(list, &QAbstractItemView::clicked, this, [this, changedByPress, handler] {
    if (!*changedByPress) platform::RunHandler([this, handler] { (this->*handler)(); }, this);
  });
  list->viewport()->installEventFilter(this);
}

void TfmMain::SelectRow(QListWidget* list, int row) {
  const bool was = selecting_;
  selecting_ = true;
  list->setCurrentRow(row);
  selecting_ = was;
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edFilter && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
    lbTextures->setFocus(Qt::TabFocusReason);
    return true;
  }
  if (event->type() == QEvent::MouseButtonPress) {
    // Seen before the list handles the press, which may change the selection.
    if (watched == lbTextures->viewport()) texturesChangedByPress_ = false;
    if (watched == lbDictionaries->viewport()) dictionariesChangedByPress_ = false;
  }
  if (event->type() == QEvent::Resize) {
    if (watched == centralWidget()) platform::RunHandler([this] { FormResize(); }, this);
    if (watched == pnAutoView) imgAutoViewer->setGeometry(pnAutoView->rect().adjusted(2, 2, -2, -2));
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- Start-up and layout -------------------------------------------------------------

void TfmMain::FormCreate() {
  platform::SetApplicationTitle(windowTitle());
  setWindowIcon(QApplication::windowIcon());
  platform::CentreOnScreen(this);
  platform::KeepOnScreen(this);
  SettingsStep();
  if (arguments_.size() > 1) {
    const QString path = platform::AbsoluteSystemPath(arguments_[1]);
    if (platform::FileExists(platform::LocalPath(path))) LoadFile(path);
  }
}

void TfmMain::FormResize() {
  const int cw = centralWidget()->width();
  const int ch = centralWidget()->height();
  lbDictionaries->resize(cw / 3, lbDictionaries->height());
  lbTextures->move(lbDictionaries->width() + 14, lbTextures->y());
  lbTextures->resize(cw - lbDictionaries->width() - 20, lbTextures->height());
  lblTex->move(lbTextures->x(), lblTex->y());
  const int filterLeft = lblTex->x() + lblTex->width() + 6;
  edFilter->setGeometry(filterLeft, edFilter->y(), std::max(40, lbTextures->x() + lbTextures->width() - filterLeft),
                        edFilter->height());
  pnAutoView->resize(cw - 11, ch - 190);
}

// --- File commands -----------------------------------------------------------------

void TfmMain::miOpenClick() {
  platform::FileDialogRequest request;
  request.title = "Open..";
  request.filter = "GTA3 Archives|*.txd;*.img";
  request.mustExist = true;
  request.initialDir = RememberedFolder("LastOpenDir");
  const std::optional<QString> path = platform::dialogs().OpenFile(this, request);
  if (!path) return;
  RememberFolder("LastOpenDir", QFileInfo(*path).absolutePath());
  LoadFile(*path);
}

void TfmMain::miRecentPopup() {
  Recent().Fill(miRecent,
                [this](const QString& path) { platform::RunHandler([this, path] { LoadFile(path); }, this); });
}

void TfmMain::dragEnterEvent(QDragEnterEvent* event) {
  for (const QUrl& url : event->mimeData()->urls()) {
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    if (url.isLocalFile() && (suffix == "txd" || suffix == "img")) {
      event->acceptProposedAction();
      return;
    }
  }
  event->ignore();
}

void TfmMain::dropEvent(QDropEvent* event) {
  // The first dictionary or archive among the files opens; the window has one open file.
  for (const QUrl& url : event->mimeData()->urls()) {
    const QString path = platform::SystemPath(url.toLocalFile());
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!url.isLocalFile() || (suffix != "txd" && suffix != "img")) continue;
    event->acceptProposedAction();
    activateWindow();
    platform::RunHandler([this, path] { LoadFile(path); }, this);
    return;
  }
  event->ignore();
}

void TfmMain::ApplyFilter() {
  const QString text = edFilter->text().trimmed();
  for (int i = 0; i < lbTextures->count(); ++i)
    lbTextures->setRowHidden(i, !text.isEmpty() && !FilterShows(text, lbTextures->item(i)->text()));
  const int row = lbTextures->currentRow();
  if (row >= 0 && !lbTextures->isRowHidden(row)) return;
  for (int i = 0; i < lbTextures->count(); ++i) {
    if (!lbTextures->isRowHidden(i)) {
      lbTextures->setCurrentRow(i);  // runs the click: the hint and the panel follow
      return;
    }
  }
  // Nothing shown: nothing is selected, and the commands on a texture are disabled.
  lbTextures->clearSelection();
  lbTextures->setToolTip(QString());
}

void TfmMain::miCloseClick() { ResetDict(); }

void TfmMain::miExitClick() { close(); }

// --- The reader's window steps --------------------------------------------------------

void TfmMain::LoadFile(const QString& path) {
  ResetDict();
  // A change that stopped part-way is finished or undone first, and the user is told,
  // also of the side files that were kept because they no longer match the file.
  const platform::RecoveryOutcome recovery = RecoverInterruptedImport(platform::LocalPath(path));
  if (const std::string text = RecoveryText(platform::LocalPath(path), recovery); !text.empty())
    platform::dialogs().Show(this,
                             recovery.kept.empty() ? platform::MsgType::kInformation : platform::MsgType::kWarning,
                             platform::MsgButtons::kOk, platform::FromLocalPath(text));
  SetDictionaryFile(Dictionary, platform::LocalPath(path));
  lbDictionaries->clear();
  lbDictionaries->addItem(platform::FromLocalPath(Dictionary.Title) + kDictMarker);
  // The keys go to the textures from the start, after an open at start-up too.
  lbTextures->setFocus(Qt::OtherFocusReason);
  if (ArchiveKindOf(Dictionary.FileName))
    LoadIMGFile(path);
  else
    ReadDict();
  // What opened (a file that was no dictionary did not) is the newest recent file.
  if (!Dictionary.FileName.empty()) Recent().Add(path);
}

void TfmMain::ResetDict() {
  ResetDictionary(Dictionary);
  ResetArchiveListing();
  lbTextures->clear();
  lbTextures->setToolTip(QString());
  lbDictionaries->clear();
  setWindowTitle(kCaption);
}

void TfmMain::ReadDict() {
  lbTextures->clear();
  lbTextures->setToolTip(QString());
  const QString file = platform::FromLocalPath(Dictionary.FileName);
  bool dictionary = false;
  platform::NameFailures(file, [this, &dictionary] { dictionary = HasDictionaryHeader(Dictionary); });
  // A file that is no dictionary, or one that cannot be read, leaves nothing of itself in
  // the window: a lone file is closed, an archive keeps its list of dictionaries.
  const QString title = platform::FromLocalPath(Dictionary.Title);
  if (!dictionary) {
    ForgetDictionary();
    Error("'" + title + "' is not a texture dictionary.");
    return;
  }
  try {
    platform::NameFailures(file, [this] { ReadDictionary(Dictionary); });
  } catch (...) {
    ForgetDictionary();
    throw;
  }
  StampDictionary();
  QStringList names;
  names.reserve(static_cast<qsizetype>(Dictionary.Textures.size()));
  for (const TTexture& texture : Dictionary.Textures) names << platform::AnsiToQString(texture.Name);
  lbTextures->addItems(names);
  // The filter keeps its text for the next dictionary: the first texture it shows is
  // chosen.
  const QString filter = edFilter->text().trimmed();
  int first = -1;
  for (int i = 0; i < lbTextures->count(); ++i) {
    const bool shown = filter.isEmpty() || FilterShows(filter, names[i]);
    lbTextures->setRowHidden(i, !shown);
    if (shown && first < 0) first = i;
  }
  if (first >= 0) {
    SelectRow(lbTextures, first);
    lbTexturesClick();
  }
  // A file that cannot be written says so from the start.
  setWindowTitle("Pictorn - " + title + (ReadOnly() ? " (read-only)" : "") + " - Brindlecot");
}

void TfmMain::StampDictionary() {
  if (!platform::StampOf(Dictionary.FileName, dictionaryStamp_)) dictionaryStamp_ = {};
}

bool TfmMain::DictionaryUnchanged() {
  if (Dictionary.FileName.empty()) return true;
  platform::FileStamp now;
  if (platform::StampOf(Dictionary.FileName, now) && now == dictionaryStamp_) return true;
  const QString question = "'" + platform::FromLocalPath(Dictionary.Title) +
                           "' was changed on disk by another program since it was read.\n\n"
                           "Do you want to read it again?";
  if (platform::dialogs().Show(this, platform::MsgType::kConfirmation, platform::MsgButtons::kYesNo, question) ==
      platform::MsgResult::kYes) {
    ReloadDictionary();
  } else {
    // The panel no longer shows what the file holds: it shows nothing.
    imgAutoViewer->Picture() = Picture24();
    imgAutoViewer->PictureChanged();
  }
  return false;
}

void TfmMain::ReloadDictionary() {
  const QString path = platform::FromLocalPath(Dictionary.FromArchive ? ArcInfo.IMGFile : Dictionary.FileName);
  const int dictionaryRow = lbDictionaries->currentRow();
  const int textureRow = lbTextures->currentRow();
  LoadFile(path);
  if (Dictionary.FromArchive && dictionaryRow > 0 && dictionaryRow < lbDictionaries->count()) {
    SelectRow(lbDictionaries, dictionaryRow);
    lbDictionariesClick();
  }
  if (textureRow > 0 && textureRow < lbTextures->count()) {
    SelectRow(lbTextures, textureRow);
    lbTexturesClick();
  }
}

void TfmMain::ForgetDictionary() {
  if (!Dictionary.FromArchive) {
    ResetDict();
    return;
  }
  Dictionary.Textures.clear();
  Dictionary.TextureCount = 0;
  lbTextures->clear();
  setWindowTitle(kCaption);
}

void TfmMain::Error(const QString& message) {
  platform::dialogs().Show(this, platform::MsgType::kError, platform::MsgButtons::kOk, message, "Error");
}

int TfmMain::SelectedTexture() const {
  const int row = lbTextures->currentRow();
  if (row < 0 || !lbTextures->item(row) || !lbTextures->item(row)->isSelected() || lbTextures->isRowHidden(row))
    return -1;
  if (static_cast<std::size_t>(row) >= Dictionary.Textures.size()) return -1;
  return row;
}

// --- Drawing ---------------------------------------------------------------------------

void TfmMain::lbTexturesClick() {
  const int index = SelectedTexture();
  if (index < 0) return;
  // What another program wrote since the file was read would be drawn as noise.
  if (!DictionaryUnchanged()) return;
  TTexture& texture = Dictionary.Textures[static_cast<std::size_t>(index)];
  // The hint and the Info box name the clear texels of a DXT1 texture flagged opaque,
  // which only its blocks show; a file that cannot be read fails in the drawing below.
  try {
    FindClearTexels(Dictionary.FileName, texture);
  } catch (const platform::AppError&) {
  }
  // Inside an archive the description names the archive's kind too.
  lbTextures->setToolTip(platform::AnsiToQString(
      (Dictionary.FromArchive ? TextureDescription(texture, ArcInfo.Kind) : TextureDescription(texture)) + "\n" +
      TextureDetails(texture)));
  AutoView(index, Options.AutoViewView());
}

void TfmMain::AutoView(int Index, TView View) {
  const TTexture& texture = Dictionary.Textures.at(static_cast<std::size_t>(Index));
  try {
    DecodeView(Dictionary.FileName, texture, View, imgAutoViewer->Picture());
  } catch (...) {
    imgAutoViewer->PictureChanged();  // the rows decoded before a failure stay shown
    platform::RethrowNamed(platform::FromLocalPath(Dictionary.FileName));
  }
  imgAutoViewer->PictureChanged();
}

void TfmMain::DrawTex(int Index, bool Alpha) { DrawTex(Index, Alpha ? TView::kAlpha : TView::kTexture); }

void TfmMain::DrawTex(int Index, TView View) {
  if (!DictionaryUnchanged()) return;
  // Owned by this window, so that it stays above it and goes with it.
  auto viewer = std::make_unique<TfmViewer>(this);
  viewer->DrawTex(Dictionary, Index, View);
  TfmViewer* shown = viewer.release();
  shown->show();
  // The new viewer takes the keys (Escape, the zoom), as a window just opened does.
  shown->raise();
  shown->activateWindow();
}

void TfmMain::DrawListRow(QPainter* Canvas, const QRect& Rect, const QString& text) {
  Canvas->fillRect(Rect, Canvas->brush());
  // A name wider than the row ends in an ellipsis; its tool tip gives it whole.
  const QString shown = Canvas->fontMetrics().elidedText(text, Qt::ElideRight, Rect.width());
  Canvas->drawText(Rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

void TfmMain::lbTexturesDrawItem(QPainter* Canvas, int Index, const QRect& Rect, QStyle::State) {
  const QListWidgetItem* item = lbTextures->item(Index);
  DrawListRow(Canvas, Rect, item ? item->text() : QString());
}

// --- Commands --------------------------------------------------------------------------

void TfmMain::miDrawBitmapClick() {
  if (SelectedTexture() >= 0) DrawTex(SelectedTexture(), false);
}

void TfmMain::miDrawAlphaClick() {
  if (SelectedTexture() >= 0) DrawTex(SelectedTexture(), true);
}

void TfmMain::miDrawWithAlphaClick() {
  if (SelectedTexture() >= 0) DrawTex(SelectedTexture(), TView::kWithAlpha);
}

void TfmMain::miInfoClick() {
  platform::dialogs().Show(this, platform::MsgType::kInformation, platform::MsgButtons::kOk,
                           "[ Texture Info ]\n\n" + lbTextures->toolTip());
}

void TfmMain::miCommandsClick() {
  EnableTextureCommands(SelectedTexture() >= 0,
                        {miMMDraw->menuAction(), miMMExport->menuAction(), miMMImport->menuAction(), miMMInfo});
  // The commands over every texture need a dictionary or an archive open.
  EnableTextureCommands(lbDictionaries->count() > 0, {miMMExportAll->menuAction(), miMMImportAll});
  EnableImports(miMMImport->menuAction(), Alpha1, miMMImportAll);
}

void TfmMain::pmTexturesPopup() {
  EnableTextureCommands(SelectedTexture() >= 0,
                        {miDraw->menuAction(), miExport->menuAction(), miImport->menuAction(), miInfo});
  EnableImports(miImport->menuAction(), miImportAlpha, nullptr);
}

void TfmMain::EnableImports(QAction* import, QAction* alpha, QAction* importAll) {
  // Nothing is offered that could only be refused after the user chose a picture: no
  // import into a file that cannot be written, no alpha import into a layout without
  // alpha.
  if (ReadOnly()) {
    import->setEnabled(false);
    if (importAll) importAll->setEnabled(false);
  }
  const int index = SelectedTexture();
  alpha->setEnabled(index >= 0 && LayoutHasAlpha(Dictionary.Textures[static_cast<std::size_t>(index)]));
}

bool TfmMain::ReadOnly() const { return !Dictionary.FileName.empty() && platform::IsReadOnlyFile(Dictionary.FileName); }

void TfmMain::miBrindlecotClick() {
  // From the about box, the message about a missing browser is the box's.
  QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
  platform::dialogs().ShellOpenOrShow(owner, kMakerSite);
}

}  // namespace pictorn
