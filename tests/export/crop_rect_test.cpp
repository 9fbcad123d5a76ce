#include "export/crop_rect.h"

#include <gtest/gtest.h>

namespace clipmint {
namespace {

TEST(CropGeometry, ParsesTheGeometryFormAndRefusesTheRest) {
  EXPECT_EQ(ParseCropGeometry("600x400+10+20"), (TCropRect{10, 20, 600, 400}));
  EXPECT_EQ(ParseCropGeometry("1x1+0+0"), (TCropRect{0, 0, 1, 1}));
  EXPECT_EQ(CropGeometryText({10, 20, 600, 400}), "600x400+10+20");
  for (const char* bad :
       {"", "600x400", "600x400+10", "0x400+0+0", "600x0+0+0", "600x400-1+0", "600X400+0+0",
        "+600x400+0+0", "600x400+1+2+3", "600x400+1+2 ", "6.5x4+0+0", "1234567890x1+0+0"})
    EXPECT_FALSE(ParseCropGeometry(bad)) << bad;
}

TEST(CropGeometry, InsideMeansWhollyInside) {
  EXPECT_TRUE(CropInside({0, 0, 640, 360}, 640, 360));
  EXPECT_TRUE(CropInside({639, 359, 1, 1}, 640, 360));
  EXPECT_FALSE(CropInside({1, 0, 640, 360}, 640, 360));
  EXPECT_FALSE(CropInside({0, 300, 10, 61}, 640, 360));
  EXPECT_FALSE(CropInside({2147483000, 0, 2000, 1}, 640, 360));  // no overflow
}

// Anamorphic pictures: the shown crop maps onto the stored grid by each axis's own scale.
TEST(CropGeometry, StoredRectFollowsThePixelAspect) {
  EXPECT_EQ(StoredCropRect({100, 20, 400, 300}, 640, 360, 640, 360),
            (TCropRect{100, 20, 400, 300}));
  // 720 stored columns shown as 960: a quarter of the width either way.
  EXPECT_EQ(StoredCropRect({240, 0, 240, 576}, 720, 576, 960, 576), (TCropRect{180, 0, 180, 576}));
  // A sliver narrower than a stored pixel still reads one, inside the picture.
  EXPECT_EQ(StoredCropRect({959, 0, 1, 10}, 720, 576, 960, 576), (TCropRect{719, 0, 1, 10}));
}

TEST(CropEdit, GripsByEdgeCornerAndInside) {
  const TCropRect r{100, 100, 200, 100};
  const struct {
    double x, y;
    TCropGrip grip;
  } cases[] = {
      {100, 150, TCropGrip::Left},     {303, 150, TCropGrip::Right},
      {200, 98, TCropGrip::Top},       {200, 200, TCropGrip::Bottom},
      {98, 102, TCropGrip::TopLeft},   {300, 200, TCropGrip::BottomRight},
      {300, 100, TCropGrip::TopRight}, {100, 200, TCropGrip::BottomLeft},
      {200, 150, TCropGrip::Move},     {50, 150, TCropGrip::None},
      {200, 210, TCropGrip::None},
  };
  for (const auto& c : cases) EXPECT_EQ(CropGripAt(r, c.x, c.y, 4), c.grip) << c.x << "," << c.y;
}

TEST(CropEdit, FreeDragsMoveAndResizeInsideThePicture) {
  const TCropRect r{100, 100, 200, 100};
  const TCropAspect free{};
  EXPECT_EQ(DragCrop(r, TCropGrip::Move, 1000, -1000, 640, 360, free),
            (TCropRect{440, 0, 200, 100}));
  EXPECT_EQ(DragCrop(r, TCropGrip::Left, -500, 0, 640, 360, free), (TCropRect{0, 100, 300, 100}));
  // Past the opposite edge: one pixel remains, the other side stands.
  EXPECT_EQ(DragCrop(r, TCropGrip::Right, -500, 0, 640, 360, free), (TCropRect{100, 100, 1, 100}));
  EXPECT_EQ(DragCrop(r, TCropGrip::BottomRight, 20, 1000, 640, 360, free),
            (TCropRect{100, 100, 220, 260}));
  EXPECT_EQ(DragCrop(r, TCropGrip::TopLeft, 10, 10, 640, 360, free),
            (TCropRect{110, 110, 190, 90}));
}

TEST(CropEdit, LockedAspectHoldsWhileDragging) {
  const TCropRect r{100, 100, 160, 90};
  const TCropAspect wide{16, 9};
  // A corner: the opposite corner stands, the larger wish wins, the picture's edge stops it.
  EXPECT_EQ(DragCrop(r, TCropGrip::BottomRight, 160, 0, 640, 360, wide),
            (TCropRect{100, 100, 320, 180}));
  EXPECT_EQ(DragCrop(r, TCropGrip::BottomRight, 1000, 1000, 640, 360, wide),
            (TCropRect{100, 100, 462, 260}));
  EXPECT_EQ(DragCrop(r, TCropGrip::TopLeft, -1000, -1000, 640, 360, wide),
            (TCropRect{0, 44, 260, 146}));
  // An edge: the other side follows around the centre line.
  EXPECT_EQ(DragCrop(r, TCropGrip::Right, 160, 0, 640, 360, wide), (TCropRect{100, 55, 320, 180}));
  EXPECT_EQ(DragCrop(r, TCropGrip::Bottom, 0, 90, 640, 360, wide), (TCropRect{20, 100, 320, 180}));
  // As wide as the picture allows from the standing left edge, pushed down from the top.
  EXPECT_EQ(DragCrop(r, TCropGrip::Right, 5000, 0, 640, 360, wide), (TCropRect{100, 0, 540, 304}));
}

TEST(CropEdit, DrawingFitsAspectsAndPicture) {
  EXPECT_EQ(DrawCrop(300, 200, 100, 50, 640, 360, {}), (TCropRect{100, 50, 200, 150}));
  EXPECT_EQ(DrawCrop(600, 300, 900, 900, 640, 360, {}), (TCropRect{600, 300, 40, 60}));
  EXPECT_EQ(DrawCrop(10, 10, 10, 10, 640, 360, {}), (TCropRect{10, 10, 1, 1}));
  EXPECT_EQ(DrawCrop(100, 100, 200, 130, 640, 360, {1, 1}), (TCropRect{100, 100, 100, 100}));
  EXPECT_EQ(DrawCrop(100, 100, 0, 0, 640, 360, {9, 16}), (TCropRect{44, 0, 56, 100}));
  for (int choice = 0; choice < kCropAspectCount; ++choice) {
    const TCropAspect a = CropAspectFor(choice, 640, 360);
    const TCropRect r = DrawCrop(320, 180, 1000, 1000, 640, 360, a);
    EXPECT_TRUE(CropInside(r, 640, 360)) << choice;
    if (!a.Free()) {
      EXPECT_NEAR(double(r.Width) / r.Height, double(a.Width) / a.Height, 0.02) << choice;
    }
  }
}

TEST(CropEdit, AspectAndTypedNumbersKeepTheCropInside) {
  EXPECT_EQ(FitCropToAspect({0, 0, 640, 360}, {1, 1}), (TCropRect{140, 0, 360, 360}));
  EXPECT_EQ(FitCropToAspect({10, 10, 100, 300}, {4, 3}), (TCropRect{10, 122, 100, 75}));
  EXPECT_EQ(FitCropToAspect({10, 10, 100, 300}, {}), (TCropRect{10, 10, 100, 300}));
  EXPECT_EQ(ClampCrop({700, 10, 100, 50}, 640, 360), (TCropRect{540, 10, 100, 50}));
  EXPECT_EQ(ClampCrop({0, 0, 0, 9999}, 640, 360), (TCropRect{0, 0, 1, 360}));
}

}  // namespace
}  // namespace clipmint
