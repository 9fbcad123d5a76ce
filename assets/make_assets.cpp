// Draws every picture of the window's look into PNG files: the skin, the button faces, the open
// picture, the track-bar thumb and the language flags; and the program's icon, as SVG and in the
// sizes a desktop's icon theme asks for. Run through assets/make-assets; the files it writes
// are committed, the window's pictures and the icon compiled into the program as Qt resources.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QString gOut;

void Save(const QImage& image, const QString& name) {
  const QString path = gOut + "/" + name;
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
}

QImage Blank(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Whether pixel (x, y) lies inside the rounded rectangle a GDI round-rect region with a 9 × 9
// corner ellipse covers for the rectangle (1, 1)–(w, h). Rows of the corner come from the same
// midpoint walk the window's mask uses, so the picture's outline follows the cut exactly.
std::vector<int> CornerInsets() {
  // Inset of the first covered column in rows 0..3 of the shape (row 4 is full width).
  const int e = 9, a = e - 1, b = e - 1;
  const long long asq = 8LL * a * a, bsq = 8LL * b * b;
  long long dx = 4LL * b * b * (1 - a), dy = 4LL * a * a * (1 + (b % 2));
  long long err = dx + dy + 1LL * a * a * (b % 2);
  std::vector<int> inset(e, 0);
  int x = 0, y = e / 2;
  while (x <= e / 2) {
    const long long e2 = 2 * err;
    if (e2 >= dx) {
      ++x;
      err += dx += bsq;
    }
    if (e2 <= dy) {
      ++y;
      err += dy += asq;
      inset[y] = x;
    }
  }
  std::vector<int> top(e / 2);
  for (int i = 0; i < e / 2; ++i) top[i] = inset[b - i];
  return top;
}

bool InsideShape(int x, int y, int w, int h) {
  static const std::vector<int> inset = CornerInsets();
  const int left = 1, top = 1, right = w - 1,
            bottom = h - 1;  // covered: [left,right) × [top,bottom)
  if (x < left || x >= right || y < top || y >= bottom) return false;
  int row = -1;
  if (y - top < 4)
    row = y - top;
  else if (bottom - 1 - y < 4)
    row = bottom - 1 - y;
  if (row < 0) return true;
  return x >= left + inset[row] && x < right - inset[row];
}

QColor Mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(
      a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
      a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// The 100 × 100 skin: magenta ring and corners, a dark outline, the title band of rows 2..31,
// a white line in row 32 and the window colour below.
void MakeSkin() {
  const int n = 100;
  QImage image(n, n, QImage::Format_RGB32);
  const QColor magenta(255, 0, 255), outline(6, 38, 64), white(255, 255, 255),
      window(224, 232, 241), bandTop(71, 132, 180), bandBottom(13, 106, 175);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      QColor c;
      if (!InsideShape(x, y, n, n)) {
        c = magenta;
      } else if (!InsideShape(x - 1, y, n, n) || !InsideShape(x + 1, y, n, n) ||
                 !InsideShape(x, y - 1, n, n) || !InsideShape(x, y + 1, n, n)) {
        c = outline;
      } else if (y <= 31) {
        c = Mix(bandTop, bandBottom, (y - 2) / 29.0);
        // A faint sheen on the upper half of the band.
        if (y <= 16) c = Mix(c, white, 0.10 * (16 - y) / 14.0);
      } else if (y == 32) {
        c = white;
      } else {
        c = window;
      }
      image.setPixelColor(x, y, c);
    }
  }
  Save(image.convertToFormat(QImage::Format_RGB888), "skin.png");
}

struct FaceStyle {
  QColor top, bottom, border, highlight;
};

QPainterPath Rounded(const QRectF& r, double radius) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  return path;
}

QImage Face(int w, int h, const FaceStyle& s, double radius) {
  QImage image = Blank(w, h);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF outer(0.5, 0.5, w - 1.0, h - 1.0);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, s.top);
  g.setColorAt(1, s.bottom);
  p.fillPath(Rounded(outer, radius), g);
  p.setPen(QPen(s.highlight, 1));
  p.drawPath(Rounded(outer.adjusted(1, 1, -1, -1), radius - 1));
  p.setPen(QPen(s.border, 1));
  p.drawPath(Rounded(outer, radius));
  return image;
}

