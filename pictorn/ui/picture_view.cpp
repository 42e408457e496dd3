#include "pictorn/ui/picture_view.h"

#include <QPainter>

namespace pictorn {

QImage ImageOf(const Picture24& picture) {
  if (picture.Width <= 0 || picture.Height <= 0 || picture.Pixels.empty()) return {};
  return QImage(picture.Pixels.data(), picture.Width, picture.Height, static_cast<qsizetype>(picture.Width) * 3,
                QImage::Format_RGB888);
}

QPoint TImage::PictureOrigin() const {
  // Division truncates toward zero, for a picture larger than the widget too.
  return {(width() - picture_.Width) / 2, (height() - picture_.Height) / 2};
}

void TImage::paintEvent(QPaintEvent*) {
  const QImage image = ImageOf(picture_);
  if (image.isNull()) return;
  QPainter painter(this);
  painter.drawImage(PictureOrigin(), image);
}

}  // namespace pictorn
