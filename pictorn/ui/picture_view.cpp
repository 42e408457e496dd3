/*
 * Turns decoded pictures into images, blends them over a checkerboard, and shows one in a widget
 * that zooms and scrolls. The view is kept as a zoom (fixed, or fitted to the widget) and a centre
 * point in fractions of the picture; shown size, needed bars, view rectangle and scroll position
 * are worked out from these when asked for. Keys, wheel, drag and bars change that state through
 * ScrollTo or SetZoom, which then call SyncBars to bring the scroll bars into line and ask for a
 * repaint. Code that replaces the picture calls PictureChanged afterwards.
 */
#include "pictorn/ui/picture_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "pictorn/ui/zoom.h"
#include "platform/qt/focus_frame.h"

namespace pictorn {

// The image borrows the picture's pixels without copying, so the picture must outlive it and keep
// its buffer unchanged in place. The row length is passed because rows are packed: a width of 5
// gives 15 bytes, where QImage would otherwise assume rows aligned to 4. An empty picture gives a
// null image.
QImage ImageOf(const Picture24& picture) {
  if (picture.Width <= 0 || picture.Height <= 0 || picture.Pixels.empty()) return {};
  return QImage(picture.Pixels.data(), picture.Width, picture.Height, static_cast<qsizetype>(picture.Width) * 3,
                QImage::Format_RGB888);
}

std::uint8_t CheckerGrey(int x, int y) {
  return ((x / kCheckerCell) + (y / kCheckerCell)) % 2 == 0 ? kCheckerLight : kCheckerDark;
}

// Both pictures must agree in size and byte count, since one offset indexes both; otherwise the
// colours come back unblended.
Picture24 OverCheckerboard(const Picture24& colours, const Picture24& alpha) {
  if (colours.Width != alpha.Width || colours.Height != alpha.Height || alpha.Pixels.size() != colours.Pixels.size())
    return colours;
  Picture24 out = colours;
  for (int y = 0; y < out.Height; ++y) {
    std::uint8_t* row = out.Row(y);
    const std::uint8_t* a = alpha.Row(y);
    for (int x = 0; x < out.Width; ++x) {
      // The opacity is read from the first of the alpha picture's three channels.
      const int opacity = a[3 * x];
      const int grey = CheckerGrey(x, y);
      for (int c = 0; c < 3; ++c) {
        std::uint8_t& v = row[3 * x + c];
        // Adding 127 rounds to the nearest value instead of down. Opacity 255 gives back v exactly
        // and 0 gives the grey; v 200 at opacity 128 over grey 100 gives (25600 + 12700 + 127) /
        // 255 = 150.
        v = static_cast<std::uint8_t>((v * opacity + grey * (255 - opacity) + 127) / 255);
      }
    }
  }
  return out;
}

TImage::TImage(QWidget* parent) : QWidget(parent) {
  hbar_ = new QScrollBar(Qt::Horizontal, this);
  vbar_ = new QScrollBar(Qt::Vertical, this);
  for (QScrollBar* bar : {hbar_, vbar_}) {
    bar->hide();
    // The keys scroll the picture through the widget or its window, not the bars.
    bar->setFocusPolicy(Qt::NoFocus);
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      // SyncBars moves the bars itself; without this check its setRange and setValue would come
      // back here as scrolling by the user.
      if (!syncing_) ScrollTo({hbar_->value(), vbar_->value()});
    });
  }
}

// Fitting measures the whole widget and not ViewRect, which itself depends on the zoom through the
// bars.
double TImage::Zoom() const { return fit_ ? FitZoom({picture_.Width, picture_.Height}, size()) : zoom_; }

QSize TImage::ShownSize() const { return ZoomedSize({picture_.Width, picture_.Height}, Zoom()); }

int TImage::BarExtent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

// Example with bars 16 wide: a 110 by 90 picture in a 100 by 100 widget needs the horizontal bar,
// which leaves 84 of height, so the vertical bar is needed as well.
void TImage::NeededBars(bool& horizontal, bool& vertical) const {
  const QSize shown = ShownSize();
  const int extent = BarExtent();
  horizontal = shown.width() > width();
  vertical = shown.height() > height();
  // A bar along one side takes room from the other way, which may then overflow too.
  for (int pass = 0; pass < 2; ++pass) {
    horizontal = shown.width() > width() - (vertical ? extent : 0);
    vertical = shown.height() > height() - (horizontal ? extent : 0);
  }
}