// Step-button glyphs: bars and triangles in the face's ink colour.
enum class Glyph { None, PrevKey, NextFrame, NextKey };

void DrawGlyphOnce(QImage& image, Glyph glyph, const QColor& ink, double cx, double cy);

void DrawGlyph(QImage& image, Glyph glyph, const QColor& ink, int shift) {
  if (glyph == Glyph::None) return;
  const double cx = image.width() / 2.0 + shift, cy = image.height() / 2.0 + shift;
  DrawGlyphOnce(image, glyph, QColor(0, 30, 70, 80), cx, cy + 1);
  DrawGlyphOnce(image, glyph, ink, cx, cy);
}

void DrawGlyphOnce(QImage& image, Glyph glyph, const QColor& ink, double cx, double cy) {
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  auto triangle = [&](double x0, bool right) {
    QPolygonF t;
    if (right)
      t << QPointF(x0, cy - 5) << QPointF(x0 + 7, cy) << QPointF(x0, cy + 5);
    else
      t << QPointF(x0 + 7, cy - 5) << QPointF(x0, cy) << QPointF(x0 + 7, cy + 5);
    p.drawPolygon(t);
  };
  switch (glyph) {
    case Glyph::PrevKey:
      p.drawRect(QRectF(cx - 9, cy - 5, 2, 10));
      triangle(cx - 7, false);
      triangle(cx, false);
      break;
    case Glyph::NextFrame:
      // One triangle and a bar after it: a step, where a lone triangle would read as play.
      triangle(cx - 5.5, true);
      p.drawRect(QRectF(cx + 2.5, cy - 5, 2, 10));
      break;
    case Glyph::NextKey:
      triangle(cx - 7, true);
      triangle(cx, true);
      p.drawRect(QRectF(cx + 7, cy - 5, 2, 10));
      break;
    case Glyph::None:
      break;
  }
}

// Command buttons (white bold text on blue), step buttons (dark text on a light face) and their
// four states: normal, hot, pressed, disabled.
void MakeButtonFaces() {
  const char* states[4] = {"normal", "hot", "pressed", "disabled"};
  const FaceStyle command[4] = {
      {{88, 154, 216}, {30, 100, 176}, {18, 66, 122}, {255, 255, 255, 70}},
      {{116, 178, 236}, {46, 124, 202}, {18, 66, 122}, {255, 255, 255, 110}},
      {{26, 90, 160}, {60, 128, 196}, {14, 52, 98}, {0, 0, 0, 40}},
      {{178, 190, 204}, {150, 164, 182}, {128, 140, 156}, {255, 255, 255, 60}},
  };
  for (int i = 0; i < 4; ++i)
    Save(Face(126, 36, command[i], 5), QString("command_%1.png").arg(states[i]));

  // The 100 × 26 buttons share the command buttons' blue, a little lighter, so that their white
  // captions and glyphs read the same way.
  const FaceStyle step[4] = {
      {{98, 162, 222}, {40, 110, 186}, {22, 72, 132}, {255, 255, 255, 70}},
      {{124, 186, 240}, {56, 134, 210}, {22, 72, 132}, {255, 255, 255, 110}},
      {{30, 94, 164}, {66, 134, 202}, {16, 56, 104}, {0, 0, 0, 40}},
      {{184, 196, 210}, {158, 172, 190}, {134, 146, 162}, {255, 255, 255, 60}},
  };
  const QColor ink[4] = {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {235, 238, 242}};
  const struct {
    Glyph glyph;
    const char* name;
  } kinds[] = {{Glyph::None, "step"},
               {Glyph::PrevKey, "prevkey"},
               {Glyph::NextFrame, "nextframe"},
               {Glyph::NextKey, "nextkey"}};
  for (const auto& kind : kinds) {
    for (int i = 0; i < 4; ++i) {
      QImage face = Face(100, 26, step[i], 4);
      DrawGlyph(face, kind.glyph, ink[i], i == 2 ? 1 : 0);
      Save(face, QString("%1_%2.png").arg(kind.name, states[i]));
    }
  }
}

