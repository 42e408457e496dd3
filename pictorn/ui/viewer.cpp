#include "pictorn/ui/viewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>

#include "pictorn/dictionary/decode.h"
#include "pictorn/ui/main_window.h"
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

TfmViewer::TfmViewer() : QWidget(nullptr, Qt::Tool) {
  setObjectName("fmViewer");
  setWindowTitle("Viewer");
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

void TfmViewer::DrawTex(int Index, bool Alpha) {
  const TTexture& texture = Dictionary.Textures.at(static_cast<std::size_t>(Index));
  const QString view = Alpha ? " [Alpha] - Pictorn - " : " [Texture] - Pictorn - ";
  setWindowTitle(platform::AnsiToQString(texture.Name) + view + platform::FromLocalPath(Dictionary.Title) +
                 " - Brindlecot");
  setFixedSize(texture.Width, texture.Height);
  platform::CentreOnScreen(this);
  DecodeTexture(Dictionary.FileName, texture, Alpha, viewBitmap_);
  update();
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
