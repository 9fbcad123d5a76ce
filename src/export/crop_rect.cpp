/*
 * Parses and prints crops as "WxH+X+Y" text, maps a crop from the shown picture onto the stored
 * pixel grid, and holds the crop frame's editing rules. Those rules cover which grip a press
 * takes, how a drag or a fresh draw reshapes the rectangle, and how a locked aspect is kept. With
 * a lock, drags and draws end in FromCorner or DragSideEdge. These size the rectangle from a
 * standing corner or edge, then re-derive the width from the rounded height. Top and bottom edge
 * drags reuse the left/right code on the transposed rectangle.
 */
#include "export/crop_rect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace clipmint {

namespace {

// Up to nine decimal digits from `text` at `at`, which moves past them.
std::optional<int32_t> Number(std::string_view text, size_t& at) {
  const size_t from = at;
  int32_t value = 0;
  // Nine digits at most keep the value under 10^9, inside int32_t.
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - from < 9)
    value = value * 10 + (text[at++] - '0');
  // No digit at all fails, and so does a tenth digit after the nine: "1234567890" gives nullopt
  // rather than a cut-off value.
  if (at == from || (at < text.size() && text[at] >= '0' && text[at] <= '9')) return std::nullopt;
  return value;
}

// value × to ÷ from, rounded half up, for non-negative values.
int32_t Rescale(int32_t value, int32_t to, int32_t from) {
  // Doubling both sides adds half of `from` before the integer division, so the quotient rounds
  // half up; the 64-bit product keeps value × to from overflowing. Example: 3 × 2 ÷ 4 = (12 + 4) ÷
  // 8 = 2.
  return static_cast<int32_t>((2 * int64_t{value} * to + from) / (2 * int64_t{from}));
}

int32_t Round(double value) { return static_cast<int32_t>(std::lround(value)); }

// The height of a `width` wide rectangle of `aspect`, at least 1.
int32_t HeightFor(int32_t width, TCropAspect aspect) {
  // Example: 100 wide at 16:9 is 56.25, rounded to 56; the floor of 1 keeps a very flat aspect
  // from giving an empty side.
  return std::max(1, Round(static_cast<double>(width) * aspect.Height / aspect.Width));
}
int32_t WidthFor(int32_t height, TCropAspect aspect) {
  return std::max(1, Round(static_cast<double>(height) * aspect.Width / aspect.Height));
}

// A rectangle of `aspect` grown from the corner (ax, ay) toward (sx, sy) (each +1 or -1), as
// large as the wanted width or height asks, whichever gives more, and as the picture allows.
TCropRect FromCorner(int32_t ax, int32_t ay, int sx, int sy, int32_t wantW, int32_t wantH,
                     int32_t width, int32_t height, TCropAspect aspect) {
  // The room runs from the anchor to the far edge in the growing direction, or back to 0 when
  // growing toward smaller coordinates.
  const int32_t roomW = sx > 0 ? width - ax : ax;
  const int32_t roomH = sy > 0 ? height - ay : ay;
  const double ratio = static_cast<double>(aspect.Width) / aspect.Height;
  // The width drives: the wanted height is turned into a width, the larger wins, then both rooms
  // cap it.
  double w = std::max(static_cast<double>(wantW), wantH * ratio);
  w = std::min({w, static_cast<double>(roomW), roomH * ratio});
  int32_t cw = std::clamp(Round(w), 1, std::max(roomW, 1));
  // The height follows the rounded width and is capped by its room, and the width is re-derived
  // from it so rounding cannot leave the shape too wide. Example: 100 x 100 picture, anchor (0, 0)
  // growing down-right, 16:9, want 50 x 50: w = max(50, 88.9), so cw = 89, ch = 50 and
  // WidthFor(50) = 89, giving {0, 0, 89, 50}.
  int32_t ch = std::min(HeightFor(cw, aspect), std::max(roomH, 1));
  cw = std::min(cw, WidthFor(ch, aspect));
  // Growing toward smaller coordinates puts the anchor on the right or bottom side, so the origin
  // is the anchor minus the size.
  return {sx > 0 ? ax : ax - cw, sy > 0 ? ay : ay - ch, cw, ch};
}

