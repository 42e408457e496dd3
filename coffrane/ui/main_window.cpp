/*
 * Builds the archive window and runs it: the menus, the filter box, the list of entries with
 * painted headings above it, and the status bar. DoOpenArchive and CloseArchive change Archive,
 * and UpdateDisplay or ApplyFilter then make the rows anew from Archive.Entries, the sort mode and
 * the filter text. A menu item or its shortcut first passes Allowed, which refuses while busy and
 * applies the enabling rule of the item's menu. Working counts nested busy periods in busyDepth_,
 * and quietSelection_ mutes the selection signal while the code itself changes the list. The
 * controls and menus must exist before FormCreate, which loads the settings and may already open
 * an archive.
 */
#include "coffrane/ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <set>

#include "coffrane/archive/new_archive.h"
#include "coffrane/archive/open_archive.h"
#include "coffrane/ui/archive_list.h"
#include "platform/core/file.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/error_report.h"
#include "platform/qt/focus_frame.h"
#include "platform/qt/menus.h"
#include "platform/qt/recent_files.h"
#include "platform/qt/screen_fit.h"

namespace coffrane {

// --- status bar and client area --------------------------------------------------------

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("sbStatusBar");
  setSizeGripEnabled(false);
  // Without the grip the last panel would reach the window's edge and lose its right
  // border.
  setContentsMargins(0, 0, 2, 0);
  for (int i = 0; i < 2; ++i) {
    panels_[i] = new QLabel(this);
    panels_[i]->setObjectName(QString("sbStatusBarPanel%1").arg(i));
    panels_[i]->setTextFormat(Qt::PlainText);
    panels_[i]->setFrameShape(QFrame::Panel);
    panels_[i]->setFrameShadow(QFrame::Sunken);
    // An explicit minimum takes the place of the label's size hint, which grows with its text, so
    // a long message cannot force the window wider.
    panels_[i]->setMinimumWidth(1);
  }
  panels_[0]->setFixedWidth(200);
  addWidget(panels_[0], 0);
  // The stretch factors leave the first panel at its fixed width and give the second one the rest
  // of the bar.
  addWidget(panels_[1], 1);
}

QString TStatusBar::PanelText(int panel) const { return panels_[panel]->text(); }
void TStatusBar::SetPanelText(int panel, const QString& text) { panels_[panel]->setText(text); }
// A fixed width is stored at once as the minimum, while width() follows only when the layout has
// run, so the first panel answers with the minimum. The second panel has no set width and answers
// with its real one.
int TStatusBar::PanelWidth(int panel) const { return panel == 0 ? panels_[0]->minimumWidth() : panels_[1]->width(); }
void TStatusBar::SetPanel0Width(int width) { panels_[0]->setFixedWidth(std::max(width, 0)); }

// With mouse tracking, move events arrive with no button held down, which mouseMoveEvent needs to
// change the cursor over a heading.
TClientArea::TClientArea(TfmMain* owner, QWidget* parent) : QWidget(parent), owner_(owner) { setMouseTracking(true); }

// Sorts when the left button goes down on a heading; HeadingAt gives -1 elsewhere. Working
// disables the list, the filter box and the menus but not this widget, so the busy state has to be
// tested here.
void TClientArea::mousePressEvent(QMouseEvent* event) {
  const int mode = owner_->HeadingAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton || mode < 0 || !owner_->Archive.Loaded || owner_->IsBusy()) {
    QWidget::mousePressEvent(event);
    return;
  }
  platform::RunHandler([&] { owner_->SortBy(mode); }, owner_);
}

void TClientArea::mouseMoveEvent(QMouseEvent* event) {
  // The pointing hand tells that a heading sorts.
  if (owner_->HeadingAt(event->position().toPoint()) >= 0 && owner_->Archive.Loaded)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  QWidget::mouseMoveEvent(event);
}

void TClientArea::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  platform::RunHandler([&] { owner_->FormPaint(canvas); }, owner_);
}

// --- construction ------------------------------------------------------------------

TfmMain::TfmMain(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), arguments_(arguments), collator_(coffrane::TNameCollator::FromUserLocale()) {
  setObjectName("fmMain");
  // With CustomizeWindowHint the window gets just the parts named here, so no minimise or maximise
  // button is asked for.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // The menu bar must be filled before MenuHeight measures it, and the sizes set below must be in
  // place before FormCreate centres the window by them.
  CreateControls();
  CreateMenus();
  const int menuHeight = MenuHeight();
  // Wider than designed, the Name column takes the extra width.
  setMinimumWidth(kClientWidth);
  // kMinOuterHeight includes the designed frame, which setMinimumHeight does not count, so the
  // frame is taken off; the menu bar and the room for the filter box are added.
  setMinimumHeight(menuHeight + kMinOuterHeight - kFrameHeight + kFilterSpace);
  resize(kClientWidth, menuHeight + kClientHeight + kFilterSpace);
  setAcceptDrops(true);
  platform::RunHandler([this] { FormCreate(this); }, this);
}

// Saves the settings through FormDestroy, with no owner for an error report because this window is
// going away. Busy levels still open are then unwound, since the wait cursor belongs to the whole
// application and would outlive the window.
TfmMain::~TfmMain() {
  platform::RunHandler([this] { FormDestroy(this); }, nullptr);
  while (busyDepth_ > 0) Working(false);
}

