/*
 * Checks TImageBitmap in two ways. A one-bit image converted to 24-bit RGB and back keeps every
 * pixel. The alpha plane exists only after CreateAlpha, reads as 255 while absent, and is dropped
 * again by Allocate.
 */
#include "gif/image_bitmap.h"

#include <gtest/gtest.h>

namespace clipmint {
namespace {

TEST(ImageBitmap, ConvertsBetweenFormats) {
  TImageBitmap bits(10, 2, pf1g);
  // Ten pixels at one bit each need two bytes per row, with the second byte only partly used.
  EXPECT_EQ(bits.RowBytes(), 2u);
  bits.Row(0)[0] = 0x80;  // leftmost pixel white
  bits.Row(1)[1] = 0x40;  // pixel 9 of row 1 white

  TImageBitmap rgb;
  bits.ConvertTo(pf24RGB, rgb);
  ASSERT_EQ(rgb.PixelFormat(), pf24RGB);
  EXPECT_EQ(rgb.PixelColor(0, 0), (TBgr{255, 255, 255}));
  EXPECT_EQ(rgb.PixelColor(1, 0), (TBgr{0, 0, 0}));
  EXPECT_EQ(rgb.PixelColor(9, 1), (TBgr{255, 255, 255}));

  TImageBitmap back;
  rgb.ConvertTo(pf1g, back);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(back.PixelColor(x, y), bits.PixelColor(x, y));
}

TEST(ImageBitmap, AlphaPlaneIsOptional) {
  TImageBitmap img(3, 3, pf24RGB);
  EXPECT_FALSE(img.HasAlpha());
  EXPECT_EQ(img.Alpha(1, 1), 255);
  img.CreateAlpha(0);
  EXPECT_TRUE(img.HasAlpha());
  EXPECT_EQ(img.Alpha(2, 2), 0);
  img.Allocate(4, 4, pf24RGB);
  EXPECT_FALSE(img.HasAlpha());
}

}  // namespace
}  // namespace clipmint