// Swapping the axes lets a top or bottom edge drag run through the left/right code; applied twice
// it gives the rectangle back.
TCropRect Transposed(const TCropRect& r) { return {r.Y, r.X, r.Height, r.Width}; }

// The left (`leftEdge`) or right edge of `start` dragged to make it `wanted` wide under a locked
// aspect, in a picture `height` high: the right (left) edge stands.
TCropRect DragSideEdge(const TCropRect& start, bool leftEdge, int32_t wanted, int32_t height,
                       TCropAspect aspect) {
  int32_t w = std::min(wanted, WidthFor(height, aspect));
  const int32_t h = std::min(HeightFor(w, aspect), height);
  w = std::min(w, WidthFor(h, aspect));
  const int32_t x = leftEdge ? start.Right() - w : start.X;
  // The new height is centred on the old one's centre line, then shifted to stay inside. Example:
  // start {10, 10, 40, 30}, right edge to 60 wide at 4:3 in a picture 100 high: h = 45 and y = 10
  // + (30 - 45) / 2 = 3, giving {10, 3, 60, 45}.
  const int32_t y = std::clamp(start.Y + (start.Height - h) / 2, 0, height - h);
  return {x, y, w, h};
}

bool HasLeft(TCropGrip g) {
  return g == TCropGrip::Left || g == TCropGrip::TopLeft || g == TCropGrip::BottomLeft;
}
bool HasRight(TCropGrip g) {
  return g == TCropGrip::Right || g == TCropGrip::TopRight || g == TCropGrip::BottomRight;
}
bool HasTop(TCropGrip g) {
  return g == TCropGrip::Top || g == TCropGrip::TopLeft || g == TCropGrip::TopRight;
}
bool HasBottom(TCropGrip g) {
  return g == TCropGrip::Bottom || g == TCropGrip::BottomLeft || g == TCropGrip::BottomRight;
}

}  // namespace

std::optional<TCropRect> ParseCropGeometry(std::string_view text) {
  size_t at = 0;
  // Reads one number, first consuming the separator `before` when it is not 0; each later part is
  // read only when the one before it succeeded.
  auto part = [&](char before) -> std::optional<int32_t> {
    if (before != 0) {
      if (at >= text.size() || text[at] != before) return std::nullopt;
      ++at;
    }
    return Number(text, at);
  };
  const auto w = part(0);
  const auto h = w ? part('x') : std::nullopt;
  const auto x = h ? part('+') : std::nullopt;
  const auto y = x ? part('+') : std::nullopt;
  // All four parts must be present, the text fully consumed and both sides positive:
  // "640x360+10+20" gives {10, 20, 640, 360}, while a trailing space or a zero width fails.
  if (!y || at != text.size() || *w < 1 || *h < 1) return std::nullopt;
  return TCropRect{*x, *y, *w, *h};
}

std::string CropGeometryText(const TCropRect& crop) {
  return std::to_string(crop.Width) + "x" + std::to_string(crop.Height) + "+" +
         std::to_string(crop.X) + "+" + std::to_string(crop.Y);
}

bool CropInside(const TCropRect& crop, int32_t width, int32_t height) {
  // The sums are taken in 64 bits so a large X plus Width cannot overflow.
  return crop.Width >= 1 && crop.Height >= 1 && crop.X >= 0 && crop.Y >= 0 &&
         int64_t{crop.X} + crop.Width <= width && int64_t{crop.Y} + crop.Height <= height;
}

