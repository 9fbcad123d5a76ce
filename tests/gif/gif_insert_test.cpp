/*
 * Exercises frame insertion into GIF files through TImageIO::InsertGifFrame, and loop rewriting
 * through SetGifLoop. Files are built in memory with WriteGif or on disk with SaveGifFile, and
 * changed byte by byte where a case needs it. Each result is judged by its exact bytes, the
 * returned frame count, the abort flag, the progress reports and a giflib read-back. The offset
 * constants describe the single-frame 2 × 2 layout that the byte edits and slices depend on.
 * Together the tests pin down where frames land, which foreign quirks are rewritten, which damaged
 * files stay untouched, and how the screen and loop extension are kept.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "gif/gif_file.h"
#include "gif/gif_test_util.h"
#include "gif/gif_writer.h"
#include "gif/image_io.h"
#include "support/test_support.h"

namespace clipmint {
namespace {

using namespace giftest;
using test::ReadFileBytes;
using test::ReadGifWithGiflib;
using test::TempDir;
using test::WriteFileBytes;

// Offsets in a single-frame 2 × 2 file with ColorBits 2.
constexpr size_t kTableEnd = 13 + 12;
// The 13 bytes are the header plus screen descriptor and the 12 are four 3-byte table entries;
// after them come the 8-byte graphic control extension and the 10-byte image descriptor, so
// kDataStart points at the LZW code size.
constexpr size_t kDataStart = kTableEnd + 8 + 10;

// Writes one frame with no loop extension; the progress record only points at a local abort flag
// that stays false.
Bytes SingleFrame(const TImageBitmap& img, int bits, std::vector<std::string> comments = {}) {
  TIOParams params;
  params.ColorBits = bits;
  params.GifCommentLines = std::move(comments);
  bool abort = false;
  TGifProgress progress{nullptr, nullptr, &abort};
  TByteOStream out;
  WriteGif(out, img, params, progress);
  return out.Bytes();
}

struct Inserted {
  int32_t count;
  bool abort;
  Bytes bytes;
  std::vector<int> reports;
};

// Writes the given bytes to in.gif and inserts img at index. It returns the count, the abort flag,
// the bytes left on disk and every progress report. A report equal to abortAt raises AbortFlag.
Inserted Insert(const TempDir& dir, const Bytes& file, const TImageBitmap& img, int index,
                int bits = 2, int abortAt = -1) {
  const std::string name = dir / "in.gif";
  WriteFileBytes(name, file);
  TImageIO io;
  io.Params().ColorBits = bits;
  io.Params().GifFrameIndex = index;
  io.AttachImage(&img);
  Inserted r;
  io.OnProgress = [&](TImageIO& s, int p) {
    r.reports.push_back(p);
    if (p == abortAt) s.AbortFlag = true;
  };
  r.count = io.InsertGifFrame(name);
  r.abort = io.AbortFlag;
  r.bytes = ReadFileBytes(name);
  return r;
}

const TImageBitmap kFrameA = MakeRgb(2, 2, {kBlack, kRed, kGreen, kBlack});
const TImageBitmap kFrameB = MakeRgb(2, 2, {kGreen, kGreen, kBlack, kRed});

TEST(GifInsert, AnimationReadsBackFrameByFrame) {
  TempDir dir;
  const std::string file = dir / "anim.gif";
  // Column 0 gets alpha 0, so this frame has transparent pixels even though GifUseTransparency is
  // off.
  TImageBitmap alphaFrame = MakeBlocks(30, 20, 5, 3);
  alphaFrame.CreateAlpha(255);
  for (int y = 0; y < 20; ++y) alphaFrame.AlphaRow(y)[0] = 0;
  struct Frame {
    TImageBitmap img;
    int bits, delay, disposal;
    bool interlace;
  };
  const std::vector<Frame> frames = {
      {MakeBlocks(30, 20, 4, 1), 2, 10, 2, false},
      {MakeBlocks(30, 20, 200, 2), 8, 20, 1, true},
      {alphaFrame, 4, -1, 2, false},
      {MakeBlocks(40, 25, 16, 4), 4, 5, 3, false},
      {MakeBlocks(12, 9, 2, 5), 1, 3, 0, true},
  };
  TImageIO io;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    io.AttachImage(&f.img);
    auto& p = io.Params();
    p.ColorBits = f.bits;
    p.GifDelay = f.delay;
    p.GifDisposal = f.disposal;
    p.GifInterlace = f.interlace;
    p.GifUseTransparency = false;
    p.GifScreenWidth = 30;
    p.GifScreenHeight = 20;
    if (i == 0) {
      io.SaveGifFile(file);
    } else {
      p.GifFrameIndex = static_cast<int>(i);
      EXPECT_EQ(io.InsertGifFrame(file), static_cast<int>(i + 1));
    }
    ASSERT_FALSE(io.AbortFlag);
  }
  std::string error;
  const auto gif = ReadGifWithGiflib(file, &error);
  ASSERT_TRUE(gif) << error;
  EXPECT_EQ(gif->loopExtensions, 1);
  EXPECT_EQ(gif->loopCount, 0);
  EXPECT_EQ(gif->screenWidth, 40);
  EXPECT_EQ(gif->screenHeight, 25);
  ASSERT_EQ(gif->frames.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const Frame& f = frames[i];
    const auto& g = gif->frames[i];
    EXPECT_EQ(g.width, f.img.Width());
    EXPECT_EQ(g.height, f.img.Height());
    // A delay of -1 is stored as its low 16 bits, 65535.
    EXPECT_EQ(g.delay, f.delay & 0xFFFF);
    EXPECT_EQ(g.disposal, f.disposal);
    EXPECT_EQ(g.interlaced, f.interlace);
    // Only the first frame uses the global table; each inserted frame carries its own local table.
    EXPECT_EQ(g.localPalette.empty(), i == 0);
    EXPECT_EQ(g.Palette(*gif).size(), size_t{1} << f.bits);
    const bool alpha = f.img.HasAlpha();
    if (alpha) {
      // Transparent pixels take the last palette index, for example 15 when bits is 4.
      EXPECT_EQ(g.transparentIndex, (1 << f.bits) - 1);
    }
    // A two-coloured 1-bit frame shows its darker colour black and the other white.
    TBgr dark = f.img.PixelColor(0, 0);
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        const TBgr c = f.img.PixelColor(x, y);
        if (299 * c.r + 587 * c.g + 114 * c.b < 299 * dark.r + 587 * dark.g + 114 * dark.b)
          dark = c;
      }
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        const uint8_t index = g.indices[static_cast<size_t>(y) * g.width + x];
        if (alpha && f.img.Alpha(x, y) < 255) {
          ASSERT_EQ(index, (1 << f.bits) - 1);
          continue;
        }
        const TBgr want = f.img.PixelColor(x, y);
        const test::GifColor got = g.Palette(*gif)[index];
        if (f.bits == 1) {
          ASSERT_EQ(got.r, want == dark ? 0 : 255) << x << "," << y;
        } else {
          ASSERT_EQ((test::GifColor{want.r, want.g, want.b}), got) << x << "," << y;
        }
      }
  }
}

TEST(GifInsert, InsertionPoints) {
  TempDir dir;
  // A three-frame file with delays 1, 2, 3 to tell the frames apart.
  const std::string file = dir / "three.gif";
  TImageIO io;
  io.Params().ColorBits = 2;
  io.AttachImage(&kFrameA);
  // Delays 1, 2 and 3 tag the frames so the insertion position can be read back from the delay
  // list.
  for (int i = 0; i < 3; ++i) {
    io.Params().GifDelay = i + 1;
    io.Params().GifFrameIndex = i;
    if (i == 0)
      io.SaveGifFile(file);
    else
      io.InsertGifFrame(file);
  }
  const Bytes three = ReadFileBytes(file);
  struct Case {
    int index;
    int32_t count;
    std::vector<int> delays;
  };
  // Index 0 through 3 places delay 9 at that position, including 3 which appends. Index 4 and -1
  // add nothing, and the count stays 3.
  const Case cases[] = {{0, 4, {9, 1, 2, 3}}, {1, 4, {1, 9, 2, 3}}, {2, 4, {1, 2, 9, 3}},
                        {3, 4, {1, 2, 3, 9}}, {4, 3, {1, 2, 3}},    {-1, 3, {1, 2, 3}}};
  for (const Case& c : cases) {
    // Each case restores the three-frame file first, so the cases do not build on each other.
    WriteFileBytes(file, three);
    io.AttachImage(&kFrameB);
    io.Params().GifDelay = 9;
    io.Params().GifFrameIndex = c.index;
    EXPECT_EQ(io.InsertGifFrame(file), c.count) << c.index;
    const auto gif = ReadGifWithGiflib(file);
    ASSERT_TRUE(gif);
    EXPECT_EQ(test::GifDelays(*gif), c.delays) << c.index;
    EXPECT_EQ(gif->loopExtensions, 1);
  }
}

TEST(GifInsert, ForeignQuirksAreNormalised) {
  TempDir dir;
  const Bytes clean = SingleFrame(kFrameA, 2);
  const Bytes expected = Insert(dir, clean, kFrameB, 1).bytes;
  // The clean insertion ends with the image data terminator 0x00 followed by the trailer 0x3B, and
  // every quirk below must lead to exactly these bytes.
  ASSERT_EQ(Bytes(expected.end() - 2, expected.end()), (Bytes{0x00, 0x3B}));

  struct Case {
    const char* name;
    std::function<void(Bytes&)> mutate;
  };
  const Case cases[] = {
      {"version 87a", [](Bytes& b) { b[4] = '7'; }},
      {"bytes after the trailer",
       [](Bytes& b) {
         b.insert(b.end(), {'j', 'u', 'n', 'k'});
       }},
      {"stray bytes between blocks",
       [](Bytes& b) {
         // Inserted just before the trailer, so these bytes sit after the last image data.
         b.insert(b.end() - 1, {0x00, 0x55, 0x3A});
       }},
      // Earlier versions ended every file with a comment extension that held nothing.
      {"empty comment",
       [](Bytes& b) {
         b.insert(b.end() - 1, {0x21, 0xFE, 0x00});
       }},
      {"empty comment in front",
       [](Bytes& b) {
         // kTableEnd puts this comment right after the global table, in front of the first frame.
         b.insert(b.begin() + kTableEnd, {0x21, 0xFE, 0x00});
       }},
      {"no trailer", [](Bytes& b) { b.pop_back(); }},
      {"last byte not a trailer", [](Bytes& b) { b.back() = 0x00; }},
  };
  for (const Case& c : cases) {
    Bytes file = clean;
    c.mutate(file);
    const Inserted r = Insert(dir, file, kFrameB, 1);
    EXPECT_EQ(r.count, 2) << c.name;
    EXPECT_FALSE(r.abort) << c.name;
    EXPECT_EQ(Hex(r.bytes), Hex(expected)) << c.name;
  }

  // The empty comment earlier versions wrote is what giflib's DGifSlurp cannot read; the file
  // that insertion leaves reads again.
  Bytes old = clean;
  old.insert(old.end() - 1, {0x21, 0xFE, 0x00});
  WriteFileBytes(dir / "old.gif", old);
  // The file with the empty comment fails to read in giflib; after one insertion the same content
  // reads, so insertion removes the comment.
  EXPECT_FALSE(ReadGifWithGiflib(dir / "old.gif"));
  Insert(dir, old, kFrameB, 1);
  EXPECT_TRUE(ReadGifWithGiflib(dir / "in.gif"));

  // An extension cut short keeps what is there and the end of the file becomes the trailer.
  Bytes cut = SingleFrame(kFrameA, 2, {"hello"});
  // Dropping 4 bytes removes 'l', 'o', the sub-block terminator and the trailer. Three of the
  // comment's five stated bytes are left.
  cut.resize(cut.size() - 4);  // ... 21 FE 05 'h' 'e' 'l'
  const Inserted r = Insert(dir, cut, kFrameB, 1);
  EXPECT_EQ(r.count, 2);
  EXPECT_FALSE(r.abort);
  // The partial comment keeps its stated length 5 and its three surviving bytes; only a trailer is
  // appended after them.
  EXPECT_EQ(Bytes(r.bytes.end() - 7, r.bytes.end()),
            (Bytes{0x21, 0xFE, 0x05, 'h', 'e', 'l', 0x3B}));
}

TEST(GifInsert, OtherApplicationExtensionStaysBehindTheLoopExtension) {
  TempDir dir;
  Bytes file = SingleFrame(kFrameA, 2);
  // An application extension of 18 bytes: introducer, label, an 11-byte identifier block, a 2-byte
  // data sub-block and a terminator.
  const Bytes app = {0x21, 0xFF, 0x0B, 'X', 'M', 'P',  ' ',  'D',  'a',
                     't',  'a',  'X',  'M', 'P', 0x02, 0xAB, 0xCD, 0x00};
  file.insert(file.begin() + kTableEnd, app.begin(), app.end());
  const Inserted r = Insert(dir, file, kFrameB, 1);
  ASSERT_EQ(r.count, 2);
  const auto ext = GifLoopExtension(0);
  const Bytes loop(ext.begin(), ext.end());
  // The 19-byte loop extension has to come directly after the global table, ahead of the
  // application extension that was already there.
  EXPECT_EQ(Bytes(r.bytes.begin() + kTableEnd, r.bytes.begin() + kTableEnd + 19), loop);
  EXPECT_EQ(Bytes(r.bytes.begin() + kTableEnd + 19, r.bytes.begin() + kTableEnd + 19 + 18), app);
  const auto gif = ReadGifWithGiflib(dir / "in.gif");
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->frames.size(), 2u);
  EXPECT_EQ(gif->loopExtensions, 1);
}

TEST(GifInsert, DamagedOrForeignFilesAreLeftAlone) {
  TempDir dir;
  const Bytes clean = SingleFrame(kFrameA, 2);
  Bytes twoFrames = Insert(dir, clean, kFrameB, 1).bytes;
  // This adds the 19-byte loop extension, then frame 0's extension, descriptor and 6 bytes of
  // image data, then frame 1's extension and descriptor, landing on frame 1's local table.
  const size_t secondTable = kTableEnd + 19 + 8 + 10 + 6 + 8 + 10;  // frame 1's local table
  struct Case {
    const char* name;
    Bytes file;
    bool abort;
  };
  const Case cases[] = {
      {"not a GIF", {'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"shorter than a header", {'G', 'I', 'F', '8', '9'}, false},
      {"empty", {}, false},
      {"global table cut", Bytes(clean.begin(), clean.begin() + 20), true},
      {"image descriptor cut", Bytes(clean.begin(), clean.begin() + kTableEnd + 8 + 6), true},
      {"code size missing", Bytes(clean.begin(), clean.begin() + kDataStart), true},
      {"image data cut", Bytes(clean.begin(), clean.begin() + kDataStart + 3), true},
      {"data terminator missing", Bytes(clean.begin(), clean.begin() + kDataStart + 5), true},
      {"local table cut", Bytes(twoFrames.begin(), twoFrames.begin() + secondTable + 5), true},
  };
  for (const Case& c : cases) {
    for (int index : {0, 1, 2}) {
      const Inserted r = Insert(dir, c.file, kFrameB, index);
      EXPECT_EQ(r.count, 0) << c.name << " " << index;
      EXPECT_EQ(r.abort, c.abort) << c.name << " " << index;
      EXPECT_EQ(r.bytes, c.file) << c.name << " " << index;
    }
  }
}

TEST(GifInsert, AbortCheckpointsLeaveTheFileUnchanged) {
  TempDir dir;
  const Bytes clean = SingleFrame(kFrameA, 2);
  // A successful insert reports 0, 30, 70 and then 100 twice. Aborting at any of the first three
  // must leave the file as it was and still send a final 100.
  EXPECT_EQ(Insert(dir, clean, kFrameB, 1).reports, (std::vector<int>{0, 30, 70, 100, 100}));
  for (int at : {0, 30, 70}) {
    const Inserted r = Insert(dir, clean, kFrameB, 1, 2, at);
    EXPECT_EQ(r.count, 0) << at;
    EXPECT_TRUE(r.abort) << at;
    EXPECT_EQ(r.bytes, clean) << at;
    EXPECT_EQ(r.reports.back(), 100) << "the finish-work report still comes";
  }
}

TEST(GifInsert, ScreenGrowsButNeverShrinks) {
  TempDir dir;
  const std::string file = dir / "screen.gif";
  const TImageBitmap big = MakeBlocks(5, 3, 2, 1);
  TImageIO io;
  io.Params().ColorBits = 2;
  io.AttachImage(&kFrameA);
  io.SaveGifFile(file);
  // A 5 × 3 frame at left 1 needs width 1 + 5 = 6 and height 3, so the screen grows from 2 × 2 to
  // 6 × 3, and the params are updated to match.
  io.AttachImage(&big);
  io.Params().GifFrameIndex = 1;
  io.Params().GifFrameLeft = 1;
  EXPECT_EQ(io.InsertGifFrame(file), 2);
  EXPECT_EQ(io.Params().GifScreenWidth, 6);
  EXPECT_EQ(io.Params().GifScreenHeight, 3);
  io.AttachImage(&kFrameB);
  io.Params().GifFrameLeft = 0;
  // Asking for a 1 × 1 screen must not shrink the file's 6 × 3 screen.
  io.Params().GifScreenWidth = 1;
  io.Params().GifScreenHeight = 1;
  io.Params().GifFrameIndex = 2;
  EXPECT_EQ(io.InsertGifFrame(file), 3);
  const auto gif = ReadGifWithGiflib(file);
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->screenWidth, 6);
  EXPECT_EQ(gif->screenHeight, 3);
  EXPECT_EQ(gif->frames[1].left, 1);
}

TEST(GifInsert, OneBitRequestOnAColourPictureCodesEightBits) {
  TempDir dir;
  const TImageBitmap colours = MakeBlocks(6, 4, 5, 2);
  // The picture has more than two colours, so a 1-bit request is coded with eight bits instead.
  const Inserted r = Insert(dir, SingleFrame(kFrameA, 2), colours, 1, /*bits=*/1);
  ASSERT_EQ(r.count, 2);
  // This adds the loop extension and frame 0's 8 + 10 + 6 bytes, then frame 1's 8-byte extension,
  // landing on frame 1's image descriptor.
  const size_t descriptor = kTableEnd + 19 + 8 + 10 + 6 + 8;
  // Byte 9 of the descriptor is its packed field; 0x87 sets the local-table flag with size field
  // 7, which means 2^(7+1) = 256 entries.
  EXPECT_EQ(r.bytes[descriptor + 9], 0x87);
  const auto gif = ReadGifWithGiflib(dir / "in.gif");
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->frames[1].localPalette.size(), 256u);
  const auto& f = gif->frames[1];
  for (int i = 0; i < 24; ++i) {
    const TBgr want = colours.PixelColor(i % 6, i / 6);
    EXPECT_EQ(f.localPalette[f.indices[i]], (test::GifColor{want.r, want.g, want.b}));
  }
}

