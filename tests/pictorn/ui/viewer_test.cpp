// Viewer windows opened through the Draw commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTest>

#include "pictorn/dictionary/decode.h"
#include "pictorn/dictionary/txd_reader.h"
#include "pictorn/ui/main_window.h"
#include "pictorn/ui/picture_view.h"
#include "pictorn/ui/viewer.h"
#include "platform/qt/scripted_dialogs.h"
#include "tests/pictorn/main_window_fixture.h"
#include "tests/support/txd_fixture.h"

namespace pictorn {
namespace {

// The width a viewer of a picture this wide must take: the picture's, at least the
// narrowest client width, and wider only as far as its whole status line needs in the
// system's font (which differs between systems). -1 when the viewer is not so.
int NarrowestWidth(const TfmViewer& v, int picture) {
  const QLabel* line = v.StatusLine();
  const QMargins margins = line->contentsMargins();
  const int text = line->fontMetrics().horizontalAdvance(line->toolTip()) + margins.left() + margins.right() +
                   2 * line->frameWidth();
  const int least = std::max(picture, TfmViewer::kMinClientWidth);
  if (text <= least) return least;
  const bool whole = line->text() == line->toolTip();
  return whole && v.width() >= text && v.width() <= text + 4 ? v.width() : -1;
}

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TxdBuilder txd;
    txd.Add(test::Rgba32("wall", 256, 128)).Add(test::Pal8("road", 64, 32)).Add(test::Console("tree", 16, 16));
    txd.Add(test::Rgba32("flat", 0, 0));
    window_ = std::make_unique<TfmMain>(QStringList{"pictorn", QString::fromStdString(dir_.Write("generic.txd", txd))});
    window_->show();
  }
  void TearDown() override {
    window_.reset();
    TfmViewer::DestroyAll();
  }

  TfmViewer* Draw(int row, QAction* action) {
    window_->lbTextures->setCurrentRow(row);
    const auto before = TfmViewer::Viewers().size();
    action->trigger();
    EXPECT_EQ(TfmViewer::Viewers().size(), before + 1);
    return TfmViewer::Viewers().isEmpty() ? nullptr : TfmViewer::Viewers().back();
  }

  platform::ScriptedDialogs dialogs_;
  test::TempDir dir_;
  std::unique_ptr<TfmMain> window_;
};

TEST_F(ViewerTest, DrawCommandsOpenCaptionedCentredViewers) {
  struct Case {
    const char* what;
    int row;
    QAction* TfmMain::*action;
    bool alpha;
    QString caption;
    QSize client;
  };
  const Case cases[] = {
      {"Commands texture",
       0,
       &TfmMain::miMMDrawTexture,
       false,
       "wall [Texture] - Pictorn - generic.txd - Brindlecot",
       {256, 128}},
      {"Commands alpha",
       0,
       &TfmMain::miMMDrawAlpha,
       true,
       "wall [Alpha] - Pictorn - generic.txd - Brindlecot",
       {256, 128}},
      {"pop-up texture",
       1,
       &TfmMain::miDrawBitmap,
       false,
       "road [Texture] - Pictorn - generic.txd - Brindlecot",
       {64, 32}},
      {"pop-up alpha", 1, &TfmMain::miDrawAlpha, true, "road [Alpha] - Pictorn - generic.txd - Brindlecot", {64, 32}},
  };
  QPoint first;
  int drawn = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfmViewer* v = Draw(c.row, window_.get()->*c.action);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->objectName(), "fmViewer");
    EXPECT_TRUE(v->isVisible());
    EXPECT_TRUE(v->windowFlags() & Qt::Tool);
    // Owned by the main window: it stays above it and goes with it.
    EXPECT_EQ(v->parentWidget(), window_.get());
    EXPECT_TRUE(v->isWindow());
    EXPECT_EQ(v->windowTitle(), c.caption);
    // The client area is the texture at 1:1 above the status line, which names what
    // the viewer shows; a texture narrower than the status line needs gets its width.
    const int status = v->StatusLine()->height();
    const int width = v->width();
    EXPECT_EQ(width, NarrowestWidth(*v, c.client.width()));
    EXPECT_EQ(v->height(), c.client.height() + status);
    EXPECT_EQ(v->Image()->geometry(), QRect(0, 0, width, c.client.height()));
    EXPECT_EQ(v->StatusLine()->toolTip(),
              c.caption.left(c.caption.indexOf(" [")) + "  " +
                  c.caption.mid(c.caption.indexOf("["), c.caption.indexOf("]") - c.caption.indexOf("[") + 1) + "  " +
                  QString::number(c.client.width()) + " x " + QString::number(c.client.height()) + "  100%");
    EXPECT_EQ(v->ViewBitmap(), test::DecodedTexture(*window_, static_cast<std::size_t>(c.row), c.alpha));
    EXPECT_EQ(v->tmrDestroy->interval(), 100);
    EXPECT_FALSE(v->tmrDestroy->isActive());
    // The first is centred on the screen, each next one a step down and to the right.
    const QRect outer = v->frameGeometry();
    if (drawn == 0) {
      const QSize screen = v->screen()->geometry().size();
      EXPECT_NEAR(outer.x(), screen.width() / 2 - outer.width() / 2, 1);
      EXPECT_NEAR(outer.y(), screen.height() / 2 - outer.height() / 2, 1);
      first = outer.topLeft() + QPoint(outer.width() / 2, outer.height() / 2);
    } else {
      const QPoint centred = first - QPoint(outer.width() / 2, outer.height() / 2);
      EXPECT_NEAR(outer.x(), centred.x() + drawn * TfmViewer::kCascadeStep, 1);
      EXPECT_NEAR(outer.y(), centred.y() + drawn * TfmViewer::kCascadeStep, 1);
    }
    ++drawn;
    // What the window paints is its picture centred, and beside it a hatch of two greys
    // that no picture is taken for.
    const QImage shot = v->Image()->grab().toImage();
    const QPoint origin = v->Image()->PictureOrigin();
    EXPECT_EQ(origin, QPoint((width - c.client.width()) / 2, 0));
    const std::uint8_t* px = v->ViewBitmap().Row(c.client.height() - 1) + 3 * (c.client.width() - 1);
    EXPECT_EQ(shot.pixelColor(origin + QPoint(c.client.width() - 1, c.client.height() - 1)),
              QColor(px[0], px[1], px[2]));
    if (width > c.client.width()) {
      QSet<QRgb> spare;
      for (int x = 0; x < origin.x(); ++x)
        for (int y = 0; y < c.client.height(); ++y) spare << shot.pixel(x, y);
      EXPECT_EQ(spare, QSet<QRgb>({qRgb(0x80, 0x80, 0x80), qRgb(0x60, 0x60, 0x60)}));
    }
  }
  EXPECT_EQ(TfmViewer::Viewers().size(), 4);
}