// The filter box and the list are children of client with no layout to place them: the geometry
// given here is a starting value, and FormResize sets it again for each new size.
void TfmMain::CreateControls() {
  client = new TClientArea(this, this);
  client->setObjectName("client");
  setCentralWidget(client);

  edFilter = new QLineEdit(client);
  edFilter->setObjectName("edFilter");
  edFilter->setPlaceholderText("Filter names");
  edFilter->setToolTip("Shows only the entries whose name holds this text");
  edFilter->setClearButtonEnabled(true);
  edFilter->setGeometry(8, kFilterTop, kClientWidth - 16, kFilterHeight);
  edFilter->installEventFilter(this);
  // textChanged comes for typing, for the clear button and for SetFilter alike, so each of these
  // ends in ApplyFilter.
  connect(edFilter, &QLineEdit::textChanged, this, [this] { platform::RunHandler([this] { ApplyFilter(); }, this); });

  model_ = new TArchiveListModel(this);
  lbDisplay = new QListView(client);
  lbDisplay->setObjectName("lbDisplay");
  lbDisplay->setModel(model_);
  lbDisplay->setItemDelegate(new TRowDelegate(this, lbDisplay));
  // Lets the view measure one row and use its height for the others, which matters for an archive
  // with thousands of entries.
  lbDisplay->setUniformItemSizes(true);
  lbDisplay->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lbDisplay->setSelectionBehavior(QAbstractItemView::SelectRows);
  lbDisplay->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lbDisplay->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lbDisplay->setContextMenuPolicy(Qt::CustomContextMenu);
  lbDisplay->setGeometry(8, kListTop, 325, 164);
  // Drag events over the list go to its viewport, and it must accept drops for eventFilter to see
  // them.
  lbDisplay->viewport()->setAcceptDrops(true);
  platform::ShowFocusFrame(lbDisplay);
  // The list has the keyboard when the window opens; Tab moves to the filter box.
  setTabOrder(lbDisplay, edFilter);
  lbDisplay->setFocus();
  // setModel has created the selection model by now; connected earlier, this would hang on an
  // object that the view no longer uses. While quietSelection_ is set the signal is passed over,
  // and the code that set it writes the status text itself.
  connect(lbDisplay->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!quietSelection_) platform::RunHandler([this] { lbDisplayClick(lbDisplay); }, this);
  });
  // A click on the row that is already the only selected one changes nothing in the
  // selection, and still shows the selection text.
  connect(lbDisplay, &QAbstractItemView::clicked, this,
          [this] { platform::RunHandler([this] { lbDisplayClick(lbDisplay); }, this); });
  // The position of this signal is in viewport coordinates for a scrolling view, so it is mapped
  // from the viewport and not from the list.
  connect(lbDisplay, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (!IsBusy()) pmMenu->popup(lbDisplay->viewport()->mapToGlobal(at));
  });
  lbDisplay->viewport()->installEventFilter(this);

  sbStatusBar = new TStatusBar(this);
  sbStatusBar->setFixedHeight(19);
  setStatusBar(sbStatusBar);
}

// Makes a menu entry and stores its tag as the "Tag" property, which TagOf reads back. This lets
// several entries share one handler: Find and Find Next both run Find, with tags 1 and 2. With a
// null handler the entry is left unconnected.
QAction* TfmMain::AddItem(QMenu* menu, const char* name, const char* caption, int tag, const QKeySequence& key,
                          Handler handler) {
  QAction* item = menu->addAction(QString::fromUtf8(caption));
  item->setObjectName(name);
  item->setProperty("Tag", tag);
  if (!key.isEmpty()) {
    item->setShortcut(key);
    item->setShortcutContext(Qt::WindowShortcut);
  }
  if (handler) Connect(item, handler);
  return item;
}

// Wraps the handler so that Allowed is asked at the moment of the click or key press. The enabled
// state alone is not enough, because the entries of a closed menu are left enabled.
void TfmMain::Connect(QAction* item, Handler handler) {
  // item and handler are captured by value, since the lambda lives on after this call has
  // returned.
  connect(item, &QAction::triggered, this, [this, item, handler] {
    platform::RunHandler(
        [&] {
          if (!Allowed(item)) return;
          // Sent for permitted items alone, and before the handler, so a listener hears of the
          // item even if the handler then fails.
          emit ItemRun(item);
          (this->*handler)(item);
        },
        this);
  });
}

