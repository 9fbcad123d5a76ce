/*
 * Checks that WalkGif splits a GIF byte buffer into its header and colour table end, a list of
 * extension and image blocks, an image count, and flags for plain, damaged and
 * loop-extension-present. A clean three-frame export is built once by SaveGifFile followed by
 * InsertGifFrame. Each case mutates a copy of it and compares the walk with the expected values.
 * Inputs too short or without a GIF header must be refused, and every truncated prefix must still
 * be walked without being called plain.
 */
#include "gif/gif_layout.h"

#include <gtest/gtest.h>

#include <functional>

#include "gif/gif_export_writer.h"
#include "gif/gif_test_util.h"
#include "gif/gif_writer.h"
#include "gif/image_io.h"
#include "support/test_support.h"

namespace clipmint {
namespace {

using namespace giftest;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// A three-frame export as the writer leaves it: the loop extension, three images.
Bytes ThreeFrames(const TempDir& dir) {
  const std::string file = dir / "three.gif";
  TImageIO io;
  // Three colour bits give an 8-entry global table, which is what tableEnd below assumes.
  io.Params().ColorBits = 3;
  for (int i = 0; i < 3; ++i) {
    const TImageBitmap img = MakeBlocks(6, 5, 6, static_cast<unsigned>(i + 1));
    io.AttachImage(&img);
    io.Params().GifDelay = 10 + i;
    io.Params().GifFrameIndex = i;
    // The first frame creates the file; later frames are inserted into it at the position given by
    // GifFrameIndex.
    if (i == 0)
      io.SaveGifFile(file);
    else
      io.InsertGifFrame(file);
  }
  return ReadFileBytes(file);
}

TEST(GifLayout, WalksAnExportAndNamesWhatARewriteWouldChange) {
  TempDir dir;
  const Bytes clean = ThreeFrames(dir);
  // 13 header bytes plus 3 bytes for each of the 2^3 table entries: 37, the offset where the loop
  // extension starts.
  const size_t tableEnd = 13 + 3 * 8;
  struct Case {
    const char* name;
    std::function<void(Bytes&)> mutate;
    size_t images;
    bool plain, damaged, loop;
  };
  // b.end() - 1 is just before the trailer, so inserted bytes land between the last image and the
  // trailer. A one-character comment keeps the file plain, but an empty one does not. Cutting
  // three bytes drops the trailer and the end of the last image, so only two images count and the
  // walk is damaged.
  const Case cases[] = {
      {"as written", [](Bytes&) {}, 3, true, false, true},
      {"stray byte", [](Bytes& b) { b.insert(b.end() - 1, 0x55); }, 3, false, false, true},
      {"empty comment",
       [](Bytes& b) {
         b.insert(b.end() - 1, {0x21, 0xFE, 0x00});
       },
       3, false, false, true},
      {"comment",
       [](Bytes& b) {
         b.insert(b.end() - 1, {0x21, 0xFE, 0x01, 'c', 0x00});
       },
       3, true, false, true},
      {"no trailer", [](Bytes& b) { b.pop_back(); }, 3, false, false, true},
      {"bytes after the trailer", [](Bytes& b) { b.push_back(0); }, 3, false, false, true},
      {"last image cut", [](Bytes& b) { b.resize(b.size() - 3); }, 2, false, true, true},
      {"no loop extension",
       [&](Bytes& b) { b.erase(b.begin() + tableEnd, b.begin() + tableEnd + 19); }, 3, true, false,
       false},
  };
  for (const Case& c : cases) {
    Bytes bytes = clean;
    c.mutate(bytes);
    const auto layout = WalkGif(bytes);
    ASSERT_TRUE(layout) << c.name;
    EXPECT_EQ(layout->TableEnd, tableEnd) << c.name;
    EXPECT_EQ(layout->ImageCount, c.images) << c.name;
    EXPECT_EQ(layout->Plain, c.plain) << c.name;
    EXPECT_EQ(layout->Damaged, c.damaged) << c.name;
    EXPECT_EQ(layout->Loop.has_value(), c.loop) << c.name;
    for (const TGifBlock& block : layout->Blocks) {
      EXPECT_LE(block.End, bytes.size()) << c.name;
      // Every block must start on an image separator (0x2C) or an extension introducer (0x21) and
      // end inside the buffer.
      EXPECT_TRUE(bytes[block.Start] == (block.Kind == TGifBlock::Image ? 0x2C : 0x21)) << c.name;
    }
  }
  // Five bytes are shorter than a header, and thirteen 'x' bytes carry no GIF signature; both are
  // refused outright.
  EXPECT_FALSE(WalkGif(Bytes{'G', 'I', 'F', '8', '9'}));
  EXPECT_FALSE(WalkGif(Bytes(13, 'x')));

  // Every prefix is walked within its bounds and only the whole file is plain.
  for (size_t n = 13; n < clean.size(); ++n) {
    const Bytes prefix(clean.begin(), clean.begin() + static_cast<ptrdiff_t>(n));
    const auto layout = WalkGif(prefix);
    ASSERT_TRUE(layout) << n;
    EXPECT_FALSE(layout->Plain) << n;
  }
}

}  // namespace
}  // namespace clipmint
