/*
 * Checks that TGifExportWriter gives the same results as the plain TImageIO calls: SaveGifFile for
 * index 0 and InsertGifFrame for any other index. The results compared are the file bytes, the
 * returned count, the progress reports, the abort flag and the updated GIF parameters. Two Road
 * objects each own a TImageIO and a file. Each Step prepares both the same way, runs one road on
 * each file, and compares the results before the next step builds on the same files. The writer
 * keeps state between calls, so LastFrameFast can report whether the writer took its fast road.
 */
#include "gif/gif_export_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <system_error>

#include "gif/gif_test_util.h"
#include "gif/image_io.h"
#include "support/test_support.h"

namespace clipmint {
namespace {

using namespace giftest;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// One call made on both roads; index 0 starts a new file and any other index inserts at that frame
// position.
struct Step {
  int index;
  TImageBitmap img;
  int bits;
  int delay;
  int abortAt;                                     // progress report that raises AbortFlag
  bool fast;                                       // the writer may take its fast road
  std::function<void(const std::string&)> tamper;  // done to the file before the step
};

// One road through the steps: the plain calls, or the export writer.
struct Road {
  TImageIO io;
  std::string file;
  std::vector<int> reports;
  // -1 never matches a report, so no abort is raised unless a step asks for one.
  int abortAt = -1;
  explicit Road(std::string f) : file(std::move(f)) {
    // Records every progress value and sets AbortFlag on the value equal to abortAt, so both roads
    // stop at the same checkpoint.
    io.OnProgress = [this](TImageIO& s, int p) {
      reports.push_back(p);
      if (p == abortAt) s.AbortFlag = true;
    };
  }
  // Both roads get the same image and parameters; the screen starts at 16 × 12, so a wider frame
  // such as step 4's 20 × 15 has to grow it.
  void Prepare(const Step& s) {
    reports.clear();
    abortAt = s.abortAt;
    io.AttachImage(&s.img);
    auto& p = io.Params();
    p.ColorBits = s.bits;
    p.GifDelay = s.delay;
    p.GifUseTransparency = false;
    p.GifScreenWidth = 16;
    p.GifScreenHeight = 12;
  }
};

// Makes the alpha fully opaque, then clears the top row to transparent.
TImageBitmap WithAlpha(TImageBitmap img) {
  img.CreateAlpha(255);
  for (int x = 0; x < img.Width(); ++x) img.AlphaRow(0)[x] = 0;
  return img;
}

TEST(GifExportWriter, LeavesTheSameBytesAsPlainInsertion) {
  auto junk = [](const std::string& f) {
    Bytes b = ReadFileBytes(f);
    b.insert(b.end(), {'x', 'y'});
    WriteFileBytes(f, b);
  };
  auto emptyComment = [](const std::string& f) {
    Bytes b = ReadFileBytes(f);
    b.insert(b.end() - 1, {0x21, 0xFE, 0x00});
    WriteFileBytes(f, b);
  };
  const std::vector<Step> steps = {
      {0, MakeBlocks(16, 12, 40, 1), 6, 10, -1, false, nullptr},
      {1, MakeBlocks(16, 12, 40, 2), 6, 10, 100, true, nullptr},  // the loop pass is skipped
      {2, MakeBlocks(16, 12, 3, 3), 2, 10, -1, true, nullptr},
      {3, WithAlpha(MakeBlocks(16, 12, 7, 4)), 3, 10, -1, true, nullptr},
      {4, MakeBlocks(20, 15, 250, 5), 8, 10, -1, true, nullptr},
      {5, MakeBlocks(16, 12, 4, 6), 2, 10, 70, true, nullptr},  // stopped: nothing written
      {5, MakeBlocks(16, 12, 4, 6), 2, 10, -1, true, nullptr},
      // The held final frame goes in front of its first copy.
      {5, MakeBlocks(16, 12, 4, 6), 2, -1, -1, true, nullptr},
      {7, MakeBlocks(16, 12, 9, 7), 4, 10, -1, false, junk},  // changed behind our back
      {8, MakeBlocks(16, 12, 2, 8), 1, 10, -1, true, nullptr},
      {9, MakeBlocks(16, 12, 6, 13), 3, 10, -1, false, emptyComment},  // dropped on the way
      {3, MakeBlocks(16, 12, 5, 9), 4, 10, -1, false, nullptr},        // elsewhere: the plain road
      {11, MakeBlocks(16, 12, 5, 10), 4, 10, -1, true, nullptr},
      {0, MakeBlocks(8, 6, 3, 11), 5, 10, -1, false, nullptr},  // a new export over the old file
      {1, MakeBlocks(8, 6, 3, 12), 5, 10, -1, true, nullptr},
      {1, MakeBlocks(8, 6, 3, 12), 5, -1, -1, true, nullptr},
  };
  TempDir dir;
  Road plain(dir / "plain.gif"), fast(dir / "fast.gif");
  TGifExportWriter writer;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(::testing::Message() << "step " << i << " index " << s.index);
    if (s.tamper) {
      s.tamper(plain.file);
      s.tamper(fast.file);
    }
    plain.Prepare(s);
    fast.Prepare(s);
    // SaveGifFile returns no count; a fresh file holds one frame, so the writer must report 1.
    int32_t want = 1;
    if (s.index == 0) {
      plain.io.SaveGifFile(plain.file);
    } else {
      plain.io.Params().GifFrameIndex = s.index;
      want = plain.io.InsertGifFrame(plain.file);
    }
    EXPECT_EQ(writer.WriteFrame(fast.io, fast.file, s.index), want);
    EXPECT_EQ(writer.LastFrameFast(), s.fast);
    // ASSERT rather than EXPECT, because every later step works on these files and would only
    // repeat the first difference.
    ASSERT_EQ(Hex(ReadFileBytes(fast.file)), Hex(ReadFileBytes(plain.file)));
    EXPECT_EQ(fast.reports, plain.reports);
    EXPECT_EQ(fast.io.AbortFlag, plain.io.AbortFlag);
    const TIOParams& a = plain.io.Params();
    const TIOParams& b = fast.io.Params();
    EXPECT_EQ(b.GifScreenWidth, a.GifScreenWidth);
    EXPECT_EQ(b.GifScreenHeight, a.GifScreenHeight);
    EXPECT_EQ(b.GifUseTransparency, a.GifUseTransparency);
    EXPECT_EQ(b.GifFrameIndex, a.GifFrameIndex);
  }
  // The last export writes 8 × 6 frames at index 0, then index 1, then index 1 again with delay
  // -1, so three frames remain and frame 1 holds 65535, the low 16 bits of -1.
  const auto gif = test::ReadGifWithGiflib(fast.file);
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->frames.size(), 3u);
  EXPECT_EQ(gif->loopExtensions, 1);
  EXPECT_EQ(gif->frames[1].delay, 65535);
}

TEST(GifExportWriter, AMissingFileThrowsLikeInsertion) {
  TempDir dir;
  const std::string file = dir / "gone.gif";
  const TImageBitmap img = MakeBlocks(4, 4, 3, 1);
  TImageIO io;
  io.AttachImage(&img);
  TGifExportWriter writer;
  writer.WriteFrame(io, file, 0);
  std::filesystem::remove(file);
  // The writer has already seen this file, yet a file removed since then must still throw the same
  // std::system_error that insertion throws.
  EXPECT_THROW(writer.WriteFrame(io, file, 1), std::system_error);
}

}  // namespace
}  // namespace clipmint
