// The viewers and the auto-view panel as picture views: zoom, the view over a
// checkerboard, the status line, and windows kept inside the screen's available area.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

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
