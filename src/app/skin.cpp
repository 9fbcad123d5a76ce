/*
 * Produces the skinned window's shape, its painted background and its dragging. RoundRectRegion
 * rebuilds a round-rectangle region row by row from an integer ellipse walk, and SkinWindowRegion
 * applies it to the window's size. ApplySkin nine-slices a skin picture onto an RGB canvas with
 * StretchNearest, and its widget overload also sets the window's shape and repaints.
 * TTitleStripMover filters presses on the strip and its clickable handles, hands the move to the
 * window system where it can, and otherwise moves the window itself until the buttons are
 * released.
 */
#include "app/skin.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/wayland_window.h"
#include "app/x11_desktop.h"

namespace clipmint {

QRegion RoundRectRegion(int left, int top, int right, int bottom, int ellipseWidth,
                        int ellipseHeight) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // The classic region covers the interior plus the left and top edges only.
  --right;
  --bottom;
  // Corner sizes are taken as absolute values and capped at the rectangle's own width and height.
  const int ew = std::min(right - left, std::abs(ellipseWidth));
  const int eh = std::min(bottom - top, std::abs(ellipseHeight));
  if (right <= left || bottom <= top) return QRegion();
  if (ew < 2 || eh < 2) return QRegion(left, top, right - left, bottom - top);

  // Horizontal inset of each of the eh corner rows, from the middle row down: a midpoint walk
  // over the ellipse quadrant (Zingl's integer form, with 64-bit error terms).
  std::vector<int> inset(eh + 1, 0);
  // For a 9 × 9 corner (a = b = 8) the walk starts at x = 0, y = 4, records inset[5…8] = 0, 1, 1,
  // 3, and stops once x passes ew / 2.
  const int64_t a = ew - 1, b = eh - 1;
  const int64_t stepX = 8 * b * b, stepY = 8 * a * a;
  int64_t dx = 4 * b * b * (1 - a);
  int64_t dy = 4 * a * a * (1 + b % 2);
  int64_t err = dx + dy + a * a * (b % 2);
  int x = 0, y = eh / 2;
  while (x <= ew / 2) {
    const int64_t e2 = 2 * err;
    if (e2 >= dx) {
      ++x;
      dx += stepX;
      err += dx;
    }
    if (e2 <= dy) {
      ++y;
      dy += stepY;
      err += dy;
      // Each step down records the x reached at that moment as that row's inset; rows never
      // stepped to stay 0.
      if (y <= eh) inset[y] = x;
    }
  }

  QRegion region;
  auto addRow = [&](int rowTop, int rowBottom, int in) {
    if (rowBottom > rowTop && right - in > left + in)
      region += QRect(left + in, rowTop, right - 2 * in - left, rowBottom - rowTop);
  };
  // Upper corner rows mirror the lower ones; the middle band runs from the end of the upper
  // corner to the start of the lower one.
  for (int i = 0; i < eh / 2; ++i) addRow(top + i, top + i + 1, inset[b - i]);
  addRow(top + eh / 2, bottom - eh + eh / 2 + 1, 0);
  for (int i = eh / 2 + 1; i < eh; ++i) addRow(bottom - eh + i, bottom - eh + i + 1, inset[i]);
  return region;
}

QRegion SkinWindowRegion(int width, int height) {
  // Starting at 1 and ending exclusively at width and height keeps the shape one pixel in from
  // every edge, covering x 1…width − 2 and y 1…height − 2.
  return RoundRectRegion(1, 1, width, height, 9, 9);
}

void StretchNearest(const QImage& from, const QRect& source, QImage& to, const QRect& target) {
  if (source.isEmpty() || target.isEmpty()) return;
  const int sw = source.width(), sh = source.height();
  const int tw = target.width(), th = target.height();
  std::vector<int> columns(tw);
  // Source columns are worked out once per target column: stretching 20 columns to 100 maps target
  // 0 to source 0 and target 99 to 199 × 20 / 200 = 19.
  for (int d = 0; d < tw; ++d) columns[d] = source.left() + int((2LL * d + 1) * sw / (2LL * tw));
  for (int d = 0; d < th; ++d) {
    const int ty = target.top() + d;
    if (ty < 0 || ty >= to.height()) continue;
    const int sy = source.top() + int((2LL * d + 1) * sh / (2LL * th));
    if (sy < 0 || sy >= from.height()) continue;
    const auto* in = reinterpret_cast<const QRgb*>(from.constScanLine(sy));
    auto* out = reinterpret_cast<QRgb*>(to.scanLine(ty));
    for (int c = 0; c < tw; ++c) {
      const int tx = target.left() + c, sx = columns[c];
      if (tx < 0 || tx >= to.width() || sx < 0 || sx >= from.width()) continue;
      out[tx] = in[sx];
    }
  }
}

