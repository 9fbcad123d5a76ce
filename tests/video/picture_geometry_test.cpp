// The display rules of a picture: quarter turns and mirrors from the display matrix, and the
// displayed width of non-square pixels.
#include "video/picture_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace clipmint {
namespace {

// FFmpeg's layout: the 2 × 2 part in 16.16 at 0, 1, 3, 4; w in 2.30 at 8.
std::vector<int32_t> Matrix(double a, double b, double c, double d) {
  auto fixed = [](double v) { return static_cast<int32_t>(std::lround(v * 65536)); };
  return {fixed(a), fixed(b), 0, fixed(c), fixed(d), 0, 0, 0, 1 << 30};
}

// What av_display_rotation_set writes for a counter-clockwise turn by `degrees`.
std::vector<int32_t> CounterClockwise(double degrees) {
  const double r = degrees * std::numbers::pi / 180;
  return Matrix(std::cos(r), -std::sin(r), std::sin(r), std::cos(r));
}

// The 3 × 2 picture 1 2 3 / 4 5 6 turned every way a display matrix can turn it.
TEST(PictureGeometry, TurnsAndMirrorsEveryWay) {
  struct Case {
    std::vector<int32_t> matrix;
    int32_t rotation;
    bool mirrored;
    int width, height;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {Matrix(1, 0, 0, 1), 0, false, 3, 2, {1, 2, 3, 4, 5, 6}},
      {Matrix(0, 1, -1, 0), 90, false, 2, 3, {4, 1, 5, 2, 6, 3}},
      {Matrix(-1, 0, 0, -1), 180, false, 3, 2, {6, 5, 4, 3, 2, 1}},
      {Matrix(0, -1, 1, 0), 270, false, 2, 3, {3, 6, 2, 5, 1, 4}},
      {Matrix(-1, 0, 0, 1), 0, true, 3, 2, {3, 2, 1, 6, 5, 4}},
      {Matrix(0, 1, 1, 0), 90, true, 2, 3, {1, 4, 2, 5, 3, 6}},
      {Matrix(1, 0, 0, -1), 180, true, 3, 2, {4, 5, 6, 1, 2, 3}},
      {Matrix(0, -1, -1, 0), 270, true, 2, 3, {6, 3, 5, 2, 4, 1}},
  };
  const uint8_t stored[] = {1, 2, 3, 4, 5, 6};
  std::vector<uint8_t> src;
  for (uint8_t v : stored) src.insert(src.end(), {v, 0, 0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rotation << (c.mirrored ? " mirrored" : ""));
    const TOrientation o = OrientationFromDisplayMatrix(c.matrix.data());
    EXPECT_EQ(o.Rotation(), c.rotation);
    EXPECT_EQ(o.Mirrored(), c.mirrored);
    EXPECT_EQ(o.SwapsSides(), c.rotation % 180 != 0);
    TFrameBitmap dst;
    dst.SetSize(c.width, c.height);
    OrientPixels(src.data(), 3, 2, 3 * 4, o, dst);
    std::vector<uint8_t> got;
    for (size_t i = 0; i < dst.Pixels.size(); i += 4) got.push_back(dst.Pixels[i]);
    EXPECT_EQ(got, c.pixels);
  }
}

TEST(PictureGeometry, OddAnglesGoToTheNearestQuarterTurn) {
  // Counter-clockwise degrees in the matrix, clockwise quarter turns out.
  const std::pair<double, int32_t> cases[] = {{0, 0},     {-30, 0},   {-44, 0},    {-46, 90},
                                              {-90, 90},  {-100, 90}, {-170, 180}, {150, 180},
                                              {100, 270}, {80, 270},  {20, 0},     {-270, 270}};
  for (const auto& [ccw, clockwise] : cases) {
    const TOrientation o = OrientationFromDisplayMatrix(CounterClockwise(ccw).data());
    EXPECT_EQ(o.Rotation(), clockwise) << ccw;
    EXPECT_FALSE(o.Mirrored()) << ccw;
  }
  // A matrix that collapses the picture leaves it as stored.
  EXPECT_TRUE(OrientationFromDisplayMatrix(Matrix(0, 0, 0, 0).data()).IsIdentity());
  EXPECT_TRUE(OrientationFromDisplayMatrix(Matrix(1, 0, 0, 0).data()).IsIdentity());
}

TEST(PictureGeometry, DisplayWidthOfNonSquarePixels) {
  struct Case {
    int32_t width, num, den, shown;
  } cases[] = {
      {720, 64, 45, 1024}, {720, 16, 15, 768},  {720, 8, 9, 640}, {180, 64, 45, 256},
      {640, 1, 1, 640},    {640, 0, 1, 640},    {640, 1, 0, 640}, {640, -4, 3, 640},
      {3, 1, 2, 2},        {5, 1, 2, 2},        {7, 1, 2, 4},  // halves go to the even side
      {100, 1000, 1, 100}, {100, 1, 1000, 100},                // absurd ratios are ignored
  };
  for (const Case& c : cases)
    EXPECT_EQ(DisplayWidthForAspect(c.width, c.num, c.den), c.shown)
        << c.width << " at " << c.num << ":" << c.den;
}

}  // namespace
}  // namespace clipmint