void TfmMain::CreateMenus() {
  mmMenu = new QMenuBar(this);
  mmMenu->setObjectName("mmMenu");
  // Keeps the bar inside the window on every desktop; MenuHeight and the sizes built on it count
  // on it being there.
  mmMenu->setNativeMenuBar(false);
  setMenuBar(mmMenu);

  auto topMenu = [this](const char* name, const char* caption) {
    QMenu* menu = mmMenu->addMenu(QString::fromUtf8(caption));
    menu->setObjectName(name);
    // The menu and its action are separate objects; both carry the name, so either can be found by
    // it.
    menu->menuAction()->setObjectName(name);
    menu->setProperty("Tag", 0);
    return menu;
  };
  auto separator = [](QMenu* menu, const char* name) {
    QAction* line = menu->addSeparator();
    line->setObjectName(name);
    line->setProperty("Tag", 0);
    return line;
  };

  miFile = topMenu("miFile", "&File");
  miNew = AddItem(miFile, "miNew", "&New...", 0, QKeySequence(Qt::CTRL | Qt::Key_N), &TfmMain::miNewClick);
  miOpen = AddItem(miFile, "miOpen", "&Open", 0, QKeySequence(Qt::CTRL | Qt::Key_O), &TfmMain::miOpenClick);
  // Ctrl+L, the key Open always had, still opens.
  miOpen->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_O), QKeySequence(Qt::CTRL | Qt::Key_L)});
  miClose = AddItem(miFile, "miClose", "&Close", 0, {}, &TfmMain::miCloseClick);
  miN4 = separator(miFile, "miN4");
  // This separator stands above the recent files and miN1 below them. It stays hidden until
  // UpdateRecentMenu has put at least one file between the two.
  miN4->setVisible(false);
  miN1 = separator(miFile, "miN1");
  miExit = AddItem(miFile, "miExit", "E&xit", 0, {}, &TfmMain::miExitClick);

  miEdit = topMenu("miEdit", "&Edit");
  miSelectAll = AddItem(miEdit, "miSelectAll", "Select &All", 0, {}, &TfmMain::miSelectAllClick);
  miFind = AddItem(miEdit, "miFind", "&Find", 1, QKeySequence(Qt::Key_F2), &TfmMain::Find);
  miFindNext = AddItem(miEdit, "miFindNext", "Find &Next", 2, QKeySequence(Qt::Key_F3), &TfmMain::Find);

  miCommands = topMenu("miCommands", "&Commands");
  // The tags 1 to 6 are the case numbers in CommandSelect, and the pop-up menu below repeats 3 to
  // 6. A changed tag must be changed in all three places.
  miAdd = AddItem(miCommands, "miAdd", "&Add", 1, QKeySequence(Qt::CTRL | Qt::Key_A), &TfmMain::CommandSelect);
  miRebuild = AddItem(miCommands, "miRebuild", "Re&build Archive", 2, {}, &TfmMain::CommandSelect);
  miN2 = separator(miCommands, "miN2");
  miExtract =
      AddItem(miCommands, "miExtract", "&Extract", 3, QKeySequence(Qt::CTRL | Qt::Key_E), &TfmMain::CommandSelect);
  miReplace =
      AddItem(miCommands, "miReplace", "&Replace", 4, QKeySequence(Qt::CTRL | Qt::Key_R), &TfmMain::CommandSelect);
  miDelete = AddItem(miCommands, "miDelete", "&Delete", 5, QKeySequence(Qt::Key_Delete), &TfmMain::CommandSelect);
  miRename = AddItem(miCommands, "miRename", "Re&name", 6, QKeySequence(Qt::Key_F4), &TfmMain::CommandSelect);

  miTools = topMenu("miTools", "&Tools");
  miSort = miTools->addMenu("&Sort");
  miSort->setObjectName("miSort");
  miSort->menuAction()->setObjectName("miSort");
  miSort->menuAction()->setProperty("Tag", 0);
  // SortClick turns these tags into sort modes. The check marks are not kept by an exclusive
  // group: miToolsClick sets them from Options.SortMode.
  miSortOffset = AddItem(miSort, "miSortOffset", "&Offset", 1, {}, &TfmMain::SortClick);
  miSortName = AddItem(miSort, "miSortName", "&Name", 2, {}, &TfmMain::SortClick);
  miSortSize = AddItem(miSort, "miSortSize", "&Size", 3, {}, &TfmMain::SortClick);
  miSortOffset->setCheckable(true);
  miSortName->setCheckable(true);
  miSortSize->setCheckable(true);
  miOptions = AddItem(miTools, "miOptions", "&Options", 0, {}, &TfmMain::miOptionsClick);

  miHelp = topMenu("miHelp", "&Help");
  miDoHelp = AddItem(miHelp, "miDoHelp", "&Help", 0, QKeySequence(Qt::Key_F1), &TfmMain::miDoHelpClick);
  miN3 = separator(miHelp, "miN3");
  miAbout = AddItem(miHelp, "miAbout", "&About", 0, {}, &TfmMain::miAboutClick);

  pmMenu = new QMenu(this);
  pmMenu->setObjectName("pmMenu");
  // The pop-up menu has actions of its own, without shortcuts: the same key on two actions of one
  // window would be ambiguous, and Qt would then run neither.
  miPMExtract = AddItem(pmMenu, "miPMExtract", "&Extract", 3, {}, &TfmMain::CommandSelect);
  miPMReplace = AddItem(pmMenu, "miPMReplace", "&Replace", 4, {}, &TfmMain::CommandSelect);
  miPMDelete = AddItem(pmMenu, "miPMDelete", "&Delete", 5, {}, &TfmMain::CommandSelect);
  miPMRename = AddItem(pmMenu, "miPMRename", "Re&name", 6, {}, &TfmMain::CommandSelect);

  // Each rule runs when its menu opens; when the menu closes the entries are enabled
  // again so that their shortcuts reach Allowed, which runs the rule first. A rule may
  // set the entries of a menu other than its own (the pop-up menu's rule is the
  // Commands menu's), so every closed menu is released, not only the one that closes.
  struct Rule {
    QMenu* menu;
    Handler rule;
  };
  // The Help menu has no rule, since none of its entries depends on the archive or the selection.
  for (const Rule& r : {Rule{miFile, &TfmMain::miFileClick}, Rule{miEdit, &TfmMain::miEditClick},
                        Rule{miCommands, &TfmMain::miCommandsClick}, Rule{miTools, &TfmMain::miToolsClick},
                        Rule{pmMenu, &TfmMain::miCommandsClick}}) {
    // Copied out of r, because the lambdas outlive the temporary list that r refers to.
    QMenu* menu = r.menu;
    Handler rule = r.rule;
    connect(menu, &QMenu::aboutToShow, this,
            [this, menu, rule] { platform::RunHandler([&] { (this->*rule)(menu); }, this); });
    connect(menu, &QMenu::aboutToHide, this, [this, menu] { ReleaseClosedMenus(menu); });
  }
  platform::AddMenuBarKey(this, mmMenu);
}

// Enables the entries of every ruled menu that is not open. The closing menu is named by the
// caller because aboutToHide comes while it still counts as visible. Allowed passes null, so a
// menu that is open keeps its greyed entries.
void TfmMain::ReleaseClosedMenus(QMenu* closing) {
  for (QMenu* menu : {miFile, miEdit, miCommands, miTools, pmMenu})
    if (menu == closing || !menu->isVisible()) EnableAll(menu);
}

// Goes down into submenus too, so that both the Sort entry and the three entries under it are
// released.
void TfmMain::EnableAll(QMenu* menu) {
  for (QAction* item : menu->actions()) {
    item->setEnabled(true);
    if (QMenu* sub = item->menu()) EnableAll(sub);
  }
}

// Decides whether an item may run now: it finds the item's menu, runs that menu's rule, reads the
// enabled state and releases the closed menus again. For example, with no row selected the Delete
// key reaches this method, miCommandsClick disables miDelete, and the answer is false; the release
// enables miDelete again so that the next press also arrives here.
bool TfmMain::Allowed(QAction* item) {
  if (IsBusy()) return false;
  QMenu* menu = nullptr;
  Handler rule = nullptr;
  bool topEnabled = true;
  const bool inSort = miSort->actions().contains(item);
  if (miFile->actions().contains(item)) {
    menu = miFile, rule = &TfmMain::miFileClick;
  } else if (miEdit->actions().contains(item)) {
    menu = miEdit, rule = &TfmMain::miEditClick;
  } else if (miCommands->actions().contains(item)) {
    menu = miCommands, rule = &TfmMain::miCommandsClick;
  } else if (miTools->actions().contains(item) || inSort) {
    menu = miTools, rule = &TfmMain::miToolsClick;
  } else if (miHelp->actions().contains(item)) {
    menu = miHelp;
  } else if (pmMenu->actions().contains(item)) {
    menu = pmMenu, rule = &TfmMain::miCommandsClick;
    // The pop-up menu has no entry in the menu bar, so the state of the list stands in for it.
    topEnabled = lbDisplay->isEnabled();
  } else {
    // An action that sits in none of these menus is refused, so a new menu must be added to this
    // chain before its items can run.
    return false;
  }
  if (menu != pmMenu) topEnabled = menu->menuAction()->isEnabled();
  if (rule) (this->*rule)(menu);
  bool allowed = topEnabled && item->isEnabled();
  // With no archive loaded miToolsClick disables the Sort submenu but not the entries inside it,
  // so the submenu's own state has to be counted for them.
  if (inSort) allowed = allowed && miSort->menuAction()->isEnabled();
  // Must come after the answer has been read, because it enables the very entries the rule has
  // just disabled.
  ReleaseClosedMenus(nullptr);
  return allowed;
}

