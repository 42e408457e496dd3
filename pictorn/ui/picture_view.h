// The picture widgets of Pictorn's windows: a 24-bit picture shown centred at a zoom
// (one screen pixel a picture pixel unless zoomed), and the composition of a texture
// over a checkerboard by its alpha channel.
#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

#include "pictorn/dictionary/picture.h"

class QKeyEvent;
class QScrollBar;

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
// = (width - shown width) div 2, top likewise) while it fits. Zoomed larger than the
// widget, it scrolls: scroll bars appear along the sides it overflows, the left button
// drags the picture, the arrow keys, Page Up and Page Down, Home and End move it (see
// ScrollKey), and a new picture or zoom keeps the same point of the picture at the
// centre of the view (at first the picture's centre, so that it is cut off equally on
// both sides). Zoomed above 1:1 each picture pixel is a square of screen pixels
// (nearest-neighbour); below it the picture is smoothed. In fit mode the zoom follows
// the widget's size.
//
// The wheel zooms, plain or with Ctrl, keeping the point of the picture under the mouse
// where it is: a window that shows one picture has nothing else for the wheel to do, and
// Ctrl+wheel is how editors zoom. With Shift the wheel scrolls up and down, and a wheel
// turned sideways (a tilting wheel, a touchpad) scrolls left and right.
class TImage : public QWidget {
  Q_OBJECT
 public:
  // The screen pixels an arrow key scrolls.
  static constexpr int kScrollStep = 32;

  explicit TImage(QWidget* parent = nullptr);
  // The picture shown; decoding writes into it, then calls PictureChanged (a repaint
  // alone does too, but later).
  Picture24& Picture() { return picture_; }
  const Picture24& Picture() const { return picture_; }
  void PictureChanged();
  // Where the picture's top-left corner lies in the widget.
  QPoint PictureOrigin() const;
  // The picture's size on the screen.
  QSize ShownSize() const;
  // The part of the widget the picture is shown in: all of it but the scroll bars.
  QRect ViewRect() const;
  // Whether the picture is larger than the view either way, and how far it is scrolled:
  // the screen pixels of the picture left of and above the view (0 along a side that
  // fits).
  bool Scrollable() const;
  QPoint ScrollPosition() const;
  // Scrolls so that the view starts that far into the picture (kept inside it).
  void ScrollTo(QPoint position);
  void ScrollBy(QPoint delta) { ScrollTo(ScrollPosition() + delta); }
  // Scrolls by a key of those named above and gives true; false for other keys and when
  // nothing can scroll, so that the key goes on to the window. Arrows move kScrollStep,
  // Page Up and Page Down a view's height, Home to the top-left corner, End to the
  // bottom-right one.
  bool ScrollKey(const QKeyEvent* event);
  // The horizontal and the vertical scroll bar.
  QScrollBar* HorizontalBar() const { return hbar_; }
  QScrollBar* VerticalBar() const { return vbar_; }
  // The width of a scroll bar under the widget's style.
  int BarExtent() const;

  double Zoom() const;
  bool FitMode() const { return fit_; }
  // A zoom step in or out, 1:1, or the zoom that fits the widget from now on; the point
  // at the centre of the view stays there.
  void SetZoom(double zoom);
  void ZoomIn();
  void ZoomOut();
  void ZoomToFit();
  // A zoom that keeps the point of the picture at `at` (in the widget) where it is.
  void ZoomAt(double zoom, QPoint at);
  // Whether the area beside the picture is drawn as a hatch that is plainly not part of
  // any picture (the viewers'), or left to the parent's background (the panel's).
  void SetSparePattern(bool on) { sparePattern_ = on; }
  // Whether the widget is a stop of Tab while it can scroll, taking the scroll keys
  // itself and drawing a frame in the highlight colour while it has the focus (the
  // panel's). A viewer's picture leaves the keys to its window.
  void SetFocusToScroll(bool on);

 signals:
  void zoomChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Which scroll bars the shown size needs in the widget.
  void NeededBars(bool& horizontal, bool& vertical) const;
  // Shows, places and sets the scroll bars by the picture, the zoom and the position.
  void SyncBars();

  Picture24 picture_;
  double zoom_ = 1;
  bool fit_ = false;
  bool sparePattern_ = false;
  bool focusToScroll_ = false;
  // The point of the picture at the centre of the view, as a fraction of its size.
  QPointF centre_{0.5, 0.5};
  QScrollBar* hbar_;
  QScrollBar* vbar_;
  bool syncing_ = false;
  QSize syncedFor_;  // the picture's size when the bars were last set
  bool dragging_ = false;
  QPoint dragFrom_;  // the mouse position and the scroll position at the press
  QPoint dragScroll_;
};

}  // namespace pictorn
