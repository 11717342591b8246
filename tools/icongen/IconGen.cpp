// Draws the application icon: a dark rounded tile with a spectrum and a play sign above it.
// One list of shapes feeds both the raster painter and the SVG writer, so the two never drift.
// Usage: tarq-icongen OUTDIR  ->  OUTDIR/tarq-player.svg and OUTDIR/<size>/tarq-player.png
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QTextStream>
#include <cstdio>
#include <vector>

namespace {

// Shapes are laid out on a 256-unit square. Render scales by Size / kCanvas: at 16 px that is
// 0.0625, so the 232-unit tile becomes 14.5 px. The SVG's fixed 256 viewBox must match this value.
constexpr double kCanvas = 256.0;

// Colours at offsets 0 and 1 of a gradient running from the top to the bottom of the shape's
// bounding box, in both the PNG and the SVG output.
struct Fill {
  QColor Top, Bottom;   // vertical gradient over the shape's own box
};

// Type decides which fields count: RoundRect uses Box and Radius, Polygon uses Points. The brace
// lists in IconShapes rely on this field order.
struct Shape {
  enum Kind { RoundRect, Polygon } Type;
  QRectF Box;            // RoundRect
  double Radius = 0;
  QPolygonF Points;      // Polygon
  Fill Paint;
};

// Shapes are painted in list order, each over the previous ones: the tile, then the five bars,
// then the play sign.
std::vector<Shape> IconShapes() {
  std::vector<Shape> shapes;
  shapes.push_back({Shape::RoundRect, QRectF(12, 12, 232, 232), 52, {},
                    {QColor("#34507a"), QColor("#111a2c")}});
  // Five bars, tallest in the middle-right, so the tile reads as "sound" even at 16 px.
  const double heights[] = {58, 90, 116, 100, 72};
  const double barWidth = 30, gap = 11, base = 214;
  // The bar group is 5 * 30 + 4 * 11 = 194 wide, so left = (256 - 194) / 2 = 31 and the bars span
  // 31..225, inside the tile's 12..244.
  const double left = (kCanvas - (5 * barWidth + 4 * gap)) / 2;
  for (int i = 0; i < 5; ++i) {
    // All bars share the bottom edge at base. For the middle bar, x = 31 + 2 * 41 = 113 and its
    // top is 214 - 116 = 98.
    const QRectF bar(left + i * (barWidth + gap), base - heights[i], barWidth, heights[i]);
    shapes.push_back({Shape::RoundRect, bar, 5, {}, {QColor("#ffd84a"), QColor("#2fd47c")}});
  }
  QPolygonF play;
  // The triangle's box is 104..158 by 34..94, so it ends above 98, the highest bar top.
  play << QPointF(104, 34) << QPointF(104, 94) << QPointF(158, 64);
  shapes.push_back({Shape::Polygon, {}, 0, play, {QColor("#ffffff"), QColor("#d9e4f5")}});
  return shapes;
}

// The gradient box: a polygon uses the bounding rectangle of its points.
QRectF BoxOf(const Shape& S) { return S.Type == Shape::RoundRect ? S.Box : S.Points.boundingRect(); }

void Paint(QPainter& P, const Shape& S) {
  const QRectF box = BoxOf(S);
  // Both gradient ends share an x, so the fade is vertical, like the SVG's x1 = x2 = 0 with the
  // same y range.
  QLinearGradient gradient(box.topLeft(), box.bottomLeft());
  gradient.setColorAt(0, S.Paint.Top);
  gradient.setColorAt(1, S.Paint.Bottom);
  P.setBrush(gradient);
  // With no outline, the edges are only the antialiased fill, as in the SVG, which sets no stroke.
  P.setPen(Qt::NoPen);
  if (S.Type == Shape::RoundRect)
    P.drawRoundedRect(S.Box, S.Radius, S.Radius);
  else
    P.drawPolygon(S.Points);
}

QImage Render(int Size) {
  QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
  // The corners outside the rounded tile stay transparent in the PNG.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(Size / kCanvas, Size / kCanvas);
  for (const Shape& shape : IconShapes()) Paint(painter, shape);
  return image;
}

QString Svg() {
  QString text;
  QTextStream out(&text);
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
  const std::vector<Shape> shapes = IconShapes();
  out << "  <defs>\n";
  for (size_t i = 0; i < shapes.size(); ++i) {
    const QRectF box = BoxOf(shapes[i]);
    // Gradient g<i> belongs to shape i. Both loops must walk the same list in the same order, or
    // shapes pick up the wrong gradient. userSpaceOnUse makes y1 and y2 canvas coordinates.
    out << "    <linearGradient id=\"g" << i << "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\""
        << box.top() << "\" x2=\"0\" y2=\"" << box.bottom() << "\">"
        << "<stop offset=\"0\" stop-color=\"" << shapes[i].Paint.Top.name() << "\"/>"
        << "<stop offset=\"1\" stop-color=\"" << shapes[i].Paint.Bottom.name() << "\"/>"
        << "</linearGradient>\n";
  }
  out << "  </defs>\n";
  for (size_t i = 0; i < shapes.size(); ++i) {
    const Shape& s = shapes[i];
    if (s.Type == Shape::RoundRect) {
      // Only rx is written; SVG uses rx for ry when ry is absent.
      out << "  <rect x=\"" << s.Box.x() << "\" y=\"" << s.Box.y() << "\" width=\"" << s.Box.width()
          << "\" height=\"" << s.Box.height() << "\" rx=\"" << s.Radius << "\" fill=\"url(#g" << i << ")\"/>\n";
    } else {
      out << "  <polygon points=\"";
      for (const QPointF& p : s.Points) out << p.x() << "," << p.y() << " ";
      out << "\" fill=\"url(#g" << i << ")\"/>\n";
    }
  }
  out << "</svg>\n";
  return text;
}

bool WriteSvg(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // Fails when the file can't be opened or nothing gets written.
  return file.write(Svg().toUtf8()) > 0;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarq-icongen OUTDIR\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  // Each size goes into its own subdirectory. The first failure stops the run, so no later size
  // and no SVG gets written.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString sub = dir + "/" + QString::number(size);
    if (!QDir().mkpath(sub) || !Render(size).save(sub + "/tarq-player.png")) {
      std::fprintf(stderr, "tarq-icongen: cannot write %s\n", qPrintable(sub));
      return 1;
    }
  }
  // Exit codes: 2 for wrong usage, 1 when an output can't be written.
  if (!WriteSvg(dir + "/tarq-player.svg")) {
    std::fprintf(stderr, "tarq-icongen: cannot write %s/tarq-player.svg\n", qPrintable(dir));
    return 1;
  }
  return 0;
}
