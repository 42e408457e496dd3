// The picture widgets of Pictorn's windows: a 24-bit picture shown at one screen pixel a
// picture pixel, never scaled.
#pragma once

#include <QImage>
#include <QWidget>

#include "pictorn/dictionary/picture.h"

namespace pictorn {

// A QImage over a picture's own rows (no copy); valid while the picture is unchanged.
QImage ImageOf(const Picture24& picture);

// imgAutoViewer: shows its picture centred in the widget (left = (width - picture
// width) div 2, top likewise), cut off equally on both sides when it is larger.
class TImage : public QWidget {
  Q_OBJECT
 public:
  explicit TImage(QWidget* parent = nullptr) : QWidget(parent) {}
  // The picture shown; decoding writes into it, then asks for a repaint.
  Picture24& Picture() { return picture_; }
  const Picture24& Picture() const { return picture_; }
  // Where the picture's top-left corner lies in the widget.
  QPoint PictureOrigin() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Picture24 picture_;
};

}  // namespace pictorn