TCropRect StoredCropRect(const TCropRect& crop, int32_t storedWidth, int32_t storedHeight,
                         int32_t shownWidth, int32_t shownHeight) {
  auto axis = [](int32_t from, int32_t to, int32_t stored, int32_t shown, int32_t& start,
                 int32_t& size) {
    // A shown size of 0 or less falls back to the stored size, a scale of 1.
    if (shown <= 0) shown = stored;
    // Each edge is scaled on its own rather than the size, and negative edges count as 0.
    int32_t a = std::clamp(Rescale(std::max(from, 0), stored, shown), 0, stored);
    int32_t b = std::clamp(Rescale(std::max(to, 0), stored, shown), 0, stored);
    // A span that rounds to nothing grows to one pixel, moved back one when it would pass the
    // stored edge. Example: shown 1280, stored 640, edges 101 and 102 both scale to 51, so the
    // result starts at 51 and is 1 wide.
    if (b - a < 1) {
      b = std::min(a + 1, stored);
      a = std::max(b - 1, 0);
    }
    start = a;
    size = b - a;
  };
  TCropRect stored;
  axis(crop.X, crop.Right(), storedWidth, shownWidth, stored.X, stored.Width);
  axis(crop.Y, crop.Bottom(), storedHeight, shownHeight, stored.Y, stored.Height);
  return stored;
}

TCropAspect CropAspectFor(int32_t choice, int32_t pictureWidth, int32_t pictureHeight) {
  switch (choice) {
    case kAspectVideo:
      return {pictureWidth, pictureHeight};
    case kAspectSquare:
      return {1, 1};
    case kAspect4x3:
      return {4, 3};
    case kAspect16x9:
      return {16, 9};
    case kAspect9x16:
      return {9, 16};
    default:
      // kAspectFree and any unknown choice give 0 : 0, which Free() reports as no lock.
      return {};
  }
}

TCropGrip CropGripAt(const TCropRect& crop, double x, double y, double reach) {
  // Points beyond the rectangle grown by `reach` on every side take nothing.
  const bool alongX = x >= crop.X - reach && x <= crop.Right() + reach;
  const bool alongY = y >= crop.Y - reach && y <= crop.Bottom() + reach;
  if (!alongX || !alongY) return TCropGrip::None;
  const bool left = std::abs(x - crop.X) <= reach;
  // When a narrow crop puts both edges within reach, left wins over right, and top over bottom.
  const bool right = !left && std::abs(x - crop.Right()) <= reach;
  const bool top = std::abs(y - crop.Y) <= reach;
  const bool bottom = !top && std::abs(y - crop.Bottom()) <= reach;
  // Corners are tested before plain edges, so a press near both takes the corner.
  if (top) return left ? TCropGrip::TopLeft : right ? TCropGrip::TopRight : TCropGrip::Top;
  if (bottom)
    return left ? TCropGrip::BottomLeft : right ? TCropGrip::BottomRight : TCropGrip::Bottom;
  if (left) return TCropGrip::Left;
  if (right) return TCropGrip::Right;
  const bool inside = x > crop.X && x < crop.Right() && y > crop.Y && y < crop.Bottom();
  return inside ? TCropGrip::Move : TCropGrip::None;
}