// Returning true stops an event here, before the watched control sees it. The filter box is
// watched for its keys, the viewport for drags and for the right mouse button.
bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edFilter && event->type() == QEvent::KeyPress) {
    // Down goes on to the rows found; Escape empties the box and shows every row.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
      lbDisplay->setFocus();
      return true;
    }
    // In an empty box Escape is not taken, and goes on to its usual handling.
    if (key->key() == Qt::Key_Escape && !edFilter->text().isEmpty()) {
      edFilter->clear();
      return true;
    }
  }
  if (watched == lbDisplay->viewport()) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      // Handled here whether the files are accepted or refused: HandleDrag has already marked the
      // event, and the list's own drag handling would change that answer.
      case QEvent::Drop: HandleDrag(event, true); return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        // The right button below the last row opens the pop-up menu for the rows that
        // are selected: it must not clear them first, as the list would.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && !lbDisplay->indexAt(mouse->position().toPoint()).isValid()) {
          event->ignore();  // left unhandled, so that the request for the pop-up menu still follows
          return true;
        }
        break;
      }
      default: break;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfmMain::closeEvent(QCloseEvent* event) {
  // While a command runs (it lets the window handle its messages between items) the
  // window stays: closing it would hide a rebuild or an add that still goes on to its
  // end. The find dialog's busy state does not hold the window.
  if (busyDepth_ > findDialogs_) {
    // With busyDepth_ 2 and findDialogs_ 1 the window stays; with 1 and 1 it closes.
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

// A null object, or one without the property, gives 0, a value that neither CommandSelect nor
// SortClick acts on.
int TfmMain::TagOf(const QObject* item) { return item ? item->property("Tag").toInt() : 0; }

// --- start-up and layout -----------------------------------------------------------

void TfmMain::FormCreate(QObject*) {
  setWindowTitle(kCaption);
  platform::SetApplicationTitle(kCaption);
  Status(kReady);
  setWindowIcon(QApplication::windowIcon());
  // Centres the window by the designed frame, since the real one is not known before the first
  // show. On a screen 1920 wide, an outer width of 340 gives 960 - 170 = 790 for the left edge.
  // Without a screen the position is left alone.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    const int outerWidth = ClientWidth() + kFrameWidth;
    const int outerHeight = ClientHeight() + kFrameHeight;
    move(area.width() / 2 - outerWidth / 2, area.height() / 2 - outerHeight / 2);
    platform::KeepOnScreen(this);
  }
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // Must come before an archive is opened: RememberRecent adds to Options.RecentFiles and saves
  // the result, and with the stored list not yet loaded it would overwrite that list with the one
  // new file.
  LoadSettings();
  // Argument 0 is the program itself. Argument 1 is the archive to open; further arguments are
  // ignored, and a file that does not exist is passed over without a message.
  if (arguments_.size() > 1) {
    const std::string path = LocalPath(platform::AbsoluteSystemPath(arguments_.at(1)));
    if (!path.empty() && platform::FileExists(path)) DoOpenArchive(path);
  }
}

int TfmMain::ClientWidth() const { return width(); }
// Leaves out the menu bar but still includes the status bar, which FormResize subtracts by itself.
int TfmMain::ClientHeight() const { return height() - MenuHeight(); }

int TfmMain::MenuHeight() const {
  // As the main window's layout places the menu bar, also before the first show.
  return mmMenu->hasHeightForWidth() ? mmMenu->heightForWidth(width()) : mmMenu->sizeHint().height();
}

void TfmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  platform::RunHandler([this] { FormResize(this); }, this);
}

// Fits the filter box and the list to the window, 8 pixels in from either side, hence the 16.
// Sizes are held at 0 or more, as a very small window would make them negative.
void TfmMain::FormResize(QObject*) {
  const int listHeight = ClientHeight() - sbStatusBar->height() - 25 - kFilterSpace;
  const int listWidth = ClientWidth() - 16;
  edFilter->setGeometry(8, kFilterTop, std::max(listWidth, 0), kFilterHeight);
  lbDisplay->setGeometry(8, kListTop, std::max(listWidth, 0), std::max(listHeight, 0));
  // The headings are painted at the column positions, which depend on the list's width, so they
  // must be drawn again.
  client->update();
  // The outer width: the client width and the designed frame.
  sbStatusBar->SetPanel0Width(ClientWidth() + kFrameWidth - 125);
}

void TfmMain::FormPaint(QPainter& canvas) {
  QFont bold = canvas.font();
  bold.setBold(true);
  canvas.setFont(bold);
  canvas.setBrush(Qt::NoBrush);
  canvas.setPen(palette().color(QPalette::WindowText));
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
  const int top = kHeadingTop;
  // Column positions count from the list's left edge, which lies at 8 in the client area; the
  // heading text starts 2 pixels further in.
  const int offsetAt = 10 + OffsetColumn();
  const int sizeAt = 10 + SizeColumn();
  struct Heading {
    QRect rect;
    const char* text;
    int mode;
  };
  // The first rectangle starts at 10 and is offsetAt - 15 wide, so it ends 5 pixels before the
  // Offset heading. Each heading carries the mode that HeadingAt returns for its column, and the
  // two must agree.
  const Heading headings[] = {{QRect(10, top, offsetAt - 15, 16), "File Name", kSortByName},
                              {QRect(offsetAt, top, 70, 16), "Offset", kSortByOffset},
                              {QRect(sizeAt, top, 70, 16), "Size", kSortBySize}};
  const QFontMetrics metrics(bold);
  for (const Heading& h : headings) {
    canvas.drawText(h.rect, flags, h.text);
    if (!Archive.Loaded || h.mode != Options.SortMode) continue;
    // A small triangle after the heading the list is sorted by.
    const int x = h.rect.left() + metrics.horizontalAdvance(h.text) + 4;
    const int y = top + metrics.ascent() / 2 + 1;
    const QPoint triangle[] = {QPoint(x, y - 2), QPoint(x + 6, y - 2), QPoint(x + 3, y + 2)};
    // Text is drawn with the pen. Without this save and the restore after the triangle, the
    // headings that follow would be drawn with no pen and not appear.
    canvas.save();
    canvas.setBrush(palette().color(QPalette::WindowText));
    canvas.setPen(Qt::NoPen);
    canvas.drawPolygon(triangle, 3);
    canvas.restore();
  }
}

// Gives the sort mode of the heading at a point, or -1 outside the band between kHeadingTop and
// the list. Borders belong to the column on their right: with OffsetColumn() at 200, x = 207 is
// still the name and x = 208 is the offset. The last column reaches to the list's right edge.
int TfmMain::HeadingAt(const QPoint& pos) const {
  if (pos.y() < kHeadingTop || pos.y() >= kListTop || pos.x() < 8 || pos.x() >= 8 + lbDisplay->width()) return -1;
  if (pos.x() < 8 + OffsetColumn()) return kSortByName;
  if (pos.x() < 8 + SizeColumn()) return kSortByOffset;
  return kSortBySize;
}

