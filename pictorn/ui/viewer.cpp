#include "pictorn/ui/viewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <QPainter>

#include "pictorn/dictionary/decode.h"
#include "pictorn/ui/picture_view.h"
#include "platform/qt/ansi_text.h"
#include "platform/qt/error_report.h"
#include "platform/qt/forms.h"
#include "platform/qt/local_path.h"

namespace pictorn {
namespace {
QList<TfmViewer*>& LiveViewers() {
  static QList<TfmViewer*> viewers;
  return viewers;
}
}  // namespace

TfmViewer::TfmViewer(QWidget* owner) : QWidget(owner, Qt::Tool) {
  setObjectName("fmViewer");
  setWindowTitle("Viewer");
  // Where the client area is wider than the picture, the rest is black like the picture's
  // own background.
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  // A viewer never keeps the program running after its main window has closed.
  setAttribute(Qt::WA_QuitOnClose, false);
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

void TfmViewer::FormCreate() {
  setWindowIcon(QApplication::windowIcon());
  setFixedSize(132, 80);
  viewBitmap_ = Picture24(132, 80);  // black
}

void TfmViewer::DrawTex(const TDictionary& Dictionary, int Index, bool Alpha) {
  const TTexture& texture = Dictionary.Textures.at(static_cast<std::size_t>(Index));
  const QString view = Alpha ? " [Alpha] - Pictorn - " : " [Texture] - Pictorn - ";
  setWindowTitle(platform::AnsiToQString(texture.Name) + view + platform::FromLocalPath(Dictionary.Title) +
                 " - Brindlecot");
  setFixedSize(std::max(texture.Width, CaptionWidth(windowTitle())), texture.Height);
  platform::CentreOnScreen(this);
  Cascade();
  platform::NameFailures(platform::FromLocalPath(Dictionary.FileName),
                         [&] { DecodeTexture(Dictionary.FileName, texture, Alpha, viewBitmap_); });
  update();
}

int TfmViewer::CaptionWidth(const QString& caption) {
  const qsizetype program = caption.indexOf(QLatin1String(" - Pictorn"));
  const QString shown = program >= 0 ? caption.left(program) : caption;
  // The title bar's text, in bold as window managers draw it, and room for the icon and
  // the buttons beside it (a window manager may give a tool window all three).
  constexpr int kTitleBarButtons = 112;
  QFont title = QApplication::font();
  title.setBold(true);
  int width = QFontMetrics(title).horizontalAdvance(shown) + kTitleBarButtons;
  if (QScreen* screen = QGuiApplication::primaryScreen()) width = std::min(width, screen->availableGeometry().width() / 2);
  return width;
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
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // Where the screen ends before the place, the places start over at the centre.
  const QRect area = screen->availableGeometry();
  const QRect outer = frameGeometry();
  const int room = std::max(std::min(area.right() - outer.right(), area.bottom() - outer.bottom()) / kCascadeStep + 1, 1);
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

void TfmViewer::paintEvent(QPaintEvent*) {
  platform::RunHandler([this] { FormPaint(); }, this);
}

void TfmViewer::FormPaint() {
  const QImage image = ImageOf(viewBitmap_);
  if (image.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), image);
}

}  // namespace pictorn
