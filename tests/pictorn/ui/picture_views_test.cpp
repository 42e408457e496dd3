// The viewers and the auto-view panel as picture views: zoom, the view over a
// checkerboard, the status line, and windows kept inside the screen's available area.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include "pictorn/ui/main_window.h"
#include "pictorn/ui/picture_view.h"
#include "pictorn/ui/viewer.h"
#include "pictorn/ui/zoom.h"
#include "platform/qt/screen_fit.h"
#include "platform/qt/scripted_dialogs.h"
#include "tests/support/txd_fixture.h"

namespace pictorn {
namespace {

// A white texture, opaque in its left half and clear in its right half: a white HUD
// icon on nothing.
TxdTexture WhiteIcon(const std::string& name, int side) {
  std::vector<std::uint8_t> bgra;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) bgra.insert(bgra.end(), {0xFF, 0xFF, 0xFF, std::uint8_t(x < side / 2 ? 0xFF : 0)});
  return Bgra32Texture(name, side, side, bgra);
}

class PictureViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    txd_.Add(WhiteIcon("icon", 32)).Add(test::Rgba32("huge", 1024, 1024)).Add(test::Pal8("small", 8, 4));
    path_ = dir_.Write("views.txd", txd_);
  }
  void TearDown() override {
    window_.reset();
    TfmViewer::DestroyAll();
    platform::SetAvailableAreaOverride(std::nullopt);
  }
  TfmMain& Start() {
    window_ = std::make_unique<TfmMain>(QStringList{"pictorn", QString::fromStdString(path_)});
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    return *window_;
  }
  TfmViewer* Draw(int row, QAction* action) {
    window_->lbTextures->setCurrentRow(row);
    action->trigger();
    return TfmViewer::Viewers().isEmpty() ? nullptr : TfmViewer::Viewers().back();
  }

  platform::ScriptedDialogs dialogs_;
  test::TempDir dir_;
  TxdBuilder txd_;
  std::string path_;
  std::unique_ptr<TfmMain> window_;
};