// The pixels by which the list is wider than designed: 40 for a list 40 pixels wider, and 0, not a
// negative number, for a narrower one.
int TfmMain::ExtraWidth() const { return std::max(0, lbDisplay->width() - (kClientWidth - 16)); }

void TfmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window can be shown more than once; the focus and the position are set just the first time,
  // so that later shows leave the user's own choice alone.
  if (placed_) return;
  placed_ = true;
  // The list has the keyboard at the start, also after an archive opened before the show.
  lbDisplay->setFocus();
  // The frame is known only once the window manager has framed the window.
  QTimer::singleShot(0, this, [this] { platform::KeepOnScreen(this); });
}

// --- status and busy state -----------------------------------------------------------

void TfmMain::Status(const QString& message) {
  sbStatusBar->SetPanelText(0, message);
  emit StatusShown(message);
}

// Counts nested busy periods, and changes the controls only on the step from 0 to 1 and on the
// step back to 0. A command that opens an archive inside its own busy period goes 1, 2, 1 without
// any flicker. A surplus Working(false) at 0 is ignored, so the count never goes below zero.
void TfmMain::Working(bool busy) {
  if (busy) {
    if (busyDepth_++ > 0) return;
  } else {
    if (busyDepth_ == 0 || --busyDepth_ > 0) return;
  }
  const bool enable = busyDepth_ == 0;
  const bool hadFocus = lbDisplay->hasFocus();
  // Disabled, the list would hand the focus on to the filter box: the box is disabled
  // first, and gets the focus back afterwards only when it had it.
  if (!enable) filterHadFocus_ = edFilter->hasFocus();
  edFilter->setEnabled(enable);
  lbDisplay->setEnabled(enable);
  for (QMenu* menu : {miFile, miEdit, miCommands, miTools, miHelp}) menu->menuAction()->setEnabled(enable);
  if (enable) {
    // Qt keeps override cursors on a stack. One is set on the way in and one is taken off on the
    // way out, so the two calls must stay paired.
    QApplication::restoreOverrideCursor();
    if (filterHadFocus_)
      edFilter->setFocus();
    else if (hadFocus || (isActiveWindow() && !QApplication::focusWidget()))
      lbDisplay->setFocus();
  } else {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
}

void TfmMain::ErrorBox(const QString& message) {
  platform::dialogs().Show(this, platform::MsgType::kError, platform::MsgButtons::kOk, message);
}

// --- the list --------------------------------------------------------------------------

int TfmMain::RowCount() const { return model_->Count(); }

std::string TfmMain::RowText(int row) const { return std::string(model_->Row(row)); }

// The index of the entry in Archive.Entries, read back from the row's own text. It is not the row
// number: sorting and filtering move rows, but the index stays with the entry.
std::int32_t TfmMain::GetFileIndex(int row) const { return coffrane::GetFileIndex(model_->Row(row)); }

// The selected rows as pairs of first and last row, ascending and without overlap. The methods
// below that count or list the selection rely on both.
std::vector<std::pair<int, int>> TfmMain::SelectedSpans() const {
  std::vector<std::pair<int, int>> ranges;
  for (const QItemSelectionRange& range : lbDisplay->selectionModel()->selection())
    if (range.isValid()) ranges.emplace_back(range.top(), range.bottom());
  std::sort(ranges.begin(), ranges.end());
  // Ranges may overlap: each row once.
  std::vector<std::pair<int, int>> spans;
  int next = 0;
  for (auto [top, bottom] : ranges) {
    // next is the first row not yet covered. Ranges 2-5, 3-4 and 4-8 give 2-5 and then next = 6;
    // 3-4 lies wholly before 6 and adds nothing; 4-8 is cut to 6-8.
    const int from = std::max(top, next);
    if (bottom >= from) spans.emplace_back(from, bottom);
    next = std::max(next, bottom + 1);
  }
  return spans;
}

std::vector<int> TfmMain::SelectedRows() const {
  std::vector<int> rows;
  for (auto [first, last] : SelectedSpans())
    for (int row = first; row <= last; ++row) rows.push_back(row);
  return rows;
}

// Adds up the lengths of the spans without visiting the rows: 2-5 and 6-8 make 4 + 3 = 7.
int TfmMain::SelectedCount() const {
  int count = 0;
  for (auto [first, last] : SelectedSpans()) count += last - first + 1;
  return count;
}

bool TfmMain::RowSelected(int row) const { return lbDisplay->selectionModel()->isRowSelected(row, QModelIndex()); }

// The row the keyboard stands on, or -1. It need not be selected, as after a filter that hides the
// whole selection.
int TfmMain::CurrentRow() const {
  const QModelIndex current = lbDisplay->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// The topmost selected row, or -1 when there is none. With several rows selected the others are
// ignored.
int TfmMain::TheSelectedRow() const {
  const std::vector<std::pair<int, int>> spans = SelectedSpans();
  return spans.empty() ? -1 : spans.front().first;
}

// A row outside the list is ignored, so a caller may pass a position kept from before the list
// became shorter.
void TfmMain::SelectOnly(int row) {
  if (row < 0 || row >= RowCount()) return;
  const QModelIndex index = model_->index(row, 0);
  lbDisplay->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  lbDisplay->scrollTo(index);
}

// For an archive of 3000 entries this reads "3000 files", or "12/3000 files" when a filter leaves
// 12 in sight.
QString TfmMain::FilesText() const {
  if (FilterText().isEmpty()) return QString("%1 files").arg(Archive.EntryCount);
  return QString("%1/%2 files").arg(RowCount()).arg(Archive.EntryCount);
}

QString TfmMain::SelectionText() const { return QString("%1 (%2)").arg(FilesText()).arg(SelectedCount()); }

// Gives the name only when it does not fit its column, and otherwise nothing. The bold font and
// the width must match those in lbDisplayDrawItem, or the tip would not go with the ellipsis.
QString TfmMain::RowToolTip(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  const QString name = AnsiToQString(coffrane::SplitRowText(model_->Row(row)).name);
  QFont bold = lbDisplay->font();
  bold.setBold(true);
  const int width = OffsetColumn() - kColumnGap - kNameColumn;
  return QFontMetrics(bold).horizontalAdvance(name) > width ? name : QString();
}

void TfmMain::SetSelectionText() { sbStatusBar->SetPanelText(1, SelectionText()); }

void TfmMain::lbDisplayClick(QObject*) { SetSelectionText(); }

void TfmMain::miSelectAllClick(QObject*) {
  if (RowCount() > 0) {
    // Keeps the selection signal from writing the status text as well; it is written once below.
    quietSelection_ = true;
    // The rows shown: those the filter hides are not in the list.
    lbDisplay->selectAll();
    quietSelection_ = false;
  }
  SetSelectionText();
}

// Paints one row with the pen and brush already set on the canvas. The background is filled before
// the row is checked, so a row outside the list still gets a clean background and no text.
void TfmMain::lbDisplayDrawItem(QPainter& canvas, int index, const QRect& rect, bool) {
  canvas.fillRect(rect, canvas.brush());
  if (index < 0 || index >= RowCount()) return;
  const coffrane::TRowFields fields = coffrane::SplitRowText(model_->Row(index));
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
  const int L = rect.left(), T = rect.top();
  // Each field is cut at the start of the next column, less a small gap, so that a long
  // name (24 wide characters in bold) never runs into the offset digits.
  const auto field = [&](int from, int to, const QString& text) {
    const QRect column(L + from, T + 1, std::max(to - from, 0), rect.height() - 1);
    canvas.save();
    // Narrows the clip already in force instead of replacing it, so that a partly visible row does
    // not paint outside the area being drawn.
    canvas.setClipRect(column, Qt::IntersectClip);
    canvas.drawText(column, flags, text);
    canvas.restore();
  };
  // QRect::right() is the last pixel inside, not the one after it: a row at 0 that is 300 wide has
  // right() 299, and the end is 300.
  const int end = rect.right() + 1 - L;
  QFont font = canvas.font();
  font.setBold(true);
  canvas.setFont(font);
  // A name too long for its column ends in an ellipsis; its tool tip shows it whole.
  const int nameEnd = OffsetColumn() - kColumnGap;
  field(kNameColumn, nameEnd,
        QFontMetrics(font).elidedText(AnsiToQString(fields.name), Qt::ElideRight, nameEnd - kNameColumn));
  font.setBold(false);
  canvas.setFont(font);
  field(OffsetColumn(), SizeColumn() - kColumnGap,
        QString::fromLatin1(fields.offset.data(), static_cast<qsizetype>(fields.offset.size())));
  field(SizeColumn(), end, QString::fromLatin1(fields.size.data(), static_cast<qsizetype>(fields.size.size())));
}

// --- the open archive ------------------------------------------------------------------

void TfmMain::DoOpenArchive(std::string path) {
  // The busy state lasts to the end of the method, so the message boxes below are shown within it.
  TWorkingGuard busy(*this);
  // path is a copy, so closing the record cannot change it even if the caller passed one of the
  // record's own fields. The old archive is gone from here on, whether or not the new one loads.
  CloseArchive();
  coffrane::TOpenOutcome result;
  platform::RecoveryOutcome recovery;
  try {
    result = coffrane::LoadArchive(path, Archive, &recovery);
  } catch (...) {
    // The name has to be taken before the record it comes from is closed on the next line.
    const QString dirFile = FromLocalPath(DirectoryFile());
    coffrane::CloseArchiveRecord(Archive);
    platform::RethrowNamed(dirFile);
  }
  // A refusal is an expected answer, not an exception. The list and the caption were already
  // cleared by CloseArchive, so just the record, which may be partly filled, is closed again.
  if (!result) {
    coffrane::CloseArchiveRecord(Archive);
    ErrorBox(FromLocalPath(result.refusal));
    return;
  }
  UpdateDisplay();
  setWindowTitle(OpenCaption());
  // Reached only after a successful load, so a refused file does not enter the list of recent
  // files.
  RememberRecent(Archive.IMGFile);
  Status("Archive loaded.");
  // Opening changed the archive, or found side files it kept: the user is told.
  if (const std::string text = coffrane::RecoveryReport(Archive.IMGFile, recovery); !text.empty())
    platform::dialogs().Show(this,
                             recovery.kept.empty() ? platform::MsgType::kInformation : platform::MsgType::kWarning,
                             platform::MsgButtons::kOk, FromLocalPath(text));
}

QString TfmMain::OpenCaption() const {
  // The kind comes first: window managers cut a long caption in the middle or at the
  // end, and the kind must stay readable in the narrow window.
  return QString("%1: %2 - Coffrane - Brindlecot")
      .arg(QString::fromStdString(coffrane::ArchiveKindName(Archive.Kind)),
           FromLocalPath(platform::ExtractFileName(Archive.IMGFile)));
}

// The file that holds the directory: the DIR file, or the IMG file itself when the archive has no
// separate one.
std::string TfmMain::DirectoryFile() const { return Archive.DIRFile.empty() ? Archive.IMGFile : Archive.DIRFile; }

void TfmMain::OpenArchive() {
  platform::FileDialogRequest request;
  request.title = "Open...";
  request.filter = "GTA3 Archive (*.img)|*.img";
  request.initialDir = FromLocalPath(Options.LastOpenDir);
  request.mustExist = true;
  const std::optional<QString> chosen = platform::dialogs().OpenFile(this, request);
  // Nothing has been changed yet, so on a cancelled dialog the open archive stays open.
  if (!chosen || chosen->isEmpty()) return;
  const std::string path = LocalPath(*chosen);
  // Set before the load, so the next dialog starts in this folder even if the file is refused.
  Options.LastOpenDir = platform::ExtractFilePath(path);
  DoOpenArchive(path);
}

void TfmMain::NewArchive() {
  using coffrane::TArchiveKind;
  platform::ChoiceRequest kind;
  kind.caption = "New Archive...";
  kind.prompt = "Which game is the new archive for?";
  kind.choices = {"&GTA3/VC: an IMG file and a DIR file beside it", "&San Andreas: one IMG file (VER2)"};
  // Offers the kind of the archive now open, and the first kind when none is open.
  kind.initial = Archive.Loaded && Archive.Kind == TArchiveKind::kSA ? 1 : 0;
  const std::optional<int> chosen = platform::dialogs().Choose(this, kind);
  if (!chosen) return;
  // The answer is a position in kind.choices, so the order of the choices there must be kept in
  // step with this test.
  const TArchiveKind newKind = *chosen == 1 ? TArchiveKind::kSA : TArchiveKind::kGTA3;

  platform::FileDialogRequest request;
  request.title = "New Archive...";
  request.filter = newKind == TArchiveKind::kSA ? "San Andreas Archive (*.img)|*.img" : "GTA3 Archive (*.img)|*.img";
  request.initialDir = FromLocalPath(Options.LastOpenDir);
  request.defaultExt = "img";
  const std::optional<QString> file = platform::dialogs().SaveFile(this, request);
  if (!file || file->isEmpty()) return;
  const std::string path = LocalPath(*file);
  coffrane::CommandResult made;
  {
    // The block ends the busy state before a refusal is shown; DoOpenArchive starts a busy period
    // of its own.
    TWorkingGuard busy(*this);
    platform::NameFailures(*file, [&] { made = coffrane::CreateArchive(path, newKind); });
  }
  // An existing file is never replaced: the archive that is open stays open.
  if (!made) {
    ErrorBox(FromLocalPath(made.refusal));
    return;
  }
  Options.LastOpenDir = platform::ExtractFilePath(path);
  DoOpenArchive(path);
  // DoOpenArchive shows its own refusal and leaves Archive unloaded, so this text replaces its
  // status only after a success.
  if (Archive.Loaded) Status("Archive created.");
}

// Empties the record, the list, the caption and the selection panel. The filter text is left as it
// is, so it also applies to the next archive opened.
void TfmMain::CloseArchive() {
  coffrane::CloseArchiveRecord(Archive);
  quietSelection_ = true;
  model_->SetRows({});
  quietSelection_ = false;
  setWindowTitle(kCaption);
  Status("Archive closed.");
  sbStatusBar->SetPanelText(1, QString());
}

// Makes the rows in sort order and then drops those whose name lacks the filter text, keeping the
// order. If entries 4, 0 and 7 are sorted that way and the filter matches 4 and 7, the result is
// two rows that still carry the indexes 4 and 7.
TRowTexts TfmMain::VisibleRows() const {
  TRowTexts rows = coffrane::BuildRows(Archive.Entries, Options.SortMode, collator_);
  const QString filter = FilterText();
  if (filter.isEmpty()) return rows;
  TRowTexts shown;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const coffrane::TRowFields fields = coffrane::SplitRowText(rows[row]);
    // Compared as Unicode text, so that upper and lower case also match for accented letters.
    if (!AnsiToQString(fields.name).contains(filter, Qt::CaseInsensitive)) continue;
    const std::int32_t index = coffrane::GetFileIndex(rows[row]);
    shown.push_back(index, Archive.Entries[static_cast<std::size_t>(index)]);
  }
  return shown;
}

// Shows the archive anew and selects the same row number as before, not the same entry: with row 5
// current, row 5 is selected after a sort, whatever entry is there now. The number must be read
// before the rows are replaced. With no current row, the first one is selected.
void TfmMain::UpdateDisplay() {
  const int position = std::max(CurrentRow(), 0);
  quietSelection_ = true;
  model_->SetRows(VisibleRows());
  sbStatusBar->SetPanelText(1, FilesText());
  SelectOnly(position);
  quietSelection_ = false;
  client->update();
}

QString TfmMain::FilterText() const { return edFilter->text(); }

// Setting the text that is already there sends no textChanged, and so does not filter again.
void TfmMain::SetFilter(const QString& text) { edFilter->setText(text); }

// Replaces the rows while keeping the selection on the same entries. Row numbers mean nothing
// after the change, so the selection is remembered as entry indexes and looked up again. With no
// archive loaded the text just waits in the box until VisibleRows uses it.
void TfmMain::ApplyFilter() {
  if (!Archive.Loaded) return;
  std::set<std::int32_t> selected;
  for (int row : SelectedRows()) selected.insert(GetFileIndex(row));
  const int current = CurrentRow();
  const std::int32_t currentIndex = current >= 0 ? GetFileIndex(current) : -1;
  quietSelection_ = true;
  model_->SetRows(VisibleRows());
  // The entries that stay in sight stay selected; those the filter hides are no longer
  // selected, so that no command acts on a row the user cannot see.
  QItemSelection kept;
  int currentRow = -1;
  for (int row = 0; row < RowCount(); ++row) {
    const std::int32_t index = GetFileIndex(row);
    if (selected.count(index)) kept.select(model_->index(row, 0), model_->index(row, 0));
    if (index == currentIndex) currentRow = row;
  }
  if (kept.isEmpty()) {
    // Nothing the user chose is in sight: nothing is selected, so that no command acts
    // on a row the user did not choose.
    lbDisplay->selectionModel()->clearSelection();
    // Gives the keyboard a row to start from; NoUpdate moves the current row without selecting it.
    if (RowCount() > 0)
      lbDisplay->selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
  } else {
    // The current entry was hidden while other selected ones remain. With entries 3 and 9
    // selected, 3 current and only 9 left at row 0, the current row becomes 0.
    if (currentRow < 0) currentRow = kept.first().top();
    lbDisplay->selectionModel()->setCurrentIndex(model_->index(currentRow, 0), QItemSelectionModel::NoUpdate);
    lbDisplay->selectionModel()->select(kept, QItemSelectionModel::ClearAndSelect);
    lbDisplay->scrollTo(model_->index(currentRow, 0));
  }
  quietSelection_ = false;
  SetSelectionText();
}

// Translates the menu tags into sort modes. Another tag leaves the mode unchanged, and the list is
// still shown anew.
void TfmMain::SortClick(QObject* sender) {
  const int tag = TagOf(sender);
  if (tag == 1)
    Options.SortMode = kSortByOffset;
  else if (tag == 2)
    Options.SortMode = kSortByName;
  else if (tag == 3)
    Options.SortMode = kSortBySize;
  UpdateDisplay();
  Status("List sorted.");
}

// Used by the headings. Choosing the current mode again sorts the same way once more; it does not
// turn the order round.
void TfmMain::SortBy(int mode) {
  Options.SortMode = mode;
  UpdateDisplay();
  Status("List sorted.");
}

// --- recent files and drops ------------------------------------------------------------

void TfmMain::RememberRecent(const std::string& path) {
  std::vector<std::string> list = platform::AddRecentFile(Options.RecentFiles, path);
  // An unchanged list needs neither a write to the store nor a new menu.
  if (list == Options.RecentFiles) return;
  Options.RecentFiles = std::move(list);
  SaveRecentSettings();
  UpdateRecentMenu();
}

void TfmMain::UpdateRecentMenu() {
  for (QAction* item : miRecent) {
    miFile->removeAction(item);
    // Deleted later, not now: a click on a recent file can lead through DoOpenArchive and
    // RememberRecent to this very place, while that item is still sending its signal.
    item->deleteLater();
  }
  miRecent.clear();
  const QFontMetrics metrics(miFile->font());
  for (std::size_t i = 0; i < Options.RecentFiles.size(); ++i) {
    const QString path = FromLocalPath(Options.RecentFiles[i]);
    // The status tip and the tool tip name the file in full.
    auto* item = new QAction(platform::RecentItemText(i + 1, path, &metrics, 400), miFile);
    item->setObjectName(QString("miRecent%1").arg(i + 1));
    item->setProperty("Tag", 0);
    // miRecentClick reads the path from here, since the caption is made for display and limited in
    // width.
    item->setProperty("Path", path);
    item->setToolTip(path);
    item->setStatusTip(path);
    // Inserting each item before miN1 keeps the order of the list. Being in miFile is also what
    // lets Allowed find the item.
    miFile->insertAction(miN1, item);
    Connect(item, &TfmMain::miRecentClick);
    miRecent.push_back(item);
  }
  miN4->setVisible(!miRecent.empty());
}

void TfmMain::miRecentClick(QObject* sender) {
  const QString path = sender ? sender->property("Path").toString() : QString();
  if (path.isEmpty()) return;
  const std::string file = LocalPath(path);
  // A file that is gone is taken off the list, and the archive now open stays open. path and file
  // are local copies, so they remain valid when UpdateRecentMenu removes the item that was
  // clicked.
  if (!platform::FileExists(file)) {
    Options.RecentFiles = platform::RemoveRecentFile(Options.RecentFiles, file);
    SaveRecentSettings();
    UpdateRecentMenu();
    ErrorBox(QString("The archive %1 no longer exists; it has been taken off the list of recent files.").arg(path));
    return;
  }
  Options.LastOpenDir = platform::ExtractFilePath(file);
  DoOpenArchive(file);
}

namespace {

// The local files of a drag, in their order; empty when it carries anything else.
QStringList DraggedFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    files.push_back(platform::SystemPath(url.toLocalFile()));
  }
  return files;
}

}  // namespace

