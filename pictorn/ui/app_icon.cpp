#include "pictorn/ui/app_icon.h"

#include <QPainter>
#include <QPixmap>

namespace pictorn {

QIcon PictornIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 16.0;
    // A stack of two tiles: a checkered one behind, a brick one in front.
    p.setPen(QPen(QColor(30, 30, 30), s * 0.6));
    p.setBrush(QColor(90, 140, 210));
    p.drawRoundedRect(QRectF(1 * s, 1 * s, 10 * s, 10 * s), s, s);
    p.setBrush(QColor(170, 70, 45));
    const QRectF front(5 * s, 5 * s, 10 * s, 10 * s);
    p.drawRoundedRect(front, s, s);
    p.setPen(QPen(QColor(225, 210, 190), s * 0.7));
    for (int row = 1; row < 3; ++row) p.drawLine(QPointF(front.left(), front.top() + row * 3.33 * s), QPointF(front.right(), front.top() + row * 3.33 * s));
    p.drawLine(QPointF(front.left() + 5 * s, front.top()), QPointF(front.left() + 5 * s, front.top() + 3.33 * s));
    p.drawLine(QPointF(front.left() + 2.5 * s, front.top() + 3.33 * s), QPointF(front.left() + 2.5 * s, front.top() + 6.66 * s));
    p.drawLine(QPointF(front.left() + 7.5 * s, front.top() + 3.33 * s), QPointF(front.left() + 7.5 * s, front.top() + 6.66 * s));
    p.drawLine(QPointF(front.left() + 5 * s, front.top() + 6.66 * s), QPointF(front.left() + 5 * s, front.bottom()));
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace pictorn