QRect TImage::ViewRect() const {
  bool horizontal = false, vertical = false;
  NeededBars(horizontal, vertical);
  const int extent = BarExtent();
  // A widget narrower than a bar gives an empty view, not a negative one.
  return {0, 0, std::max(0, width() - (vertical ? extent : 0)), std::max(0, height() - (horizontal ? extent : 0))};
}

namespace {
// The scroll position along one side: the view's start in the picture, as far as the
// centre point gives it and within the picture; 0 when the picture fits.
int ScrollAlong(double centre, int shown, int view) {
  if (shown <= view) return 0;
  // With centre 0.5, 400 shown and a view of 100 the start is 200 - 50 = 150, limited to 0..300.
  // The tiny addition keeps a position that ScrollTo turned into a fraction from coming back as
  // 36.9999 and losing a pixel to floor.
  return std::clamp(int(std::floor(centre * shown - view / 2.0 + 1e-6)), 0, shown - view);
}
}  // namespace

QPoint TImage::ScrollPosition() const {
  const QSize shown = ShownSize();
  const QSize view = ViewRect().size();
  return {ScrollAlong(centre_.x(), shown.width(), view.width()),
          ScrollAlong(centre_.y(), shown.height(), view.height())};
}

bool TImage::Scrollable() const {
  const QSize shown = ShownSize();
  const QSize view = ViewRect().size();
  return shown.width() > view.width() || shown.height() > view.height();
}

QPoint TImage::PictureOrigin() const {
  // Along a side that fits, the picture is centred (division truncates toward zero);
  // along one it overflows, the view starts at the scroll position.
  const QSize shown = ShownSize();
  const QSize view = ViewRect().size();
  const QPoint scroll = ScrollPosition();
  // A 60 wide picture in a 100 wide view starts at 20; one scrolled by 30 starts at -30.
  return {shown.width() > view.width() ? -scroll.x() : (view.width() - shown.width()) / 2,
          shown.height() > view.height() ? -scroll.y() : (view.height() - shown.height()) / 2};
}

void TImage::ScrollTo(QPoint position) {
  const QSize shown = ShownSize();
  const QSize view = ViewRect().size();
  // A side that fits keeps its old centre, so zooming in again returns to the same place. The test
  // also ensures that the divisor is above zero.
  if (shown.width() > view.width())
    centre_.setX((std::clamp(position.x(), 0, shown.width() - view.width()) + view.width() / 2.0) / shown.width());
  if (shown.height() > view.height())
    centre_.setY((std::clamp(position.y(), 0, shown.height() - view.height()) + view.height() / 2.0) / shown.height());
  SyncBars();
  update();
}

