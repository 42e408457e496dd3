#include "pictorn/ui/picture_view.h"

#include <QPainter>
#include <QWheelEvent>

#include "pictorn/ui/zoom.h"

namespace pictorn {

QImage ImageOf(const Picture24& picture) {
  if (picture.Width <= 0 || picture.Height <= 0 || picture.Pixels.empty()) return {};
  return QImage(picture.Pixels.data(), picture.Width, picture.Height, static_cast<qsizetype>(picture.Width) * 3,
                QImage::Format_RGB888);
}

std::uint8_t CheckerGrey(int x, int y) {
  return ((x / kCheckerCell) + (y / kCheckerCell)) % 2 == 0 ? kCheckerLight : kCheckerDark;
}

Picture24 OverCheckerboard(const Picture24& colours, const Picture24& alpha) {
  if (colours.Width != alpha.Width || colours.Height != alpha.Height || alpha.Pixels.size() != colours.Pixels.size())
    return colours;
  Picture24 out = colours;
  for (int y = 0; y < out.Height; ++y) {
    std::uint8_t* row = out.Row(y);
    const std::uint8_t* a = alpha.Row(y);
    for (int x = 0; x < out.Width; ++x) {
      const int opacity = a[3 * x];
      const int grey = CheckerGrey(x, y);
      for (int c = 0; c < 3; ++c) {
        std::uint8_t& v = row[3 * x + c];
        v = static_cast<std::uint8_t>((v * opacity + grey * (255 - opacity) + 127) / 255);
      }
    }
  }
  return out;
}

double TImage::Zoom() const { return fit_ ? FitZoom({picture_.Width, picture_.Height}, size()) : zoom_; }

QSize TImage::ShownSize() const { return ZoomedSize({picture_.Width, picture_.Height}, Zoom()); }

QPoint TImage::PictureOrigin() const {
  // Division truncates toward zero, for a picture larger than the widget too.
  const QSize shown = ShownSize();
  return {(width() - shown.width()) / 2, (height() - shown.height()) / 2};
}

void TImage::SetZoom(double zoom) {
  fit_ = false;
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  update();
  emit zoomChanged();
}

void TImage::ZoomIn() { SetZoom(pictorn::ZoomIn(Zoom())); }
void TImage::ZoomOut() { SetZoom(pictorn::ZoomOut(Zoom())); }

void TImage::ZoomToFit() {
  fit_ = true;
  update();
  emit zoomChanged();
}

void TImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QImage image = ImageOf(picture_);
  const QRect shown(PictureOrigin(), ShownSize());
  if (sparePattern_) {
    // Grey with a darker hatch: no texture looks like it, so nobody takes it for one.
    painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    painter.fillRect(rect(), QBrush(QColor(0x60, 0x60, 0x60), Qt::BDiagPattern));
  }
  if (image.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform, Zoom() < 1);
  painter.drawImage(shown, image);
}

void TImage::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0 || picture_.Width <= 0) {
    event->ignore();
    return;
  }
  if (delta > 0)
    ZoomIn();
  else
    ZoomOut();
  event->accept();
}

}  // namespace pictorn
