// make-artwork FOLDER: draws the programs' icons and Coffrane's splash picture into
// FOLDER/pictorn and FOLDER/coffrane (PNG files of each icon size, from which the build
// writes the Windows programs' icon resources, and the 256 x 128 splash). Everything is
// drawn here from shapes and text; the results are committed, so the build does not run
// this.
#include <cstring>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cstdio>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter&)>;  // draws into a 256 x 256 square

const int kIconSizes[] = {16, 32, 48, 256};

QImage Render(const Drawing& draw, int size) {
  // Drawn large and reduced smoothly, so that small sizes stay clean.
  QImage big(256, 256, QImage::Format_ARGB32_Premultiplied);
  big.fill(Qt::transparent);
  {
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw(p);
  }
  if (size == 256) return big.convertToFormat(QImage::Format_ARGB32);
  return big.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
}

QByteArray Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "make-artwork: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// small, when given, draws the 16-pixel icon itself, pixel by pixel: reduced from the
// large drawing, a detailed emblem blurs into a blot at that size.
bool WriteIcon(const QString& folder, const QString& name, const Drawing& draw,
               const std::function<QImage()>& small = {}) {
  for (int size : kIconSizes) {
    QByteArray png = Png(size == 16 && small ? small() : Render(draw, size));
    if (!WriteFile(folder + "/" + name + "_" + QString::number(size) + ".png", png)) return false;
  }
  return true;
}

QPainterPath Rounded(const QRectF& r, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  return path;
}

// Pictorn: a tilted texture sheet of coloured tiles with a magnifier over it.
void DrawPictornIcon(QPainter& p) {
  QLinearGradient back(0, 0, 0, 256);
  back.setColorAt(0, QColor(44, 62, 112));
  back.setColorAt(1, QColor(18, 26, 52));
  p.fillPath(Rounded(QRectF(8, 8, 240, 240), 44), back);

  p.save();
  p.translate(118, 124);
  p.rotate(-12);
  const QColor tiles[4][4] = {
      {QColor(226, 88, 62), QColor(246, 178, 60), QColor(92, 178, 90), QColor(70, 140, 220)},
      {QColor(246, 178, 60), QColor(92, 178, 90), QColor(70, 140, 220), QColor(160, 96, 200)},
      {QColor(92, 178, 90), QColor(70, 140, 220), QColor(160, 96, 200), QColor(226, 88, 62)},
      {QColor(70, 140, 220), QColor(160, 96, 200), QColor(226, 88, 62), QColor(246, 178, 60)},
  };
  const qreal cell = 34, half = cell * 2;
  p.fillRect(QRectF(-half - 8, -half - 8, cell * 4 + 16, cell * 4 + 16), QColor(245, 240, 228));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      QRectF r(-half + x * cell, -half + y * cell, cell, cell);
      p.fillRect(r, tiles[y][x]);
      if ((x + y) % 2) p.fillRect(r, QColor(255, 255, 255, 40));
    }
  p.restore();

  // The magnifier: a lens ring and its handle.
  p.setPen(QPen(QColor(40, 40, 48), 22, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(186, 186), QPointF(228, 228));
  QRadialGradient glass(QPointF(160, 150), 46);
  glass.setColorAt(0, QColor(255, 255, 255, 150));
  glass.setColorAt(1, QColor(200, 230, 255, 60));
  p.setBrush(glass);
  p.setPen(QPen(QColor(235, 235, 240), 12));
  p.drawEllipse(QPointF(160, 158), 42, 42);
}

// A small chest, the emblem of Coffrane, inside the given square.
void DrawChest(QPainter& p, const QRectF& box) {
  const qreal s = box.width() / 256.0;
  p.save();
  p.translate(box.topLeft());
  p.scale(s, s);
  QLinearGradient wood(0, 70, 0, 220);
  wood.setColorAt(0, QColor(176, 106, 52));
  wood.setColorAt(1, QColor(112, 62, 28));
  // Lid, rounded on top.
  QPainterPath lid;
  lid.moveTo(28, 118);
  lid.lineTo(28, 96);
  lid.cubicTo(28, 52, 228, 52, 228, 96);
  lid.lineTo(228, 118);
  lid.closeSubpath();
  p.setPen(QPen(QColor(60, 32, 14), 6));
  p.setBrush(wood);
  p.drawPath(lid);
  p.drawRect(QRectF(28, 118, 200, 104));
  // Iron bands and the lock plate.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(74, 78, 86));
  p.drawRect(QRectF(28, 112, 200, 14));
  p.drawRect(QRectF(56, 66, 18, 156));
  p.drawRect(QRectF(182, 66, 18, 156));
  p.setBrush(QColor(232, 190, 70));
  p.setPen(QPen(QColor(120, 88, 20), 4));
  p.drawRoundedRect(QRectF(110, 104, 36, 46), 6, 6);
  p.setBrush(QColor(40, 30, 10));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(128, 122), 6, 6);
  p.drawRect(QRectF(125, 124, 6, 16));
  p.restore();
}