// A viewer drawn after one was closed takes the first free place of the cascade.
TEST_F(ViewerTest, ViewersCascadeIntoTheFirstFreePlace) {
  TfmViewer* a = Draw(0, window_->miMMDrawTexture);
  TfmViewer* b = Draw(0, window_->miMMDrawTexture);
  TfmViewer* c = Draw(0, window_->miMMDrawTexture);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(b->pos() - a->pos(), QPoint(1, 1) * TfmViewer::kCascadeStep);
  EXPECT_EQ(c->pos() - a->pos(), QPoint(2, 2) * TfmViewer::kCascadeStep);
  b->close();
  TfmViewer* d = Draw(0, window_->miMMDrawTexture);
  EXPECT_EQ(d->pos(), b->pos());
}

TEST_F(ViewerTest, ViewersAreIndependentAndDestroyedAfterClosing) {
  TfmViewer* first = Draw(0, window_->miMMDrawTexture);
  TfmViewer* second = Draw(0, window_->miMMDrawTexture);
  ASSERT_NE(first, second);
  QPointer<TfmViewer> closing(first);
  first->close();
  EXPECT_TRUE(first->isHidden());
  EXPECT_TRUE(first->tmrDestroy->isActive());
  ASSERT_FALSE(closing.isNull());  // not yet
  EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, 1000));
  EXPECT_EQ(TfmViewer::Viewers().size(), 1);
  EXPECT_TRUE(second->isVisible());
  // The remaining viewer keeps its picture after the dictionary is closed.
  const Picture24 kept = second->ViewBitmap();
  window_->miClose->trigger();
  EXPECT_EQ(second->ViewBitmap(), kept);
  EXPECT_FALSE(second->testAttribute(Qt::WA_QuitOnClose));
}

TEST_F(ViewerTest, UnknownAndEmptyTextures) {
  TfmViewer* unknown = Draw(2, window_->miMMDrawTexture);
  ASSERT_NE(unknown, nullptr);
  const int status = unknown->StatusLine()->height();
  EXPECT_EQ(unknown->size(), QSize(NarrowestWidth(*unknown, 16), 16 + status));
  EXPECT_EQ(unknown->ViewBitmap(), Picture24(16, 16));  // black
  TfmViewer* empty = Draw(3, window_->miMMDrawAlpha);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->ViewBitmap().Pixels.size(), 0u);
  // No picture: the status line alone, at the narrowest width.
  EXPECT_EQ(empty->size(), QSize(NarrowestWidth(*empty, 0), status));
}

TEST_F(ViewerTest, NewViewerBeforeDrawing) {
  TfmViewer v;
  EXPECT_EQ(v.windowTitle(), "Viewer");
  EXPECT_EQ(v.size(), QSize(132, 80 + v.StatusLine()->sizeHint().height()));
  EXPECT_EQ(v.ViewBitmap(), Picture24(132, 80));
}

}  // namespace
}  // namespace pictorn
