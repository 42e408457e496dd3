// What the list rows and the column headings draw, recorded by a paint device that
// keeps every text with its position and weight.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QListView>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <memory>

#include "coffrane/ui/main_window.h"
#include "platform/qt/scripted_dialogs.h"
#include "tests/support/archive_builder.h"

namespace {

struct DrawnText {
  QString text;
  QPointF at;  // baseline start
  bool bold;
};

// Painting reaches this engine through QPainter instead of a raster surface, so the test reads
// exact strings and coordinates, not pixels. Claiming AllFeatures keeps QPainter from emulating
// missing abilities by rewriting the calls before they get here.
class RecordingEngine : public QPaintEngine {
 public:
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  // QPainter gives up on a device whose engine returns false here, and then no draw call would be
  // recorded.
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  // Only the number of filled rectangles matters to the tests; the comma expression merely marks
  // the unused pointer as used. Integer rectangles are counted too, because the base class
  // converts them and forwards them to this overload.
  void drawRects(const QRectF* rects, int count) override { fills += count, (void)rects; }
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  // The text item is valid only during the call, so its text and weight are copied out. The order
  // of the vector is therefore the order of drawing.
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    texts.push_back({item.text(), p, item.font().bold()});
  }
  Type type() const override { return QPaintEngine::User; }

  std::vector<DrawnText> texts;
  int fills = 0;
};

class RecordingDevice : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return &engine; }
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return 400;
      case PdmHeight: return 100;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return 1 * QPaintDevice::devicePixelRatioFScale();
      default: return 1;
    }
  }
  // Mutable because paintEngine() is const but must hand out a pointer through which the engine
  // records.
  mutable RecordingEngine engine;
};

TEST(Drawing, RowsDrawTheirThreeFieldsAtTheirColumns) {
  platform::ScriptedDialogs dialogs;
  coffrane::test::ArchiveBuilder b;
  // Blocks are 2048 bytes: five of them are 10 kb and push the next entry to 5 * 2048 = 10240 =
  // 0x2800. The last record starts at 1100000 * 2048 = 2252800000 = 0x86470000, above the signed
  // 32-bit range, so an offset handled as a signed number would show up here. The second name
  // holds ?, / and %, the characters that separate the fields of a row's text.
  b.Add("generic.txd", 5).Add("a?b/c%d", 2).Record(1100000, 0, "far.dff");
  TfmMain fm(QStringList{"coffrane", QString::fromStdString(b.Write())});
  ASSERT_EQ(fm.RowCount(), 3);
  struct Case {
    int row;
    const char* name;
    const char* offset;
    const char* size;
  } cases[] = {
      {0, "generic.txd", "00000000", "10 kb"},
      {1, "a?b/c%d", "00002800", "4 kb"},
      {2, "far.dff", "86470000", "0 kb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDevice device;
    {
      // The inner scope ends the painter before the recorded calls are checked.
      QPainter canvas(&device);
      fm.lbDisplayDrawItem(canvas, c.row, QRect(4, 32, 300, 16), false);
    }
    const auto& t = device.engine.texts;
    ASSERT_EQ(t.size(), 3u);
    EXPECT_GE(device.engine.fills, 1);
    EXPECT_EQ(t[0].text, c.name);
    EXPECT_TRUE(t[0].bold);
    // Positions count from the left edge of the rectangle passed in, which starts at 4 and not at
    // 0, so a row that ignored its rectangle would fail.
    EXPECT_EQ(t[0].at.x(), 4 + 1);
    EXPECT_EQ(t[1].text, c.offset);
    EXPECT_FALSE(t[1].bold);
    EXPECT_EQ(t[1].at.x(), 4 + 175);
    EXPECT_EQ(t[2].text, c.size);
    EXPECT_FALSE(t[2].bold);
    EXPECT_EQ(t[2].at.x(), 4 + 250);
    for (const DrawnText& d : t) EXPECT_GT(d.at.y(), 32 + 1) << "baseline below the top at T + 1";
  }
}

// A row drawn into a picture: black text on white, as wide as the designed list.
QImage RenderRow(TfmMain& fm, int row, bool selected = false) {
  QImage image(325, 16, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter canvas(&image);
  canvas.setBrush(Qt::white);
  canvas.setPen(Qt::black);
  // A painter on an image does not start with the list's font, and the widths measured later use
  // the list's font in bold.
  canvas.setFont(fm.lbDisplay->font());
  fm.lbDisplayDrawItem(canvas, row, QRect(0, 0, 325, 16), selected);
  return image;
}

// Tests the half-open range of columns from fromX up to but without toX, over the full height. A
// faint antialiased pixel counts as ink, since only pure white is background.
bool InkIn(const QImage& image, int fromX, int toX) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = fromX; x < toX; ++x)
      if (image.pixelColor(x, y) != QColor(Qt::white)) return true;
  return false;
}