// Title-strip buttons sit on the blue band: a white glyph on a clear face; hovering lightens
// the face, and the close button turns red.
void MakeTitleButtons() {
  const char* states[4] = {"normal", "hot", "pressed", "disabled"};
  for (int close = 0; close < 2; ++close) {
    const int w = close ? 47 : 33, h = 20;
    for (int i = 0; i < 4; ++i) {
      QImage image = Blank(w, h);
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      QPainterPath shape;
      shape.addRoundedRect(QRectF(0, -4, w, h + 4), 4, 4);  // square top, round bottom corners
      QColor fill = Qt::transparent;
      if (i == 1) fill = close ? QColor(214, 64, 52) : QColor(255, 255, 255, 60);
      if (i == 2) fill = close ? QColor(160, 36, 28) : QColor(0, 30, 70, 90);
      if (fill.alpha()) p.fillPath(shape, fill);
      const QColor glyph = i == 3 ? QColor(255, 255, 255, 110) : QColor(255, 255, 255);
      const QPointF c(w / 2.0, h / 2.0 + (i == 2 ? 1 : 0));
      for (int pass = 0; pass < 2; ++pass) {
        // A dark copy one pixel lower keeps the glyph readable on the light end of the band.
        const QPointF o = pass == 0 ? QPointF(0, 1) : QPointF(0, 0);
        const QColor col = pass == 0 ? QColor(0, 30, 60, i == 3 ? 40 : 90) : glyph;
        if (close) {
          p.setPen(QPen(col, 1.8, Qt::SolidLine, Qt::RoundCap));
          p.drawLine(c + o + QPointF(-4.5, -4.5), c + o + QPointF(4.5, 4.5));
          p.drawLine(c + o + QPointF(-4.5, 4.5), c + o + QPointF(4.5, -4.5));
        } else {
          p.setPen(Qt::NoPen);
          p.setBrush(col);
          p.drawRect(QRectF(c.x() - 5, c.y() + 3, 10, 2).translated(o));
        }
      }
      p.end();
      Save(image, QString("%1_%2.png").arg(close ? "close" : "min", states[i]));
    }
  }
}

// The picture in the empty preview: a film frame with a play mark and an open-folder badge.
void MakeOpenPicture() {
  QImage image = Blank(128, 128);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Soft round backdrop.
  QRadialGradient halo(64, 60, 62);
  halo.setColorAt(0, QColor(255, 255, 255, 200));
  halo.setColorAt(1, QColor(255, 255, 255, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(halo);
  p.drawEllipse(QPointF(64, 60), 62, 62);
  // Film strip.
  const QRectF film(14, 26, 96, 68);
  QLinearGradient g(0, film.top(), 0, film.bottom());
  g.setColorAt(0, QColor(74, 140, 206));
  g.setColorAt(1, QColor(22, 86, 160));
  p.setBrush(g);
  p.setPen(QPen(QColor(14, 56, 108), 1.5));
  p.drawRoundedRect(film, 8, 8);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 220));
  for (int i = 0; i < 7; ++i) {
    p.drawRoundedRect(QRectF(21 + i * 12.5, 30, 7, 6), 1.5, 1.5);
    p.drawRoundedRect(QRectF(21 + i * 12.5, 84, 7, 6), 1.5, 1.5);
  }
  // Play mark.
  p.setBrush(QColor(255, 255, 255));
  p.drawEllipse(QPointF(62, 60), 17, 17);
  p.setBrush(QColor(30, 98, 176));
  QPolygonF play;
  play << QPointF(56, 50) << QPointF(72, 60) << QPointF(56, 70);
  p.drawPolygon(play);
  // Folder badge with a plus, bottom right.
  const QRectF badge(80, 78, 38, 38);
  p.setBrush(QColor(0, 0, 0, 40));
  p.drawEllipse(badge.translated(0, 2));
  QLinearGradient bg(0, badge.top(), 0, badge.bottom());
  bg.setColorAt(0, QColor(255, 206, 84));
  bg.setColorAt(1, QColor(236, 150, 20));
  p.setBrush(bg);
  p.setPen(QPen(QColor(255, 255, 255), 2.5));
  p.drawEllipse(badge);
  p.setPen(QPen(QColor(255, 255, 255), 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(99, 88), QPointF(99, 106));
  p.drawLine(QPointF(90, 97), QPointF(108, 97));
  p.end();
  Save(image, "open_video.png");
}

// The track-bar thumb, 11 × 16: a rounded blue slider with a light edge and grip lines.
void MakeThumb() {
  const char* states[2] = {"normal", "disabled"};
  for (int i = 0; i < 2; ++i) {
    QImage image = Blank(11, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 11, 0);
    g.setColorAt(0, i ? QColor(200, 206, 214) : QColor(96, 160, 222));
    g.setColorAt(1, i ? QColor(168, 176, 188) : QColor(30, 96, 172));
    p.setBrush(g);
    p.setPen(QPen(i ? QColor(140, 148, 160) : QColor(16, 62, 118), 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, 10, 15), 3, 3);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1));
    for (int y = 5; y <= 9; y += 2) p.drawLine(QPointF(3.5, y + 0.5), QPointF(7.5, y + 0.5));
    p.end();
    Save(image, QString("thumb_%1.png").arg(states[i]));
  }
}