// Decides what may be dropped, during the drag and again at the drop. Over the list of an open
// archive any number of regular files is accepted, to be added, and this includes an .img file.
// Elsewhere, or with no archive open, it takes exactly one file ending in .img, in any case, to be
// opened.
bool TfmMain::AcceptsDrop(const QStringList& files, bool onList) const {
  if (IsBusy() || files.isEmpty()) return false;
  for (const QString& file : files)
    if (!platform::IsRegularFile(LocalPath(file))) return false;  // folders are not added
  if (onList && Archive.Loaded) return true;
  return files.size() == 1 && files.front().endsWith(".img", Qt::CaseInsensitive);
}

void TfmMain::DropFiles(const QStringList& files, bool onList) {
  // Asked here as well, so that a direct call is held to the same rules and files.front() below
  // has an element.
  if (!AcceptsDrop(files, onList)) return;
  if (onList && Archive.Loaded) {
    AddPaths(files);
    return;
  }
  const std::string path = LocalPath(files.front());
  Options.LastOpenDir = platform::ExtractFilePath(path);
  DoOpenArchive(path);
}

bool TfmMain::HandleDrag(QEvent* event, bool onList) {
  // The enter and move events are both derived from QDropEvent, so the cast holds for the three
  // event types that are passed in.
  auto* drop = static_cast<QDropEvent*>(event);
  const QStringList files = DraggedFiles(drop->mimeData());
  if (!AcceptsDrop(files, onList)) {
    drop->ignore();
    return false;
  }
  // The source is told that the files are copied; with a move it might delete its own.
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (event->type() == QEvent::Drop) {
    activateWindow();
    platform::RunHandler([&] { DropFiles(files, onList); }, this);
  }
  return true;
}