TEST(GifInsert, MissingFileOrBadLimitsThrow) {
  TempDir dir;
  TImageIO io;
  io.AttachImage(&kFrameA);
  io.Params().GifFrameIndex = 1;
  const std::string missing = dir / "none.gif";
  try {
    io.InsertGifFrame(missing);
    FAIL() << "no exception";
  } catch (const std::system_error& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
  }
  const std::string file = dir / "keep.gif";
  const Bytes clean = SingleFrame(kFrameA, 2);
  WriteFileBytes(file, clean);
  // Out-of-range ColorBits must throw before anything changes, so both the screen parameter and
  // the file are checked afterwards.
  io.Params().ColorBits = 9;
  const int32_t screen = io.Params().GifScreenWidth;
  EXPECT_THROW(io.InsertGifFrame(file), std::invalid_argument);
  EXPECT_EQ(io.Params().GifScreenWidth, screen);
  EXPECT_EQ(ReadFileBytes(file), clean);
}

TEST(GifLoop, SetGifLoopPlacesOneExtension) {
  TempDir dir;
  const std::string file = dir / "loop.gif";
  const Bytes clean = SingleFrame(kFrameA, 2);
  const Bytes header(clean.begin(), clean.begin() + kTableEnd);
  const Bytes body(clean.begin() + kTableEnd, clean.end());
  auto loop = [](uint16_t n) {
    const auto e = GifLoopExtension(n);
    return Bytes(e.begin(), e.end());
  };
  // Byte 6 is the low byte of the screen width.
  Bytes grown = header;  // width 2 grows to 9, height 2 stays above 1
  grown[6] = 9;
  // A header with no global table and version 87a; SetGifLoop raises it to 89a when it adds the
  // extension.
  const Bytes bare = {'G', 'I', 'F', '8', '7', 'a', 2, 0, 2, 0, 0x00, 0, 0};
  const Bytes bareGrown = {'G', 'I', 'F', '8', '9', 'a', 9, 0, 2, 0, 0x00, 0, 0};
  // A loop extension with one more sub-block (a buffering hint) goes as a whole.
  Bytes longLoop = loop(5);
  longLoop.insert(longLoop.end() - 1, {0x05, 0x02, 0, 0, 0, 0});

  struct Case {
    const char* name;
    Bytes in;
    Bytes out;
  };
  // Existing loop extensions of any length are replaced by a single new one. Files that are not
  // GIFs or whose table is cut leave out empty, meaning the file must stay unchanged.
  const Case cases[] = {
      {"adds", clean, Cat({grown, loop(7), body})},
      {"replaces", Cat({header, loop(3), body}), Cat({grown, loop(7), body})},
      {"replaces a longer one", Cat({header, longLoop, body}), Cat({grown, loop(7), body})},
      {"not a GIF", {'G', 'I', 'X', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0}, {}},
      {"table cut", Bytes(clean.begin(), clean.begin() + 16), {}},
      {"header only", bare, Cat({bareGrown, loop(7)})},
  };
  for (const Case& c : cases) {
    WriteFileBytes(file, c.in);
    // Loop count 7, and a minimum screen of 9 × 1 that only grows the width here.
    SetGifLoop(file, 7, 9, 1);
    const Bytes& want = c.out.empty() ? c.in : c.out;
    EXPECT_EQ(Hex(ReadFileBytes(file)), Hex(want)) << c.name;
  }
  EXPECT_THROW(SetGifLoop(dir / "none.gif", 0, 0, 0), std::system_error);
}

}  // namespace
}  // namespace clipmint