QPolygonF Star(QPointF c, double r, double turn) {
  QPolygonF star;
  for (int i = 0; i < 10; ++i) {
    const double rr = i % 2 ? r * 0.382 : r;
    const double a = -M_PI / 2 + turn + i * M_PI / 5;
    star << QPointF(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
  }
  return star;
}

// Seven 18 × 13 flags, in the order of the language menu.
void MakeFlags() {
  const int w = 18, h = 13;
  const std::vector<std::pair<const char*, std::function<void(QPainter&)>>> flags = {
      {"flag_en",
       [&](QPainter& p) {
         p.fillRect(0, 0, w, h, QColor(1, 33, 105));
         p.setRenderHint(QPainter::Antialiasing);
         p.setPen(QPen(Qt::white, 3));
         p.drawLine(QPointF(0, 0), QPointF(w, h));
         p.drawLine(QPointF(0, h), QPointF(w, 0));
         p.setPen(QPen(QColor(200, 16, 46), 1));
         p.drawLine(QPointF(0, 0), QPointF(w, h));
         p.drawLine(QPointF(0, h), QPointF(w, 0));
         p.setRenderHint(QPainter::Antialiasing, false);
         p.fillRect(7, 0, 4, h, Qt::white);
         p.fillRect(0, 4, w, 5, Qt::white);
         p.fillRect(8, 0, 2, h, QColor(200, 16, 46));
         p.fillRect(0, 5, w, 3, QColor(200, 16, 46));
       }},
      {"flag_es",
       [&](QPainter& p) {
         p.fillRect(0, 0, w, h, QColor(170, 21, 27));
         p.fillRect(0, 3, w, 7, QColor(241, 191, 0));
         p.fillRect(4, 5, 3, 3, QColor(170, 21, 27));
       }},
      {"flag_de",
       [&](QPainter& p) {
         p.fillRect(0, 0, w, 4, QColor(0, 0, 0));
         p.fillRect(0, 4, w, 5, QColor(221, 0, 0));
         p.fillRect(0, 9, w, 4, QColor(255, 206, 0));
       }},
      {"flag_it",
       [&](QPainter& p) {
         p.fillRect(0, 0, 6, h, QColor(0, 146, 70));
         p.fillRect(6, 0, 6, h, Qt::white);
         p.fillRect(12, 0, 6, h, QColor(206, 43, 55));
       }},
      {"flag_fr",
       [&](QPainter& p) {
         p.fillRect(0, 0, 6, h, QColor(0, 35, 149));
         p.fillRect(6, 0, 6, h, Qt::white);
         p.fillRect(12, 0, 6, h, QColor(237, 41, 57));
       }},
      {"flag_zh",
       [&](QPainter& p) {
         p.fillRect(0, 0, w, h, QColor(238, 28, 37));
         p.setRenderHint(QPainter::Antialiasing);
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(255, 255, 0));
         p.drawPolygon(Star(QPointF(3.6, 3.6), 2.6, 0));
         const QPointF small[4] = {{7.0, 1.4}, {8.3, 2.8}, {8.3, 4.7}, {7.0, 6.0}};
         for (const QPointF& c : small) p.drawEllipse(c, 0.75, 0.75);
       }},
      {"flag_ja",
       [&](QPainter& p) {
         p.fillRect(0, 0, w, h, Qt::white);
         p.setRenderHint(QPainter::Antialiasing);
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(188, 0, 45));
         p.drawEllipse(QPointF(9, 6.5), 3.9, 3.9);
       }},
  };
  for (const auto& [name, draw] : flags) {
    QImage image = Blank(w, h);
    QPainter p(&image);
    draw(p);
    // A faint edge keeps the white flags apart from a white menu.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0, 0, 0, 70));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, w - 1, h - 1);
    p.end();
    Save(image, QString(name) + ".png");
  }
}