// A 24-character name of wide letters in bold is longer than its column: it is cut at
// the column's end and leaves the offset and size columns exactly as a short name does.
TEST(Drawing, ALongNameStaysInsideItsColumn) {
  platform::ScriptedDialogs dialogs;
  coffrane::test::ArchiveBuilder longArchive, shortArchive;
  longArchive.Add(std::string(24, 'W'), 5);
  shortArchive.Add("W", 5);
  TfmMain withLong(QStringList{"coffrane", QString::fromStdString(longArchive.Write())});
  TfmMain withShort(QStringList{"coffrane", QString::fromStdString(shortArchive.Write())});
  // Both entries have five blocks at offset 0, so the two rows must have the same offset and size
  // text and may differ only in the name.
  const QImage longRow = RenderRow(withLong, 0), shortRow = RenderRow(withShort, 0);
  ASSERT_GT(QFontMetrics([&] {
              QFont bold = withLong.lbDisplay->font();
              bold.setBold(true);
              return bold;
            }()).horizontalAdvance(QString(24, 'W')),
            TfmMain::kOffsetColumn)
      << "the name must be too long for its column for this test";
  EXPECT_TRUE(InkIn(longRow, TfmMain::kOffsetColumn - 40, TfmMain::kOffsetColumn - TfmMain::kColumnGap))
      << "the name fills its column up to its end";
  EXPECT_FALSE(InkIn(longRow, TfmMain::kOffsetColumn - TfmMain::kColumnGap, TfmMain::kOffsetColumn))
      << "a gap is left before the offset";
  // Compares everything from the offset column to the right edge pixel by pixel. Equality alone
  // would also hold for two blank halves, which is why the check after it looks for ink there.
  EXPECT_EQ(longRow.copy(TfmMain::kOffsetColumn, 0, 325 - TfmMain::kOffsetColumn, 16),
            shortRow.copy(TfmMain::kOffsetColumn, 0, 325 - TfmMain::kOffsetColumn, 16));
  EXPECT_TRUE(InkIn(longRow, TfmMain::kOffsetColumn, TfmMain::kSizeColumn));  // the offset digits
}

TEST(Drawing, HeadingsStandOverTheColumns) {
  platform::ScriptedDialogs dialogs;
  TfmMain fm(QStringList{"coffrane"});
  RecordingDevice device;
  {
    QPainter canvas(&device);
    fm.FormPaint(canvas);
  }
  const auto& t = device.engine.texts;
  ASSERT_EQ(t.size(), 3u);
  // The headings keep the spacing of the row fields: 185 - 10 = 175 and 260 - 185 = 75, like the
  // columns at 175 and 250 in a row.
  const std::pair<const char*, int> expected[] = {{"File Name", 10}, {"Offset", 185}, {"Size", 260}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t[i].text, expected[i].first);
    EXPECT_EQ(t[i].at.x(), expected[i].second);
    EXPECT_TRUE(t[i].bold);
  }
  EXPECT_EQ(device.engine.fills, 0) << "headings are drawn without background";
}

}  // namespace