TCropRect DragCrop(const TCropRect& start, TCropGrip grip, int32_t dx, int32_t dy, int32_t width,
                   int32_t height, TCropAspect aspect) {
  if (grip == TCropGrip::None) return start;
  // A move keeps the size and clamps the origin; the max with 0 pins it at 0 when the crop is
  // larger than the picture.
  if (grip == TCropGrip::Move)
    return {std::clamp(start.X + dx, 0, std::max(width - start.Width, 0)),
            std::clamp(start.Y + dy, 0, std::max(height - start.Height, 0)), start.Width,
            start.Height};
  int32_t left = start.X, right = start.Right(), top = start.Y, bottom = start.Bottom();
  // Each dragged edge stays inside the picture and at least one pixel from the opposite edge, so
  // the crop never turns inside out.
  if (HasLeft(grip)) left = std::clamp(left + dx, 0, right - 1);
  if (HasRight(grip)) right = std::clamp(right + dx, left + 1, width);
  if (HasTop(grip)) top = std::clamp(top + dy, 0, bottom - 1);
  if (HasBottom(grip)) bottom = std::clamp(bottom + dy, top + 1, height);
  if (aspect.Free()) return {left, top, right - left, bottom - top};

  const bool horizontal = HasLeft(grip) || HasRight(grip);
  const bool vertical = HasTop(grip) || HasBottom(grip);
  if (horizontal && vertical) {
    // The corner across from the one held stands.
    const int sx = HasRight(grip) ? 1 : -1;
    const int sy = HasBottom(grip) ? 1 : -1;
    // The size the dragged edges ask for becomes the wanted size; a right grip anchors at start.X
    // and grows rightward.
    return FromCorner(sx > 0 ? start.X : start.Right(), sy > 0 ? start.Y : start.Bottom(), sx, sy,
                      right - left, bottom - top, width, height, aspect);
  }
  // An edge: the dragged side leads, the other follows around the crop's centre line. The top
  // and bottom edges are the left and right ones of the picture mirrored on its diagonal.
  if (horizontal) return DragSideEdge(start, HasLeft(grip), right - left, height, aspect);
  // The aspect is swapped and the picture width passed as the height, so the transposed frame
  // follows the same rules.
  return Transposed(DragSideEdge(Transposed(start), HasTop(grip), bottom - top, width,
                                 {aspect.Height, aspect.Width}));
}

TCropRect DrawCrop(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t height,
                   TCropAspect aspect) {
  // Both points are pulled into the picture first, so a pointer outside it draws to the edge.
  x0 = std::clamp(x0, 0, width);
  x1 = std::clamp(x1, 0, width);
  y0 = std::clamp(y0, 0, height);
  y1 = std::clamp(y1, 0, height);
  if (aspect.Free()) {
    TCropRect r{std::min(x0, x1), std::min(y0, y1), std::max(std::abs(x1 - x0), 1),
                std::max(std::abs(y1 - y0), 1)};
    // A click without a drag gives a 1 x 1 crop; at x0 = x1 = width ClampCrop moves it back to X =
    // width - 1.
    return ClampCrop(r, width, height);
  }
  // The pressed point is a corner: it stands, and the crop grows toward the pointer.
  const int sx = x1 >= x0 ? 1 : -1;
  const int sy = y1 >= y0 ? 1 : -1;
  return ClampCrop(
      FromCorner(x0, y0, sx, sy, std::abs(x1 - x0), std::abs(y1 - y0), width, height, aspect),
      width, height);
}

TCropRect FitCropToAspect(const TCropRect& crop, TCropAspect aspect) {
  if (aspect.Free()) return crop;
  int32_t w = crop.Width;
  // The full width is tried first, and only a height too tall lets the height lead. Example: 100 x
  // 100 at 16:9 gives 100 x 56, centred at Y + 22.
  int32_t h = HeightFor(w, aspect);
  if (h > crop.Height) {
    h = crop.Height;
    w = std::min(WidthFor(h, aspect), crop.Width);
  }
  return {crop.X + (crop.Width - w) / 2, crop.Y + (crop.Height - h) / 2, w, h};
}

TCropRect ClampCrop(const TCropRect& crop, int32_t width, int32_t height) {
  TCropRect r = crop;
  // Sides are clamped before the position, so the origin clamps against the shortened side.
  // Example: picture 100 wide, X 150, width 30: X becomes 70.
  r.Width = std::clamp(r.Width, 1, std::max(width, 1));
  r.Height = std::clamp(r.Height, 1, std::max(height, 1));
  r.X = std::clamp(r.X, 0, std::max(width - r.Width, 0));
  r.Y = std::clamp(r.Y, 0, std::max(height - r.Height, 0));
  return r;
}

}  // namespace clipmint