bool TImage::ScrollKey(const QKeyEvent* event) {
  // Keys held with Ctrl, Alt or Meta are refused, which leaves them to other commands. False tells
  // the caller that the key was not used.
  if (!Scrollable() || (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) return false;
  const QSize view = ViewRect().size();
  switch (event->key()) {
    case Qt::Key_Left: ScrollBy({-kScrollStep, 0}); return true;
    case Qt::Key_Right: ScrollBy({kScrollStep, 0}); return true;
    case Qt::Key_Up: ScrollBy({0, -kScrollStep}); return true;
    case Qt::Key_Down: ScrollBy({0, kScrollStep}); return true;
    case Qt::Key_PageUp: ScrollBy({0, -view.height()}); return true;
    case Qt::Key_PageDown: ScrollBy({0, view.height()}); return true;
    case Qt::Key_Home: ScrollTo({0, 0}); return true;
    // The far corner lies past the last valid position; ScrollTo limits it to the end.
    case Qt::Key_End: ScrollTo({ShownSize().width(), ShownSize().height()}); return true;
    default: return false;
  }
}

// Must run after any change to the picture, zoom, centre or widget size, as the bars hold copies
// of values derived from them.
void TImage::SyncBars() {
  syncing_ = true;
  bool horizontal = false, vertical = false;
  NeededBars(horizontal, vertical);
  const QSize shown = ShownSize();
  const QRect view = ViewRect();
  const QPoint scroll = ScrollPosition();
  const int extent = BarExtent();
  const struct {
    QScrollBar* bar;
    bool needed;
    int shown, view, value;
    QRect place;
  } bars[] = {{hbar_, horizontal, shown.width(), view.width(), scroll.x(), {0, view.height(), view.width(), extent}},
              {vbar_, vertical, shown.height(), view.height(), scroll.y(), {view.width(), 0, extent, view.height()}}};
  for (const auto& b : bars) {
    if (b.needed) {
      b.bar->setGeometry(b.place);
      // The range is set before the value, because a scroll bar limits a new value to its current
      // range. 400 shown in a view of 100 gives 0..300.
      b.bar->setRange(0, b.shown - b.view);
      b.bar->setPageStep(b.view);
      b.bar->setSingleStep(kScrollStep);
      b.bar->setValue(b.value);
    }
    b.bar->setVisible(b.needed);
  }
  // Remembered so that paintEvent can notice a picture whose size changed without a call to
  // PictureChanged.
  syncedFor_ = {picture_.Width, picture_.Height};
  const bool scrollable = horizontal || vertical;
  if (focusToScroll_) {
    setFocusPolicy(scrollable ? Qt::StrongFocus : Qt::NoFocus);
    // With nothing left to scroll the keys go back to the control before it.
    if (!scrollable && hasFocus()) focusNextPrevChild(false);
  }
  setCursor(scrollable ? (dragging_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor) : Qt::ArrowCursor);
  syncing_ = false;
}

void TImage::PictureChanged() {
  SyncBars();
  update();
}

void TImage::SetFocusToScroll(bool on) {
  focusToScroll_ = on;
  // SyncBars leaves the focus policy alone when the option is off, so it is cleared here.
  if (!on) setFocusPolicy(Qt::NoFocus);
  SyncBars();
}

// Setting a zoom ends fitting. The signal goes out last, when bars and state already agree for its
// receivers.
void TImage::SetZoom(double zoom) {
  fit_ = false;
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  SyncBars();
  update();
  emit zoomChanged();
}

// The qualified name picks the free function, which the method of the same name hides. Stepping
// starts from Zoom(), so leaving a fitted view goes on from the size on screen.
void TImage::ZoomIn() { SetZoom(pictorn::ZoomIn(Zoom())); }
void TImage::ZoomOut() { SetZoom(pictorn::ZoomOut(Zoom())); }

void TImage::ZoomToFit() {
  fit_ = true;
  SyncBars();
  update();
  emit zoomChanged();
}

// Keeps the picture point under at in place. With at 50, origin -100 and 400 shown, the point is
// 150 / 400 = 0.375; at 800 shown it lies at 300, so scrolling to 250 puts it back at 50. Where
// the picture fits or reaches an edge, the point may move.
void TImage::ZoomAt(double zoom, QPoint at) {
  const QSize before = ShownSize();
  if (before.isEmpty()) {
    SetZoom(zoom);
    return;
  }
  const QPoint origin = PictureOrigin();
  const QPointF point(double(at.x() - origin.x()) / before.width(), double(at.y() - origin.y()) / before.height());
  // A window that follows its picture's size has taken its new size when this returns.
  SetZoom(zoom);
  // Read again, since SetZoom limits the zoom and a fitting widget may have been resized.
  const QSize after = ShownSize();
  ScrollTo(
      {int(std::lround(point.x() * after.width())) - at.x(), int(std::lround(point.y() * after.height())) - at.y()});
}

void TImage::resizeEvent(QResizeEvent*) { SyncBars(); }

void TImage::paintEvent(QPaintEvent*) {
  // A picture written through Picture() without PictureChanged gets its bars here.
  if (syncedFor_ != QSize(picture_.Width, picture_.Height)) SyncBars();
  QPainter painter(this);
  const QImage image = ImageOf(picture_);
  if (sparePattern_) {
    // Grey with a darker hatch: no texture looks like it, so nobody takes it for one.
    painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    painter.fillRect(rect(), QBrush(QColor(0x60, 0x60, 0x60), Qt::BDiagPattern));
  }
  const QRect view = ViewRect();
  if (!image.isNull()) {
    // Only the part of the picture inside the view is drawn, which a picture zoomed to
    // many times the screen needs.
    const QRect shown(PictureOrigin(), ShownSize());
    const QRect visible = shown.intersected(view);
    if (!visible.isEmpty()) {
      // The scale comes from the rounded shown size, not from Zoom(), so the last pixel ends
      // exactly at the picture's edge.
      const double sx = double(shown.width()) / picture_.Width, sy = double(shown.height()) / picture_.Height;
      // The source is widened to whole pixels: at scale 8, a view starting 20 into the picture
      // begins at pixel 2, drawn from 16. The clip below cuts off the surplus, which would
      // otherwise run under the bars.
      const int left = std::max(0, int(std::floor((visible.left() - shown.left()) / sx)));
      const int top = std::max(0, int(std::floor((visible.top() - shown.top()) / sy)));
      // QRect's right() is the last column inside, hence the 1 added to reach the edge.
      const int right = std::min(picture_.Width, int(std::ceil((visible.right() + 1 - shown.left()) / sx)));
      const int bottom = std::min(picture_.Height, int(std::ceil((visible.bottom() + 1 - shown.top()) / sy)));
      const QRect source(left, top, right - left, bottom - top);
      const QRectF target(shown.left() + left * sx, shown.top() + top * sy, source.width() * sx, source.height() * sy);
      painter.setClipRect(view);
      // Smoothing is used only when shrinking; enlarged pixels keep hard edges.
      painter.setRenderHint(QPainter::SmoothPixmapTransform, Zoom() < 1);
      painter.drawImage(target, image, QRectF(source));
    }
  }
  if (hasFocus() && focusToScroll_) {
    // The keyboard's focus, drawn as the lists draw theirs.
    const int w = platform::kFocusFrameWidth;
    painter.setClipping(false);
    painter.setPen(
        QPen(palette().color(QPalette::Active, QPalette::Highlight), w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width, so the whole stroke falls inside the view.
    painter.drawRect(QRectF(view).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0));
  }
}

void TImage::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  if (picture_.Width <= 0 || delta.isNull()) {
    event->ignore();
    return;
  }
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  // Shift scrolls up and down and a purely sideways wheel scrolls sideways; other turns zoom at
  // the mouse. Ignored events pass to the parent widget.
  if (shift || delta.y() == 0) {
    // Scrolling: a notch of the wheel is three arrow steps, as lists scroll three rows.
    if (!Scrollable()) {
      event->ignore();
      return;
    }
    const int notches = 3 * kScrollStep;
    if (shift)
      ScrollBy({0, -(delta.y() != 0 ? delta.y() : delta.x()) * notches / 120});
    else
      ScrollBy({-delta.x() * notches / 120, 0});
    event->accept();
    return;
  }
  const QPoint at = event->position().toPoint();
  // One event is one zoom step, whatever the size of its delta.
  ZoomAt(delta.y() > 0 ? pictorn::ZoomIn(Zoom()) : pictorn::ZoomOut(Zoom()), at);
  event->accept();
}

void TImage::keyPressEvent(QKeyEvent* event) {
  if (focusToScroll_ && ScrollKey(event)) return;
  QWidget::keyPressEvent(event);
}

void TImage::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !Scrollable()) {
    QWidget::mousePressEvent(event);
    return;
  }
  dragging_ = true;
  dragFrom_ = event->position().toPoint();
  // Moves are measured from this start and not added up, so pulling past an edge and back causes
  // no drift.
  dragScroll_ = ScrollPosition();
  setCursor(Qt::ClosedHandCursor);
  event->accept();
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  // The picture follows the mouse.
  ScrollTo(dragScroll_ - (event->position().toPoint() - dragFrom_));
  event->accept();
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  dragging_ = false;
  // Called after dragging_ is cleared, so that the cursor becomes the open hand again.
  SyncBars();
  event->accept();
}

// The focus frame is part of paintEvent, so gaining or losing focus needs a repaint.
void TImage::focusInEvent(QFocusEvent* event) {
  update();
  QWidget::focusInEvent(event);
}

void TImage::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

}  // namespace pictorn