void TfmMain::dragEnterEvent(QDragEnterEvent* event) { HandleDrag(event, false); }
void TfmMain::dragMoveEvent(QDragMoveEvent* event) { HandleDrag(event, false); }
void TfmMain::dropEvent(QDropEvent* event) { HandleDrag(event, false); }

// --- menus -------------------------------------------------------------------------------

void TfmMain::miFileClick(QObject*) { miClose->setEnabled(Archive.Loaded); }

void TfmMain::miEditClick(QObject*) {
  miSelectAll->setEnabled(Archive.Loaded);
  miFind->setEnabled(Archive.Loaded);
  miFindNext->setEnabled(Archive.Loaded);
}

// Serves both the Commands menu and the pop-up menu. The order matters: eight entries are first
// set by whether anything is selected, then replace and rename are taken back unless exactly one
// row is. With 3 rows selected, extract and delete stay enabled; with none, all eight are off.
void TfmMain::miCommandsClick(QObject*) {
  miAdd->setEnabled(Archive.Loaded);
  miRebuild->setEnabled(Archive.Loaded);
  const int selected = SelectedCount();
  for (QAction* item : {miExtract, miDelete, miReplace, miRename, miPMExtract, miPMDelete, miPMReplace, miPMRename})
    item->setEnabled(selected > 0);
  if (selected != 1)
    for (QAction* item : {miReplace, miRename, miPMReplace, miPMRename}) item->setEnabled(false);
}