namespace {

// Left, top, right, bottom with right and bottom exclusive, as the slice table is written.
QRect Ltrb(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

void CopyPiece(const QImage& from, const QRect& source, QImage& to, const QPoint& at) {
  StretchNearest(from, source, to, QRect(at, source.size()));
}

// An edge or the centre goes through a temporary image of the given size: the piece is copied
// into it unscaled (clipped to it), then the whole temporary image is stretched.
void StretchPiece(const QImage& from, const QRect& source, QSize temporarySize, QImage& to,
                  const QRect& target) {
  // A picture 40 or fewer pixels wide makes the temporaries for the bottom edge and the centre
  // empty, so those parts of the canvas are left unpainted.
  if (temporarySize.isEmpty()) return;
  QImage temporary(temporarySize, QImage::Format_RGB32);
  temporary.fill(Qt::black);
  CopyPiece(from, source, temporary, QPoint(0, 0));
  StretchNearest(temporary, temporary.rect(), to, target);
}

}  // namespace

void ApplySkin(QImage& canvas, const QImage& picture, int height, int width) {
  if (width <= 0 || height <= 0) return;
  // The canvas is replaced only when its size or format differs; otherwise its old pixels stay
  // wherever no piece covers them.
  if (canvas.size() != QSize(width, height) || canvas.format() != QImage::Format_RGB32) {
    QImage fresh(width, height, QImage::Format_RGB32);
    fresh.fill(Qt::black);
    canvas = fresh;
  }
  if (picture.isNull()) return;
  const QImage pic = picture.convertToFormat(QImage::Format_RGB32);
  const int pw = pic.width(), ph = pic.height(), W = width, H = height;

  // Top corners are 40 × 40 and bottom corners 20 × 20, copied unscaled; on a canvas narrower than
  // 80 they overlap and the right one, painted later, wins.
  CopyPiece(pic, Ltrb(0, 0, 40, 40), canvas, QPoint(0, 0));
  CopyPiece(pic, Ltrb(pw - 40, 0, pw, 40), canvas, QPoint(W - 40, 0));
  // The top edge takes source columns 41…60 and spreads them across the space between the corners:
  // with W = 440, those 20 columns cover 360.
  StretchPiece(pic, Ltrb(41, 0, 61, 40), QSize(20, 40), canvas, Ltrb(40, 0, W - 40, 40));
  CopyPiece(pic, Ltrb(0, ph - 20, 20, ph), canvas, QPoint(0, H - 20));
  CopyPiece(pic, Ltrb(pw - 20, ph - 20, pw, ph), canvas, QPoint(W - 20, H - 20));
  StretchPiece(pic, Ltrb(0, 40, 20, 80), QSize(20, 40), canvas, Ltrb(0, 40, 20, H - 20));
  StretchPiece(pic, Ltrb(pw - 20, 40, pw, 80), QSize(20, 40), canvas, Ltrb(W - 20, 40, W, H - 20));
  StretchPiece(pic, Ltrb(20, ph - 20, pw - 20, ph), QSize(pw - 40, 20), canvas,
               Ltrb(20, H - 20, W - 20, H));
  // The centre's temporary image is always 40 rows high, whatever the picture's height.
  StretchPiece(pic, Ltrb(20, 40, pw - 20, ph - 20), QSize(pw - 40, 40), canvas,
               Ltrb(20, 40, W - 20, H - 20));
}

void ApplySkin(QWidget* window, QImage& canvas, const QImage& picture, int height, int width) {
  // The canvas is painted even when window is null; only the repaint request is skipped then.
  SetWindowShape(window, SkinWindowRegion(width, height));
  ApplySkin(canvas, picture, height, width);
  if (window) window->update();
}

QRect SeparatorGeometry(const QRect& label, int separatorTop, int separatorHeight) {
  return QRect(label.x() + label.width(), separatorTop, 410 - label.width(), separatorHeight);
}

void PlaceSeparator(const QWidget* label, QWidget* separator) {
  if (!label || !separator) return;
  separator->setGeometry(SeparatorGeometry(label->geometry(), separator->y(), separator->height()));
}

bool StartSystemMove(QWidget* window, QPoint globalPress, Qt::MouseButton button) {
  if (!window) return false;
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    return X11StartMove(window, globalPress, button);
  QWindow* handle = window->windowHandle();
  return handle && handle->startSystemMove();
}

TTitleStripMover::TTitleStripMover(QWidget* strip, QWidget* window)
    : QObject(strip), window_(window) {
  if (strip) strip->installEventFilter(this);
}

void TTitleStripMover::AddClickableHandle(QWidget* handle) {
  if (!handle) return;
  clickable_ << handle;
  handle->installEventFilter(this);
}

void TTitleStripMover::BeginMove(QPoint globalPress, Qt::MouseButton button) {
  // dragging_ is set only when the system move fails, and grabOffset_ keeps the press point's
  // distance from the window's top-left so manual dragging holds it under the pointer.
  dragging_ = !StartSystemMove(window_, globalPress, button);
  grabOffset_ = globalPress - window_->pos();
}

bool TTitleStripMover::eventFilter(QObject* watched, QEvent* event) {
  if (!window_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->globalPosition().toPoint();
      // A left press on a clickable handle is held back as a possible click, and any other press
      // starts the move at once; the press is consumed either way.
      if (clickable_.contains(watched) && mouse->button() == Qt::LeftButton) {
        pendingClick_ = watched;
        pressAt_ = at;
      } else {
        BeginMove(at, mouse->button());
      }
      return true;
    }
    case QEvent::MouseMove: {
      const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      // Once the pointer strays startDragDistance (Manhattan) from the press, the held click is
      // dropped and the move starts from the original press point.
      if (pendingClick_ && (at - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
        pendingClick_ = nullptr;
        BeginMove(pressAt_, Qt::LeftButton);
      }
      if (dragging_) window_->move(at - grabOffset_);
      return dragging_ || clickable_.contains(watched);
    }
    case QEvent::MouseButtonRelease:
      // Only a release that leaves no button held ends a drag or delivers the click, and the click
      // goes only to the handle that was pressed.
      if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
        dragging_ = false;
        if (pendingClick_ == watched) {
          pendingClick_ = nullptr;
          QMetaObject::invokeMethod(watched, "clicked");
        }
      }
      return true;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace clipmint
