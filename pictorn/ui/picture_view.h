// The picture widgets of Pictorn's windows: a 24-bit picture shown centred at a zoom
// (one screen pixel a picture pixel unless zoomed), and the composition of a texture
// over a checkerboard by its alpha channel.
#pragma once

#include <QImage>
#include <QWidget>

#include "pictorn/dictionary/picture.h"

namespace pictorn {

// A QImage over a picture's own rows (no copy); valid while the picture is unchanged.
QImage ImageOf(const Picture24& picture);

// The checkerboard's cells, in picture pixels, and its two greys: dark enough for white
// texels to stand out, light enough for black ones.
inline constexpr int kCheckerCell = 8;
inline constexpr std::uint8_t kCheckerLight = 0x99;
inline constexpr std::uint8_t kCheckerDark = 0x66;
// The grey of the checkerboard at a picture pixel.
std::uint8_t CheckerGrey(int x, int y);
// The texture's colours laid over the checkerboard by its alpha channel (the alpha
// view's grey of each pixel): opaque texels as they are, clear ones the checkerboard.
// Pictures of different sizes give the colour picture unchanged.
Picture24 OverCheckerboard(const Picture24& colours, const Picture24& alpha);

// imgAutoViewer and the viewers' picture: shows its picture centred in the widget (left
// = (width - shown width) div 2, top likewise), cut off equally on both sides when it is
// larger. Zoomed above 1:1 each picture pixel is a square of screen pixels
// (nearest-neighbour); below it the picture is smoothed. In fit mode the zoom follows
// the widget's size. The wheel zooms in and out.
class TImage : public QWidget {
  Q_OBJECT
 public:
  explicit TImage(QWidget* parent = nullptr) : QWidget(parent) {}
  // The picture shown; decoding writes into it, then asks for a repaint.
  Picture24& Picture() { return picture_; }
  const Picture24& Picture() const { return picture_; }
  // Where the picture's top-left corner lies in the widget.
  QPoint PictureOrigin() const;
  // The picture's size on the screen.
  QSize ShownSize() const;

  double Zoom() const;
  bool FitMode() const { return fit_; }
  // A zoom step in or out, 1:1, or the zoom that fits the widget from now on.
  void SetZoom(double zoom);
  void ZoomIn();
  void ZoomOut();
  void ZoomToFit();
  // Whether the area beside the picture is drawn as a hatch that is plainly not part of
  // any picture (the viewers'), or left to the parent's background (the panel's).
  void SetSparePattern(bool on) { sparePattern_ = on; }

 signals:
  void zoomChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  Picture24 picture_;
  double zoom_ = 1;
  bool fit_ = false;
  bool sparePattern_ = false;
};

}  // namespace pictorn