void TfmMain::miToolsClick(QObject*) {
  miSort->menuAction()->setEnabled(Archive.Loaded);
  // A click on a checkable entry toggles its mark, so the marks are cleared and set afresh from
  // Options.SortMode each time.
  miSortOffset->setChecked(false);
  miSortName->setChecked(false);
  miSortSize->setChecked(false);
  if (Options.SortMode == kSortByOffset) miSortOffset->setChecked(true);
  if (Options.SortMode == kSortByName) miSortName->setChecked(true);
  if (Options.SortMode == kSortBySize) miSortSize->setChecked(true);
}

void TfmMain::miNewClick(QObject*) { NewArchive(); }

void TfmMain::miOpenClick(QObject*) { OpenArchive(); }

void TfmMain::miCloseClick(QObject*) { CloseArchive(); }

void TfmMain::miExitClick(QObject*) {
  // The folders and the search text are not lost here; FormDestroy saves them when the window is
  // destroyed.
  CloseArchive();
  close();
}

// Runs the command that the entry's tag stands for, so an entry of the Commands menu and its twin
// in the pop-up menu do the same. A sender that is not an action, or an unknown tag, does nothing.
void TfmMain::CommandSelect(QObject* sender) {
  if (!qobject_cast<QAction*>(sender)) return;
  switch (TagOf(sender)) {
    case 1: AddFiles(); break;
    case 2: RebuildArchive(); break;
    case 3: ExtractFiles(); break;
    case 4: ReplaceFile(); break;
    case 5: DeleteFiles(); break;
    case 6: RenameFile(); break;
    default: break;
  }
}

}  // namespace coffrane