// Coffrane: the chest on a round dark-green badge.
void DrawCoffraneIcon(QPainter& p) {
  QRadialGradient back(QPointF(110, 90), 190);
  back.setColorAt(0, QColor(64, 140, 104));
  back.setColorAt(1, QColor(18, 58, 44));
  p.setBrush(back);
  p.setPen(QPen(QColor(230, 220, 190), 8));
  p.drawEllipse(QRectF(12, 12, 232, 232));
  DrawChest(p, QRectF(34, 34, 188, 188));
}

// Coffrane at 16 pixels: the chest alone, filling the square, with a one-pixel outline,
// the light lid over the darker body, the iron band and the gold lock.
QImage DrawCoffraneIcon16() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  const QColor outline(56, 30, 12), lid(196, 124, 60), body(146, 82, 36), iron(70, 74, 82), gold(240, 196, 64),
      hole(36, 26, 8);
  auto fill = [&](int x, int y, int w, int h, const QColor& c) { p.fillRect(QRect(x, y, w, h), c); };
  fill(2, 2, 12, 1, outline);   // top of the lid, its corners cut
  fill(1, 3, 14, 12, outline);  // the chest's outline
  fill(2, 3, 12, 4, lid);
  fill(2, 8, 12, 6, body);
  fill(2, 7, 12, 1, iron);   // the band between lid and body
  fill(4, 3, 1, 11, iron);   // the straps
  fill(11, 3, 1, 11, iron);
  fill(6, 5, 4, 5, outline);  // the lock plate
  fill(7, 6, 2, 3, gold);
  fill(7, 7, 2, 1, hole);
  return image;
}

