#include "pictorn/ui/viewer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <algorithm>

#include "pictorn/dictionary/decode.h"
#include "pictorn/ui/picture_view.h"
#include "pictorn/ui/zoom.h"
#include "platform/qt/ansi_text.h"
#include "platform/qt/error_report.h"
#include "platform/qt/forms.h"
#include "platform/qt/local_path.h"
#include "platform/qt/screen_fit.h"

namespace pictorn {
namespace {
QList<TfmViewer*>& LiveViewers() {
  static QList<TfmViewer*> viewers;
  return viewers;
}
}  // namespace

QString ViewName(TView view) {
  switch (view) {
    case TView::kTexture: return "[Texture]";
    case TView::kAlpha: return "[Alpha]";
    case TView::kWithAlpha: return "[Texture with alpha]";
  }
  return {};
}

void DecodeView(const std::string& fileName, const TTexture& texture, TView view, Picture24& picture) {
  if (view != TView::kWithAlpha) {
    DecodeTexture(fileName, texture, view == TView::kAlpha, picture);
    return;
  }
  Picture24 colours, alpha;
  DecodeTexture(fileName, texture, false, colours);
  DecodeTexture(fileName, texture, true, alpha);
  picture = OverCheckerboard(colours, alpha);
}

TfmViewer::TfmViewer(QWidget* owner) : QWidget(owner, Qt::Tool) {
  setObjectName("fmViewer");
  setWindowTitle("Viewer");
  // A viewer never keeps the program running after its main window has closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  imgView_ = new TImage(this);
  imgView_->setObjectName("imgView");
  imgView_->SetSparePattern(true);
  lblStatus_ = new QLabel(this);
  lblStatus_->setObjectName("lblStatus");
  lblStatus_->setContentsMargins(4, 1, 4, 1);
  lblStatus_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  connect(imgView_, &TImage::zoomChanged, this, [this] { FitWindowToZoom(); });

  // The keys of picture viewers: Escape closes, Ctrl++ and Ctrl+- zoom in steps, Ctrl+0
  // fits the picture to the window, Ctrl+1 shows it at 1:1; the same on the pop-up menu.
  // The zoom keeps the point at the centre of the window where it is (the wheel the one
  // under the mouse), and the scroll keys move a picture larger than the window.
  struct Key {
    const char* caption;
    QList<QKeySequence> keys;
    std::function<void()> run;
  };
  const Key keys[] = {
      {"Zoom &in",
       {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
       [this] { imgView_->ZoomIn(); }},
      {"Zoom &out", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { imgView_->ZoomOut(); }},
      {"&Fit", {QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { imgView_->ZoomToFit(); }},
      {"&1:1", {QKeySequence(Qt::CTRL | Qt::Key_1)}, [this] { imgView_->SetZoom(1); }},
      {"&Close", {QKeySequence(Qt::Key_Escape)}, [this] { close(); }},
  };
  for (const Key& key : keys) {
    auto* action = new QAction(key.caption, this);
    action->setShortcuts(key.keys);
    connect(action, &QAction::triggered, this, [this, run = key.run] { platform::RunHandler(run, this); });
    addAction(action);
  }
  setContextMenuPolicy(Qt::ActionsContextMenu);
  // The window itself takes the keys: nothing in it has a focus of its own.
  setFocusPolicy(Qt::StrongFocus);

  tmrDestroy = new QTimer(this);
  tmrDestroy->setObjectName("tmrDestroy");
  tmrDestroy->setInterval(100);
  tmrDestroy->setSingleShot(true);
  connect(tmrDestroy, &QTimer::timeout, this, [this] { platform::RunHandler([this] { tmrDestroyTimer(); }, this); });
  LiveViewers().append(this);
  platform::RunHandler([this] { FormCreate(); }, this);
}

TfmViewer::~TfmViewer() { LiveViewers().removeAll(this); }

const QList<TfmViewer*>& TfmViewer::Viewers() { return LiveViewers(); }

void TfmViewer::DestroyAll() {
  const QList<TfmViewer*> viewers = LiveViewers();
  qDeleteAll(viewers);
}

const Picture24& TfmViewer::ViewBitmap() const { return imgView_->Picture(); }

void TfmViewer::FormCreate() {
  setWindowIcon(QApplication::windowIcon());
  imgView_->Picture() = Picture24(132, 80);  // black
  resize(132, 80 + lblStatus_->sizeHint().height());
}

void TfmViewer::DrawTex(const TDictionary& Dictionary, int Index, TView View) {
  const TTexture& texture = Dictionary.Textures.at(static_cast<std::size_t>(Index));
  name_ = platform::AnsiToQString(texture.Name);
  view_ = View;
  setWindowTitle(name_ + " " + ViewName(View) + " - Pictorn - " + platform::FromLocalPath(Dictionary.Title) +
                 " - Brindlecot");
  Picture24& picture = imgView_->Picture();
  picture = Picture24(texture.Width, texture.Height);
  platform::NameFailures(platform::FromLocalPath(Dictionary.FileName),
                         [&] { DecodeView(Dictionary.FileName, texture, View, picture); });
  // A picture larger than the screen opens zoomed to fit the room a window has there.
  winId();
  const QRect area = platform::AvailableArea(this);
  const QMargins margins = platform::FrameMarginsOf(this);
  const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
  const QSize room(area.width() - frame.width(), area.height() - frame.height() - lblStatus_->sizeHint().height());
  const QSize full(texture.Width, texture.Height);
  if (!area.isEmpty() && (full.width() > room.width() || full.height() > room.height()))
    imgView_->SetZoom(FitZoom(full, room));
  else
    imgView_->SetZoom(1);
  FitWindowToZoom();
  platform::CentreOnScreen(this);
  Cascade();
  platform::KeepOnScreen(this);
  setFocus(Qt::OtherFocusReason);
}

void TfmViewer::FitWindowToZoom() {
  const QSize shown = imgView_->FitMode() ? imgView_->size() : imgView_->ShownSize();
  const int status = lblStatus_->sizeHint().height();
  const QRect area = platform::AvailableArea(this);
  const QMargins margins = platform::FrameMarginsOf(this);
  const QSize room = area.isEmpty()
                         ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)
                         : area.size() - QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
  // Wide enough for the whole status line too, where the screen allows; a picture larger
  // than the room scrolls, and the window makes room for the bars beside it as well.
  const int extent = imgView_->BarExtent();
  bool horizontal = false, vertical = false;
  QSize client;
  for (int pass = 0; pass < 3; ++pass) {
    client = QSize(std::max({shown.width() + (vertical ? extent : 0), kMinClientWidth, StatusWidth()}),
                   shown.height() + (horizontal ? extent : 0) + status)
                 .boundedTo(room);
    horizontal = shown.width() > client.width() - (vertical ? extent : 0);
    vertical = shown.height() > client.height() - status - (horizontal ? extent : 0);
  }
  if (client != size()) resize(client);
  if (isVisible()) platform::KeepOnScreen(this);
  UpdateStatus();
  update();
}

QString TfmViewer::StatusText() const {
  const Picture24& picture = imgView_->Picture();
  return name_ + "  " + ViewName(view_) + "  " + QString::number(picture.Width) + " x " +
         QString::number(picture.Height) + "  " + ZoomText(imgView_->Zoom()) + (imgView_->FitMode() ? " (fit)" : "");
}

int TfmViewer::StatusWidth() const {
  const QMargins margins = lblStatus_->contentsMargins();
  return lblStatus_->fontMetrics().horizontalAdvance(StatusText()) + margins.left() + margins.right() +
         2 * lblStatus_->frameWidth() + 2;
}

void TfmViewer::UpdateStatus() {
  const QString text = StatusText();
  lblStatus_->setToolTip(text);
  const int room = std::max(0, width() - lblStatus_->contentsMargins().left() - lblStatus_->contentsMargins().right() -
                                   2 * lblStatus_->frameWidth());
  lblStatus_->setText(lblStatus_->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
}

void TfmViewer::resizeEvent(QResizeEvent*) {
  const int status = lblStatus_->sizeHint().height();
  imgView_->setGeometry(0, 0, width(), std::max(0, height() - status));
  lblStatus_->setGeometry(0, height() - status, width(), status);
  UpdateStatus();
}

void TfmViewer::keyPressEvent(QKeyEvent* event) {
  // A window manager may keep a tool window from being the one that takes shortcuts
  // (its owner stays active): its keys come here instead and run the same commands.
  const QKeySequence pressed(event->keyCombination());
  for (QAction* action : actions()) {
    if (action->shortcuts().contains(pressed)) {
      action->trigger();
      return;
    }
  }
  // The arrows, the Page keys, Home and End scroll a picture larger than the window.
  if (imgView_->ScrollKey(event)) return;
  QWidget::keyPressEvent(event);
}

void TfmViewer::Cascade() {
  // Each shown viewer holds a place of the cascade, counted in steps from the centre
  // (whatever its size); this one takes the first place none holds.
  QList<int> taken;
  for (const TfmViewer* viewer : LiveViewers())
    if (viewer != this && viewer->isVisible()) taken << viewer->place_;
  place_ = 0;
  while (taken.contains(place_)) ++place_;
  if (place_ == 0) return;
  // Where the screen ends before the place, the places start over at the centre.
  const QRect area = platform::AvailableArea(this);
  if (area.isEmpty()) return;
  const QRect outer = frameGeometry();
  const int room =
      std::max(std::min(area.right() - outer.right(), area.bottom() - outer.bottom()) / kCascadeStep + 1, 1);
  move(pos() + QPoint(1, 1) * (place_ % room) * kCascadeStep);
}

void TfmViewer::closeEvent(QCloseEvent* event) {
  event->accept();  // the window hides
  platform::RunHandler([this] { FormClose(); }, this);
}

void TfmViewer::FormClose() { tmrDestroy->start(); }

void TfmViewer::tmrDestroyTimer() {
  tmrDestroy->stop();
  deleteLater();
}

}  // namespace pictorn
