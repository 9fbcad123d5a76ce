// The crop: a rectangle of the picture a player shows (after turning, mirroring and the pixel
// aspect), in its pixels, that the export keeps. It is a parameter of the one resample from the
// stored picture (the fit stage reads only the stored pixels under it), so cropping costs no
// second pass and every size choice works on the crop's size. The editing rules the window's crop
// frame follows live here too, so that they are tested without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clipmint {

struct TCropRect {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;

  int32_t Right() const { return X + Width; }
  int32_t Bottom() const { return Y + Height; }
  friend bool operator==(const TCropRect&, const TCropRect&) = default;
};

// "WxH+X+Y" (W and H at least 1, X and Y at least 0, decimal digits only); nullopt otherwise.
std::optional<TCropRect> ParseCropGeometry(std::string_view text);
std::string CropGeometryText(const TCropRect& crop);

// Whether `crop` lies wholly inside a width x height picture and has both sides.
bool CropInside(const TCropRect& crop, int32_t width, int32_t height);

// The stored pixels under `crop` of a picture stored at storedWidth x storedHeight and shown at
// shownWidth x shownHeight: each edge scaled to the stored grid and rounded, at least one pixel,
// never outside the stored picture.
TCropRect StoredCropRect(const TCropRect& crop, int32_t storedWidth, int32_t storedHeight,
                         int32_t shownWidth, int32_t shownHeight);

// ---- editing, in the shown picture's pixels

// A crop's locked shape: width : height, or none (0 : 0).
struct TCropAspect {
  int32_t Width = 0;
  int32_t Height = 0;
  bool Free() const { return Width <= 0 || Height <= 0; }
};

// The aspect choices in list order; the video's own is worked out from its size.
enum TCropAspectChoice : int32_t {
  kAspectFree = 0,
  kAspectVideo,
  kAspectSquare,
  kAspect4x3,
  kAspect16x9,
  kAspect9x16,
};
inline constexpr int32_t kCropAspectCount = 6;
TCropAspect CropAspectFor(int32_t choice, int32_t pictureWidth, int32_t pictureHeight);

// What a press on the picture takes hold of: an edge, a corner, the inside (a move) or nothing
// (a new rectangle is drawn).
enum class TCropGrip {
  None,
  Move,
  Left,
  Right,
  Top,
  Bottom,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight
};

// The grip under (x, y): within `reach` pixels of an edge or corner, else inside, else none.
TCropGrip CropGripAt(const TCropRect& crop, double x, double y, double reach);

// The crop a drag with `grip` by (dx, dy) makes of `start` in a width x height picture: a move
// stays inside the picture, an edge or corner moves while the opposite side stands, never past it
// (one pixel at least) nor out of the picture; a locked aspect is kept, the side that is dragged
// leading.
TCropRect DragCrop(const TCropRect& start, TCropGrip grip, int32_t dx, int32_t dy, int32_t width,
                   int32_t height, TCropAspect aspect);

// A new crop drawn from (x0, y0) to (x1, y1), in either direction, inside the picture; with a
// locked aspect the corner at (x0, y0) stands and the rectangle takes the aspect.
TCropRect DrawCrop(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t height,
                   TCropAspect aspect);

// `crop` given `aspect`: the largest rectangle of that shape inside it, centred on it.
TCropRect FitCropToAspect(const TCropRect& crop, TCropAspect aspect);

// Typed numbers: `crop` with its sides at least 1 and moved or shortened to lie inside the
// picture (a typed X beyond the picture moves the crop to its right edge).
TCropRect ClampCrop(const TCropRect& crop, int32_t width, int32_t height);

}  // namespace clipmint
