// Windows kept inside the available area of the screen: the placement rule, and a
// window moved by it on a small screen and at scale factor 2 (a 1024 x 768 screen is
// 512 x 384 for the windows then).
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/qt/screen_fit.h"

namespace {

TEST(ScreenFit, AFrameIsMovedAndShrunkIntoTheAvailableArea) {
  const QRect small(0, 0, 1024, 768);
  const QRect belowAPanel(0, 30, 1024, 738);
  const QRect halved(0, 0, 512, 384);
  const QRect secondScreen(1024, 0, 800, 600);
  struct Case {
    const char* what;
    QRect frame, available, fitted;
  } cases[] = {
      {"inside: left alone", QRect(100, 100, 300, 200), small, QRect(100, 100, 300, 200)},
      {"a viewer above the top", QRect(0, -128, 1024, 1024), small, QRect(0, 0, 1024, 768)},
      {"under a panel at the top", QRect(10, 0, 350, 254), belowAPanel, QRect(10, 30, 350, 254)},
      {"past the right and the bottom", QRect(900, 700, 350, 254), small, QRect(674, 514, 350, 254)},
      {"left of the screen", QRect(-40, 50, 350, 254), small, QRect(0, 50, 350, 254)},
      {"taller than the halved screen", QRect(81, 65, 350, 420), halved, QRect(81, 0, 350, 384)},
      {"wider and taller than the screen", QRect(-10, -10, 2000, 1500), halved, QRect(0, 0, 512, 384)},
      {"on a second screen", QRect(1700, 500, 350, 254), secondScreen, QRect(1474, 346, 350, 254)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::FitInside(c.frame, c.available), c.fitted);
    EXPECT_TRUE(c.available.contains(c.fitted));
  }
}

TEST(ScreenFit, AWindowIsPlacedInsideAGivenAvailableGeometry) {
  QWidget window;
  window.setMinimumSize(100, 100);
  window.resize(600, 500);
  window.move(-30, -128);
  const QRect halved(0, 0, 512, 384);
  platform::KeepOnScreen(&window, halved);
  EXPECT_TRUE(halved.contains(window.frameGeometry()))
      << window.frameGeometry().x() << "," << window.frameGeometry().y();
  // The client area gives up the room of the frame the window manager will put round it.
  EXPECT_EQ(window.size().grownBy(platform::FrameMarginsOf(&window)), QSize(512, 384));

  // A window that cannot shrink below its minimum keeps its top-left corner, and so its
  // title bar, on the screen.
  window.setMinimumSize(700, 500);
  window.move(300, 200);
  platform::KeepOnScreen(&window, halved);
  EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(0, 0));
}

}  // namespace
