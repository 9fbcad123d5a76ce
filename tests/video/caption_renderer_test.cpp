// Captions drawn by the real libass through libavfilter, with the fonts fontconfig finds here.

#include "video/caption_renderer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace clipmint {
namespace {

// Which pixels the caption touches: where something of it hides the background.
std::vector<bool> Ink(const TCaptionPicture& caption) {
  std::vector<bool> ink(static_cast<size_t>(caption.Width) * caption.Height);
  for (size_t i = 0; i < caption.OnBlack.size(); ++i)
    if (caption.OnWhite[i] - caption.OnBlack[i] != 255) ink[i / 3] = true;
  return ink;
}

struct InkBox {
  int top = -1, bottom = -1, pixels = 0;
};
InkBox Bounds(const TCaptionPicture& caption) {
  const std::vector<bool> ink = Ink(caption);
  InkBox box;
  for (int y = 0; y < caption.Height; ++y)
    for (int x = 0; x < caption.Width; ++x)
      if (ink[static_cast<size_t>(y) * caption.Width + x]) {
        if (box.top < 0) box.top = y;
        box.bottom = y;
        ++box.pixels;
      }
  return box;
}

TCaptionRenderer& Renderer() {
  static TCaptionRenderer renderer((test::BinDir() / "LibAV").string());
  return renderer;
}

// A font without a glyph draws the same box for every character it lacks: texts of as many
// characters would then leave the same ink. Each text here has its own glyphs, Chinese and
// Japanese (kana and kanji) included, and a text differs from its neighbour.
TEST(CaptionRenderer, EveryScriptOfTheInterfaceGetsItsOwnGlyphs) {
  const std::vector<std::string> texts = {"中文字幕", "动图制作", "日本語の", "ひらがな",
                                          "カタカナ", "Àéîõü",    "Hello"};
  std::vector<std::vector<bool>> inks;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const TCaptionPicture drawn = Renderer().Render({text, false, 30, 0xFFFFFF}, 240, 100);
    ASSERT_EQ(drawn.OnBlack.size(), 240u * 100 * 3);
    EXPECT_GT(Bounds(drawn).pixels, 400);
    for (const std::vector<bool>& other : inks) EXPECT_NE(Ink(drawn), other);
    inks.push_back(Ink(drawn));
  }
}

// Where it stands and how tall it is follow the style; the text's own braces and backslashes are
// drawn, not read as the renderer's commands; its covered pixels are the chosen colour.
TEST(CaptionRenderer, PositionSizeColourAndLiteralText) {
  const TCaptionPicture bottom = Renderer().Render({"Clip", false, 10, 0xFFFFFF}, 200, 200);
  const TCaptionPicture top = Renderer().Render({"Clip", true, 10, 0xFFFFFF}, 200, 200);
  const TCaptionPicture large = Renderer().Render({"Clip", false, 30, 0xFFFFFF}, 200, 200);
  EXPECT_GT(Bounds(bottom).top, 150);
  EXPECT_LT(Bounds(top).bottom, 50);
  const int small = Bounds(bottom).bottom - Bounds(bottom).top;
  EXPECT_GT(Bounds(large).bottom - Bounds(large).top, 2 * small);

  const TCaptionPicture plain = Renderer().Render({"ab", false, 20, 0xFFFFFF}, 300, 100);
  for (const char* literal : {"{ab}", "a\\nb", "{\\b1}ab"}) {
    SCOPED_TRACE(literal);
    EXPECT_GT(Bounds(Renderer().Render({literal, false, 20, 0xFFFFFF}, 300, 100)).pixels,
              Bounds(plain).pixels);
  }
  const TCaptionPicture two = Renderer().Render({"ab\nab", false, 20, 0xFFFFFF}, 300, 100);
  EXPECT_GT(Bounds(two).bottom - Bounds(two).top, 30);

  // Red with a dark outline: fully covered pixels are red or dark, and some are pure red.
  const TCaptionPicture red = Renderer().Render({"HH", false, 30, 0xFF0000}, 200, 100);
  int pureRed = 0;
  for (size_t i = 0; i < red.OnBlack.size(); i += 3) {
    if (red.OnBlack[i] != red.OnWhite[i]) continue;
    const uint8_t b = red.OnBlack[i], g = red.OnBlack[i + 1], r = red.OnBlack[i + 2];
    EXPECT_LE(std::max<int>(b, g), r);
    pureRed += b == 0 && g == 0 && r == 255;
  }
  EXPECT_GT(pureRed, 50);
}

TEST(CaptionRenderer, MissingLibrariesAreAClearError) {
  try {
    TCaptionRenderer renderer("/nonexistent", false);
    FAIL() << "loaded without libraries";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("libavfilter"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace clipmint