// Coffrane's document icon for archives: a page with a folded corner, the chest and "IMG".
void DrawArchiveDocumentIcon(QPainter& p) {
  QPainterPath page;
  page.moveTo(40, 12);
  page.lineTo(168, 12);
  page.lineTo(220, 64);
  page.lineTo(220, 244);
  page.lineTo(40, 244);
  page.closeSubpath();
  QLinearGradient paper(0, 0, 256, 256);
  paper.setColorAt(0, QColor(255, 255, 255));
  paper.setColorAt(1, QColor(220, 224, 232));
  p.setPen(QPen(QColor(90, 96, 110), 6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(paper);
  p.drawPath(page);
  QPainterPath fold;
  fold.moveTo(168, 12);
  fold.lineTo(168, 64);
  fold.lineTo(220, 64);
  fold.closeSubpath();
  p.setBrush(QColor(196, 202, 214));
  p.drawPath(fold);
  DrawChest(p, QRectF(62, 58, 136, 136));
  QFont font("DejaVu Sans");
  font.setBold(true);
  font.setPixelSize(50);
  p.setFont(font);
  p.setPen(QColor(24, 88, 64));
  p.drawText(QRectF(40, 180, 180, 60), Qt::AlignCenter, "IMG");
}

// The splash: a harbour city at dusk, drawn from shapes, with the names over it.
QImage DrawSplash() {
  QImage image(256, 128, QImage::Format_RGB888);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  QLinearGradient sky(0, 0, 0, 92);
  sky.setColorAt(0, QColor(22, 16, 58));
  sky.setColorAt(0.55, QColor(140, 52, 96));
  sky.setColorAt(1, QColor(250, 150, 70));
  p.fillRect(QRectF(0, 0, 256, 92), sky);
  QRandomGenerator stars(7);
  for (int i = 0; i < 40; ++i) {
    int x = stars.bounded(256), y = stars.bounded(40);
    p.fillRect(QRectF(x, y, 1, 1), QColor(255, 255, 255, 90 + stars.bounded(150)));
  }
  QRadialGradient sun(QPointF(188, 84), 26);
  sun.setColorAt(0, QColor(255, 236, 170));
  sun.setColorAt(0.5, QColor(255, 190, 90, 220));
  sun.setColorAt(1, QColor(255, 150, 70, 0));
  p.fillRect(QRectF(150, 50, 80, 50), sun);

  // Two rows of buildings, the far row lighter, with lit windows.
  QRandomGenerator city(2002);
  for (int row = 0; row < 2; ++row) {
    QColor body = row == 0 ? QColor(74, 40, 82) : QColor(26, 18, 38);
    int x = row == 0 ? -4 : -10;
    while (x < 256) {
      int w = 10 + city.bounded(row == 0 ? 14 : 20);
      int h = (row == 0 ? 18 : 10) + city.bounded(row == 0 ? 30 : 44);
      QRectF b(x, 92 - h, w, h);
      p.fillRect(b, body);
      if (row == 1) {
        for (int wy = static_cast<int>(b.top()) + 4; wy < 88; wy += 5)
          for (int wx = x + 2; wx < x + w - 2; wx += 4)
            if (city.bounded(3) == 0) p.fillRect(QRectF(wx, wy, 2, 2), QColor(255, 214, 120));
        if (city.bounded(4) == 0) p.fillRect(QRectF(x + w / 2, 92 - h - 8, 1, 8), body);
      }
      x += w + (row == 0 ? 2 : 1);
    }
  }
  // A bridge on the left.
  p.setPen(QPen(QColor(20, 12, 28), 2));
  p.drawLine(QPointF(0, 78), QPointF(90, 78));
  p.drawLine(QPointF(30, 56), QPointF(30, 92));
  p.setPen(QPen(QColor(20, 12, 28), 1));
  QPainterPath cable;
  cable.moveTo(0, 64);
  cable.quadTo(15, 78, 30, 56);
  cable.quadTo(60, 80, 90, 62);
  p.setBrush(Qt::NoBrush);
  p.drawPath(cable);

  // Water with the city's light broken into streaks.
  QLinearGradient water(0, 92, 0, 128);
  water.setColorAt(0, QColor(70, 34, 70));
  water.setColorAt(1, QColor(10, 10, 26));
  p.fillRect(QRectF(0, 92, 256, 36), water);
  QRandomGenerator waves(13);
  for (int i = 0; i < 70; ++i) {
    int y = 94 + waves.bounded(32);
    int x = waves.bounded(256);
    int len = 3 + waves.bounded(10);
    QColor c = x > 150 && x < 226 ? QColor(255, 190, 100, 160) : QColor(255, 214, 150, 70);
    p.fillRect(QRectF(x, y, len, 1), c);
  }

  // The names: the program's large with a dark outline, the maker's below it.
  auto outlined = [&](const QString& text, const QFont& font, const QPointF& at, const QBrush& fill) {
    QPainterPath path;
    path.addText(at, font, text);
    p.setPen(QPen(QColor(12, 8, 20, 230), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
  };
  QFont title("DejaVu Serif");
  title.setBold(true);
  title.setPixelSize(34);
  QFontMetricsF tm(title);
  qreal tw = tm.horizontalAdvance("Coffrane");
  QLinearGradient gold(0, 20, 0, 56);
  gold.setColorAt(0, QColor(255, 240, 190));
  gold.setColorAt(1, QColor(240, 170, 60));
  outlined("Coffrane", title, QPointF((256 - tw) / 2, 50), QBrush(gold));
  QFont maker("DejaVu Sans");
  maker.setPixelSize(12);
  maker.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  QFontMetricsF mm(maker);
  qreal mw = mm.horizontalAdvance("Brindlecot");
  outlined("Brindlecot", maker, QPointF((256 - mw) / 2, 68), QBrush(QColor(250, 236, 220)));
  p.end();
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: make-artwork RESOURCES-FOLDER\nDraws the icons and the splash picture into the folder.\n");
    return 0;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-artwork RESOURCES-FOLDER\n");
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(root + "/pictorn");
  QDir().mkpath(root + "/coffrane");
  bool ok = WriteIcon(root + "/pictorn", "MAINICON", DrawPictornIcon) &&
            WriteIcon(root + "/coffrane", "MAINICON", DrawCoffraneIcon, DrawCoffraneIcon16) &&
            WriteIcon(root + "/coffrane", "ZIMGICON", DrawArchiveDocumentIcon);
  QImage splash = DrawSplash();
  ok = ok && splash.save(root + "/coffrane/splash.png", "PNG");
  return ok ? 0 : 1;
}