TEST(ZoomStepsTest, StepsFitAndText) {
  struct Case {
    double from, in, out;
  };
  const Case cases[] = {
      {1, 2, 2.0 / 3}, {2, 3, 1}, {0.7, 1, 2.0 / 3}, {16, 16, 12}, {1.0 / 16, 1.0 / 8, 1.0 / 16}, {5, 6, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_DOUBLE_EQ(ZoomIn(c.from), c.in);
    EXPECT_DOUBLE_EQ(ZoomOut(c.from), c.out);
  }
  EXPECT_DOUBLE_EQ(FitZoom({1024, 1024}, {1000, 512}), 0.5);
  EXPECT_DOUBLE_EQ(FitZoom({8, 4}, {64, 64}), 8);
  EXPECT_DOUBLE_EQ(FitZoom({1, 1}, {4000, 4000}), kMaxZoom);
  EXPECT_EQ(ZoomedSize({1024, 1024}, 2.0 / 3), QSize(682, 682));
  EXPECT_EQ(ZoomText(1.0 / 3), "33%");
  EXPECT_EQ(ZoomText(16), "1600%");
}

// The keys and the wheel zoom a viewer in steps, the window following the picture and
// the status line saying the zoom; above 1:1 each texel is a square of one colour.
TEST_F(PictureViewsTest, ViewersZoomByKeysAndWheel) {
  Start();
  TfmViewer* v = Draw(2, window_->miMMDrawTexture);
  ASSERT_NE(v, nullptr);
  const int status = v->StatusLine()->height();
  EXPECT_EQ(v->StatusLine()->toolTip(), "small  [Texture]  8 x 4  100%");
  // The headless platform leaves a tool window's owner the active window, where a
  // window manager activates the viewer: it is made the active window here.
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  QApplication::setActiveWindow(v);
  QT_WARNING_POP
  ASSERT_EQ(QApplication::focusWidget(), v);
  const Picture24& p = v->ViewBitmap();
  struct Step {
    QKeyCombination key;
    double zoom;
    const char* text;
  };
  const Step steps[] = {{Qt::CTRL | Qt::Key_Plus, 2, "200%"},  {Qt::CTRL | Qt::Key_Equal, 3, "300%"},
                        {Qt::CTRL | Qt::Key_Minus, 2, "200%"}, {Qt::CTRL | Qt::Key_1, 1, "100%"},
                        {Qt::CTRL | Qt::Key_0, 0, "(fit)"},    {Qt::CTRL | Qt::Key_1, 1, "100%"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    QTest::keyClick(v, s.key.key(), s.key.keyboardModifiers());
    EXPECT_TRUE(v->StatusLine()->toolTip().endsWith(s.text)) << v->StatusLine()->toolTip().toStdString();
    if (s.zoom == 0) {
      EXPECT_TRUE(v->Image()->FitMode());
      continue;
    }
    EXPECT_DOUBLE_EQ(v->Image()->Zoom(), s.zoom);
    EXPECT_EQ(v->Image()->ShownSize(), QSize(8, 4) * s.zoom);
    EXPECT_EQ(v->height(), int(4 * s.zoom) + status);
  }
  // The wheel: up zooms in, down out.
  const QPoint at = v->Image()->rect().center();
  QWheelEvent up(at, v->Image()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(v->Image(), &up);
  ASSERT_DOUBLE_EQ(v->Image()->Zoom(), 2);
  // Nearest-neighbour: every screen pixel of a texel's square is that texel's colour.
  const QImage shot = v->Image()->grab().toImage();
  const QPoint origin = v->Image()->PictureOrigin();
  for (QPoint texel : {QPoint(0, 0), QPoint(7, 3), QPoint(3, 1)}) {
    const std::uint8_t* px = p.Row(texel.y()) + 3 * texel.x();
    for (QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
      EXPECT_EQ(shot.pixelColor(origin + texel * 2 + d), QColor(px[0], px[1], px[2]));
  }
  QWheelEvent down(at, v->Image()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(v->Image(), &down);
  EXPECT_DOUBLE_EQ(v->Image()->Zoom(), 1);
  // Escape closes the viewer.
  QPointer<TfmViewer> closing(v);
  QTest::keyClick(v, Qt::Key_Escape);
  EXPECT_TRUE(v->isHidden());
  EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, 1000));
}

// The third view lays the texture over a checkerboard by its alpha: the opaque white
// half stays white, the clear half is the checkerboard, and the caption and the status
// line name the view.
TEST_F(PictureViewsTest, TextureWithAlphaLiesOverACheckerboard) {
  Start();
  for (QAction* action : {window_->miMMDrawWithAlpha, window_->miDrawWithAlpha}) {
    TfmViewer* v = Draw(0, action);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->windowTitle(), "icon [Texture with alpha] - Pictorn - views.txd - Brindlecot");
    EXPECT_EQ(v->StatusLine()->toolTip(), "icon  [Texture with alpha]  32 x 32  100%");
    EXPECT_EQ(v->StatusLine()->text(), v->StatusLine()->toolTip()) << "the window is wide enough to show it whole";
    const Picture24& p = v->ViewBitmap();
    ASSERT_EQ(p.Width, 32);
    for (QPoint at : {QPoint(0, 0), QPoint(15, 31), QPoint(7, 9)})
      EXPECT_EQ(p.Row(at.y())[3 * at.x()], 0xFF) << at.x() << "," << at.y();
    const std::pair<QPoint, std::uint8_t> clear[] = {
        {{16, 0}, kCheckerLight}, {{24, 0}, kCheckerDark}, {{24, 8}, kCheckerLight}, {{23, 15}, kCheckerDark}};
    for (const auto& [at, grey] : clear) {
      const std::uint8_t* px = p.Row(at.y()) + 3 * at.x();
      EXPECT_EQ(QColor(px[0], px[1], px[2]), QColor(grey, grey, grey)) << at.x() << "," << at.y();
    }
    // What the window paints is that picture.
    const QImage shot = v->Image()->grab().toImage();
    const QPoint origin = v->Image()->PictureOrigin();
    EXPECT_EQ(shot.pixelColor(origin + QPoint(16, 0)), QColor(kCheckerLight, kCheckerLight, kCheckerLight));
    EXPECT_EQ(shot.pixelColor(origin + QPoint(0, 0)), QColor(Qt::white));
  }
}

// A double-click on a texture opens its viewer.
TEST_F(PictureViewsTest, DoubleClickOpensTheViewer) {
  Start();
  const QRect row = window_->lbTextures->visualItemRect(window_->lbTextures->item(2));
  // The press of a double-click's first click comes before its double-click event.
  QTest::mouseClick(window_->lbTextures->viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseDClick(window_->lbTextures->viewport(), Qt::LeftButton, {}, row.center());
  ASSERT_EQ(TfmViewer::Viewers().size(), 1);
  EXPECT_EQ(TfmViewer::Viewers()[0]->windowTitle(), "small [Texture] - Pictorn - views.txd - Brindlecot");
}

// The auto-view panel zooms by its keys, its menu and the wheel; fit follows the panel.
TEST_F(PictureViewsTest, ThePanelZooms) {
  TfmMain& w = Start();
  w.lbTextures->setCurrentRow(2);  // 8 x 4
  TImage* panel = w.imgAutoViewer;
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QTest::keyClick(w.lbTextures, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(panel->Zoom(), 2);
  w.miZoomFit->trigger();
  EXPECT_DOUBLE_EQ(panel->Zoom(), FitZoom({8, 4}, panel->size()));
  EXPECT_EQ(panel->PictureOrigin(), QPoint((panel->width() - panel->ShownSize().width()) / 2,
                                           (panel->height() - panel->ShownSize().height()) / 2));
  const QPoint at = panel->rect().center();
  QWheelEvent down(at, panel->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(panel, &down);
  EXPECT_FALSE(panel->FitMode());
  EXPECT_DOUBLE_EQ(panel->Zoom(), ZoomOut(FitZoom({8, 4}, panel->size())));
  w.miZoomActual->trigger();
  EXPECT_DOUBLE_EQ(panel->Zoom(), 1);
  EXPECT_EQ(panel->actions(), QList<QAction*>({w.miZoomIn, w.miZoomOut, w.miZoomFit, w.miZoomActual}));
}

// The colour of a picture's pixel.
QColor Texel(const Picture24& p, QPoint at) {
  const std::uint8_t* px = p.Row(at.y()) + 3 * at.x();
  return {px[0], px[1], px[2]};
}

// A viewer whose picture at 1:1 is larger than the room the screen has (1024 x 1024 on
// 512 x 384, as at scale factor 2) scrolls by its keys, from the picture's centre; the
// zoom keeps the point at the centre of the view in place; the window, its status line
// and the scroll bars stay inside the area.
TEST_F(PictureViewsTest, AViewerLargerThanTheScreenScrollsByKeys) {
  const QRect area(0, 0, 512, 384);
  platform::SetAvailableAreaOverride(area);
  Start();
  TfmViewer* v = Draw(1, window_->miMMDrawTexture);
  ASSERT_NE(v, nullptr);
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  QApplication::setActiveWindow(v);
  QT_WARNING_POP
  TImage* image = v->Image();
  EXPECT_FALSE(image->Scrollable()) << "it opens zoomed to fit";
  QTest::keyClick(v, Qt::Key_1, Qt::ControlModifier);
  ASSERT_TRUE(image->Scrollable());
  const QSize view = image->ViewRect().size();
  const int s = 1024;
  EXPECT_TRUE(area.contains(v->frameGeometry()));
  EXPECT_TRUE(image->HorizontalBar()->isVisible() && image->VerticalBar()->isVisible());
  EXPECT_EQ(view, image->size() - QSize(image->BarExtent(), image->BarExtent()));
  // The status line stays below the picture, whole.
  EXPECT_EQ(v->StatusLine()->geometry(), QRect(0, image->height(), v->width(), v->StatusLine()->height()));
  EXPECT_TRUE(v->StatusLine()->toolTip().endsWith("100%"));
  struct Step {
    const char* what;
    QKeyCombination key;
    QPoint scroll;
    double zoom;
  };
  const int right = s - view.width(), bottom = s - view.height();
  const Step steps[] = {
      {"from the centre", {}, {right / 2, bottom / 2}, 1},
      {"Home", Qt::Key_Home, {0, 0}, 1},
      {"Left at the edge", Qt::Key_Left, {0, 0}, 1},
      {"Right", Qt::Key_Right, {TImage::kScrollStep, 0}, 1},
      {"Down", Qt::Key_Down, {TImage::kScrollStep, TImage::kScrollStep}, 1},
      {"Page Down", Qt::Key_PageDown, {TImage::kScrollStep, TImage::kScrollStep + view.height()}, 1},
      {"End", Qt::Key_End, {right, bottom}, 1},
      {"Page Down at the end", Qt::Key_PageDown, {right, bottom}, 1},
      {"Up", Qt::Key_Up, {right, bottom - TImage::kScrollStep}, 1},
      {"Page Up", Qt::Key_PageUp, {right, bottom - TImage::kScrollStep - view.height()}, 1},
      {"Left", Qt::Key_Left, {right - TImage::kScrollStep, bottom - TImage::kScrollStep - view.height()}, 1},
      {"Home again", Qt::Key_Home, {0, 0}, 1},
      // The view's centre stays where it was: at twice the size it lies twice as far in.
      {"Ctrl++", Qt::CTRL | Qt::Key_Plus, {view.width() / 2, view.height() / 2}, 2},
      {"Ctrl+-", Qt::CTRL | Qt::Key_Minus, {0, 0}, 1},
      {"Ctrl+0", Qt::CTRL | Qt::Key_0, {0, 0}, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.key.key() != Qt::Key_unknown && step.key.key() != Qt::Key(0))
      QTest::keyClick(v, step.key.key(), step.key.keyboardModifiers());
    EXPECT_EQ(image->ScrollPosition(), step.scroll);
    if (step.zoom == 0) {
      EXPECT_TRUE(image->FitMode());
      EXPECT_FALSE(image->Scrollable());
      EXPECT_FALSE(image->HorizontalBar()->isVisible() || image->VerticalBar()->isVisible());
      continue;
    }
    EXPECT_DOUBLE_EQ(image->Zoom(), step.zoom);
    EXPECT_EQ(image->HorizontalBar()->value(), step.scroll.x());
    EXPECT_EQ(image->VerticalBar()->value(), step.scroll.y());
    EXPECT_EQ(image->PictureOrigin(), -step.scroll);
    EXPECT_TRUE(area.contains(v->frameGeometry()));
    // What the window paints at the view's corners is the picture there; zoomed, each
    // texel a square of its colour.
    const QImage shot = image->grab().toImage();
    for (const QPoint at : {QPoint(0, 0), QPoint(view.width() - 1, view.height() - 1), QPoint(5, 9)}) {
      const QPoint texel((at.x() + step.scroll.x()) / int(step.zoom), (at.y() + step.scroll.y()) / int(step.zoom));
      EXPECT_EQ(shot.pixelColor(at), Texel(v->ViewBitmap(), texel)) << at.x() << "," << at.y();
    }
  }
}

// By the mouse: the wheel zooms keeping the texel under the mouse in place, Shift+wheel
// and a sideways wheel scroll, the left button drags the picture, the scroll bars move it.
TEST_F(PictureViewsTest, AViewerLargerThanTheScreenScrollsByMouse) {
  platform::SetAvailableAreaOverride(QRect(0, 0, 512, 384));
  Start();
  TfmViewer* v = Draw(1, window_->miMMDrawTexture);
  ASSERT_NE(v, nullptr);
  TImage* image = v->Image();
  image->SetZoom(1);
  ASSERT_TRUE(image->Scrollable());
  auto wheel = [&](QPoint at, QPoint delta, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(at, image->mapToGlobal(at), {}, delta, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(image, &event);
  };
  const QPoint at(60, 70);
  const QPoint texel = image->ScrollPosition() + at;
  struct Turn {
    const char* what;
    QPoint delta;
    Qt::KeyboardModifiers modifiers;
    double zoom;
  };
  const Turn turns[] = {{"wheel up", {0, 120}, {}, 2},
                        {"Ctrl+wheel up", {0, 120}, Qt::ControlModifier, 3},
                        {"wheel down", {0, -120}, {}, 2},
                        {"Ctrl+wheel down", {0, -120}, Qt::ControlModifier, 1}};
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.what);
    wheel(at, t.delta, t.modifiers);
    EXPECT_DOUBLE_EQ(image->Zoom(), t.zoom);
    // The texel under the mouse is the one that was there.
    EXPECT_EQ((image->ScrollPosition() + at) / t.zoom, texel);
  }
  struct Move {
    const char* what;
    std::function<void()> act;
    QPoint by;
  };
  const Move moves[] = {
      {"Shift+wheel down",
       [&] {
         wheel(at, {0, -120}, Qt::ShiftModifier);
       },
       {0, 3 * TImage::kScrollStep}},
      {"Shift+wheel up",
       [&] {
         wheel(at, {0, 120}, Qt::ShiftModifier);
       },
       {0, -3 * TImage::kScrollStep}},
      {"sideways",
       [&] {
         wheel(at, {-120, 0}, {});
       },
       {3 * TImage::kScrollStep, 0}},
      {"drag",
       [&] {
         QTest::mousePress(image, Qt::LeftButton, {}, {100, 100});
         EXPECT_EQ(image->cursor().shape(), Qt::ClosedHandCursor);
         QMouseEvent move(QEvent::MouseMove, QPointF(60, 70), image->mapToGlobal(QPointF(60, 70)), Qt::NoButton,
                          Qt::LeftButton, {});
         QApplication::sendEvent(image, &move);
         QTest::mouseRelease(image, Qt::LeftButton, {}, {60, 70});
       },
       {40, 30}},
      {"horizontal bar", [&] { image->HorizontalBar()->setValue(image->HorizontalBar()->value() + 10); }, {10, 0}},
      {"vertical bar",
       [&] { image->VerticalBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); },
       {0, -TImage::kScrollStep}},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    const QPoint before = image->ScrollPosition();
    m.act();
    EXPECT_EQ(image->ScrollPosition(), before + m.by);
    EXPECT_DOUBLE_EQ(image->Zoom(), 1) << "only the plain and the Ctrl wheel zoom";
  }
  EXPECT_EQ(image->cursor().shape(), Qt::OpenHandCursor) << "the hand that drags it";
  // A picture that fits has nothing to drag.
  image->ZoomToFit();
  EXPECT_EQ(image->cursor().shape(), Qt::ArrowCursor);
}

// The panel scrolls a picture zoomed past it; while it can, it is a stop of Tab after the
// textures, with a frame of the focus, and takes the scroll keys; at a zoom that fits it
// is no stop.
TEST_F(PictureViewsTest, ThePanelScrollsWhenZoomedPastIt) {
  TfmMain& w = Start();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.lbTextures->setCurrentRow(1);  // 1024 x 1024
  TImage* panel = w.imgAutoViewer;
  ASSERT_TRUE(panel->Scrollable());
  EXPECT_EQ(panel->focusPolicy(), Qt::StrongFocus);
  const QSize view = panel->ViewRect().size();
  EXPECT_EQ(panel->ScrollPosition(), QPoint((1024 - view.width()) / 2, (1024 - view.height()) / 2));
  w.lbTextures->setFocus();
  QTest::keyClick(w.lbTextures, Qt::Key_Tab);
  ASSERT_TRUE(panel->hasFocus());
  const QColor frame = panel->palette().color(QPalette::Active, QPalette::Highlight);
  EXPECT_EQ(panel->grab().toImage().pixelColor(0, view.height() / 2), frame);
  const std::pair<Qt::Key, QPoint> keys[] = {{Qt::Key_Home, {0, 0}},
                                             {Qt::Key_Right, {TImage::kScrollStep, 0}},
                                             {Qt::Key_PageDown, {TImage::kScrollStep, view.height()}},
                                             {Qt::Key_End, {1024 - view.width(), 1024 - view.height()}}};
  for (const auto& [key, scroll] : keys) {
    QTest::keyClick(panel, key);
    EXPECT_EQ(panel->ScrollPosition(), scroll) << key;
  }
  // Another texture of the same size shows the same place. A small one in between
  // leaves nothing to scroll: the focus goes back to the textures.
  w.lbTextures->setCurrentRow(0);
  EXPECT_TRUE(w.lbTextures->hasFocus());
  w.lbTextures->setCurrentRow(1);
  EXPECT_EQ(panel->ScrollPosition(), QPoint(1024 - view.width(), 1024 - view.height()));
  QTest::keyClick(w.lbTextures, Qt::Key_Tab);
  // Fitted by its key, nothing scrolls either, and Tab goes by the panel.
  ASSERT_TRUE(panel->hasFocus());
  QTest::keyClick(panel, Qt::Key_0, Qt::ControlModifier);
  EXPECT_TRUE(panel->FitMode());
  EXPECT_FALSE(panel->Scrollable());
  EXPECT_EQ(panel->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(w.lbTextures->hasFocus());
  w.lbTextures->setFocus();
  QTest::keyClick(w.lbTextures, Qt::Key_Tab);
  EXPECT_TRUE(w.lbDictionaries->hasFocus());
}

TEST(MovedInsideTest, RectanglesComeInsideTheArea) {
  const QRect area(0, 0, 1024, 738);
  struct Case {
    QRect outer, placed;
  };
  const Case cases[] = {
      {{100, 100, 200, 200}, {100, 100, 200, 200}},   // inside already
      {{0, -128, 1024, 1050}, {0, 0, 1024, 1050}},    // taller: the top comes in
      {{900, 700, 200, 100}, {824, 638, 200, 100}},   // past the right and bottom
      {{-50, -20, 300, 100}, {0, 0, 300, 100}},       // past the left and top
      {{-500, 100, 2000, 100}, {0, 100, 2000, 100}},  // wider: the left comes in
  };
  for (const Case& c : cases) EXPECT_EQ(platform::MovedInside(c.outer, area), c.placed) << c.outer.x();
}

// On a small screen (1024 x 768, and the same at scale factor 2: 512 x 384) every window
// lies inside the available area; a texture larger than it opens zoomed to fit.
TEST_F(PictureViewsTest, WindowsStayInsideASmallScreen) {
  for (const QRect area : {QRect(0, 30, 1024, 738), QRect(0, 0, 512, 384)}) {
    SCOPED_TRACE(area.height());
    platform::SetAvailableAreaOverride(area);
    TfmMain& w = Start();
    EXPECT_TRUE(area.contains(w.frameGeometry())) << w.frameGeometry().y() << " " << w.frameGeometry().height();
    TfmViewer* huge = Draw(1, w.miMMDrawTexture);
    ASSERT_NE(huge, nullptr);
    EXPECT_TRUE(area.contains(huge->frameGeometry()));
    EXPECT_LT(huge->Image()->Zoom(), 1);
    EXPECT_EQ(huge->Image()->ShownSize().height(), huge->Image()->height());
    EXPECT_TRUE(huge->StatusLine()->toolTip().startsWith("huge  [Texture]  1024 x 1024  "));
    // Zooming in grows the window only as far as the area.
    QTest::keyClick(huge, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(huge, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_TRUE(area.contains(huge->frameGeometry()));
    // Viewers in a cascade stay inside too.
    for (int i = 0; i < 6; ++i) {
      TfmViewer* v = Draw(0, w.miMMDrawTexture);
      ASSERT_NE(v, nullptr);
      EXPECT_TRUE(area.contains(v->frameGeometry())) << i;
    }
    window_.reset();
    TfmViewer::DestroyAll();
  }
}

}  // namespace
}  // namespace pictorn