// The program's icon: a film frame with a play mark on the window's blue, and a mint leaf. The
// SVG is the one drawing; every PNG size is rendered from it, so they cannot drift apart.
const char* const kAppIconSvg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <defs>
    <linearGradient id="tile" x1="0" y1="8" x2="0" y2="248" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#5aa2e6"/>
      <stop offset="1" stop-color="#1a5fae"/>
    </linearGradient>
    <linearGradient id="leaf" x1="150" y1="98" x2="234" y2="20" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#2fb35a"/>
      <stop offset="1" stop-color="#a6f08a"/>
    </linearGradient>
  </defs>
  <rect x="10" y="10" width="236" height="236" rx="52" fill="url(#tile)" stroke="#0e3f78" stroke-width="6"/>
  <rect x="34" y="82" width="168" height="124" rx="14" fill="#ffffff"/>
  <g fill="#1a5fae">
    <rect x="48" y="92" width="16" height="12" rx="3"/>
    <rect x="80" y="92" width="16" height="12" rx="3"/>
    <rect x="112" y="92" width="16" height="12" rx="3"/>
    <rect x="48" y="184" width="16" height="12" rx="3"/>
    <rect x="80" y="184" width="16" height="12" rx="3"/>
    <rect x="112" y="184" width="16" height="12" rx="3"/>
    <rect x="144" y="184" width="16" height="12" rx="3"/>
    <rect x="176" y="184" width="16" height="12" rx="3"/>
  </g>
  <path d="M98 118 L148 144 L98 170 Z" fill="#1e62b0"/>
  <path d="M142 104 C138 54 176 24 236 18 C234 76 198 108 142 104 Z" fill="url(#leaf)" stroke="#17733a" stroke-width="6" stroke-linejoin="round"/>
  <path d="M148 98 C176 74 200 54 222 34" fill="none" stroke="#17733a" stroke-width="6" stroke-linecap="round"/>
</svg>
)svg";

void MakeAppIcon(const QString& iconsDir) {
  const QString scalable = iconsDir + "/hicolor/scalable/apps";
  QDir().mkpath(scalable);
  QFile svg(scalable + "/clipmint.svg");
  if (!svg.open(QIODevice::WriteOnly) || svg.write(kAppIconSvg) < 0) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(svg.fileName()));
    std::exit(1);
  }
  svg.close();
  QSvgRenderer renderer{QByteArray(kAppIconSvg)};
  for (int n : {16, 32, 48, 64, 128, 256}) {
    QImage image = Blank(n, n);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, n, n));
    p.end();
    const QString dir = iconsDir + QString("/hicolor/%1x%1/apps").arg(n);
    QDir().mkpath(dir);
    if (!image.save(dir + "/clipmint.png", "PNG")) {
      std::fprintf(stderr, "cannot write %s/clipmint.png\n", qPrintable(dir));
      std::exit(1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_assets <pictures folder> <icons folder>\n");
    return 2;
  }
  gOut = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(gOut);
  MakeSkin();
  MakeButtonFaces();
  MakeTitleButtons();
  MakeOpenPicture();
  MakeThumb();
  MakeFlags();
  MakeAppIcon(QString::fromLocal8Bit(argv[2]));
  return 0;
}
