/*
 * Tests WriteGif and the TImageIO save and insert calls against exact bytes, giflib read-back,
 * parameter limits and abort handling. WriteToMemory drives WriteGif into an in-memory stream
 * through a TGifProgress. File tests go through TImageIO, whose Params, AttachImage, OnProgress
 * and OnFinishWork control the write and whose AbortFlag reports its outcome. Several cases locate
 * fields by arithmetic: the graphic control extension sits at 13 + 3 * 2^ColorBits, and the image
 * descriptor sits 8 bytes after it.
 */
#include "gif/gif_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <system_error>

#include "gif/gif_file.h"
#include "gif/gif_test_util.h"
#include "gif/image_io.h"
#include "support/test_support.h"

namespace clipmint {
namespace {

using namespace giftest;
using test::ReadFileBytes;
using test::ReadGifWithGiflib;
using test::TempDir;

// The application extension that InsertGifFrame places between the header and the first frame once
// a second frame arrives.
const Bytes kLoopExt = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                        'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};

// Without a caller's flag, a local one is used so the progress always has an abort flag to set; no
// handlers are installed.
Bytes WriteToMemory(const TImageBitmap& img, TIOParams& params, bool* abort = nullptr) {
  bool flag = false;
  TGifProgress progress{nullptr, nullptr, abort ? abort : &flag};
  TByteOStream out;
  WriteGif(out, img, params, progress);
  return out.Bytes();
}

TEST(GifWriter, TwoFrameWorkedExampleIsExact) {
  TempDir dir;
  const std::string file = dir / "two.gif";
  TImageBitmap frame0 = MakeRgb(2, 2, {kBlack, kRed, kGreen, kBlack});
  TImageBitmap frame1 = MakeRgb(2, 2, {kGreen, kGreen, kBlack, kRed});
  TImageIO io;
  io.Params().ColorBits = 2;
  io.Params().GifDelay = 10;
  io.AttachImage(&frame0);
  io.SaveGifFile(file);
  // A completed save leaves the flag down.
  EXPECT_FALSE(io.AbortFlag);

  const Bytes header = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02,
                        0x00, 0x91, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00,
                        0x00, 0x00, 0xFF, 0x00, 0,    0,    0};
  const Bytes frame0Bytes = {0x21, 0xF9, 0x04, 0x08, 0x0A, 0x00, 0x00, 0x00,
                             0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02,
                             0x00, 0x00, 0x02, 0x03, 0x44, 0x04, 0x05, 0x00};
  const Bytes tail = {0x3B};  // no comment lines: no comment extension
  const Bytes single = Cat({header, frame0Bytes, tail});
  // Comparing hex strings makes a mismatch print both byte sequences readably.
  EXPECT_EQ(Hex(ReadFileBytes(file)), Hex(single));

  io.AttachImage(&frame1);
  io.Params().GifFrameIndex = 1;
  // InsertGifFrame returns the resulting frame count.
  EXPECT_EQ(io.InsertGifFrame(file), 2);
  EXPECT_FALSE(io.AbortFlag);
  const Bytes frame1Bytes = {0x21, 0xF9, 0x04, 0x08, 0x0A, 0x00, 0x01, 0x00, 0x2C,
                             0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x81,
                             0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00,
                             0,    0,    0,    0x02, 0x03, 0x04, 0x22, 0x05, 0x00};
  // Header, first frame and trailer stay byte-for-byte the same; the loop extension goes after the
  // header and the new frame before the trailer.
  EXPECT_EQ(Hex(ReadFileBytes(file)), Hex(Cat({header, kLoopExt, frame0Bytes, frame1Bytes, tail})));
}

TEST(GifWriter, HeaderFieldsFollowTheParameters) {
  const TImageBitmap img = MakeBlocks(7, 5, 3, 1);
  struct Case {
    const char* name;
    void (*set)(TIOParams&);
    size_t offset;  // from the graphic control extension (T) when `fromGce`
    bool fromGce;
    Bytes expected;
  };
  // Each case sets one parameter and reads its bytes at a fixed offset. "delay 65537" expecting 01
  // 00 and "delay -1" expecting FF FF show that the delay is stored as its low 16 bits. Comparing
  // "disposal" with "export packed" shows how disposal 1 changes the packed byte.
  const Case cases[] = {
      {"8 bits", [](TIOParams& p) { p.ColorBits = 8; }, 10, false, {0xF7}},
      {"2 bits", [](TIOParams& p) { p.ColorBits = 2; }, 10, false, {0x91}},
      {"delay -1", [](TIOParams& p) { p.GifDelay = -1; }, 4, true, {0xFF, 0xFF}},
      {"delay 65537", [](TIOParams& p) { p.GifDelay = 65537; }, 4, true, {0x01, 0x00}},
      {"disposal", [](TIOParams& p) { p.GifDisposal = 1; }, 3, true, {0x04}},
      {"export packed", [](TIOParams&) {}, 3, true, {0x08}},
      {"interlace", [](TIOParams& p) { p.GifInterlace = true; }, 17, true, {0x40}},
      {"left 5", [](TIOParams& p) { p.GifFrameLeft = 5; }, 9, true, {0x05, 0x00, 0x00, 0x00}},
      {"signature",
       [](TIOParams& p) { p.GifSignature = "GIF87a"; },
       0,
       false,
       {'G', 'I', 'F', '8', '7', 'a', 7, 0, 5, 0}},
  };
  for (const Case& c : cases) {
    TIOParams params;
    c.set(params);
    const Bytes out = WriteToMemory(img, params);
    // Offset of the graphic control extension: 13 header bytes plus the table, for example 25 at
    // two colour bits.
    const size_t t = 13 + 3 * (size_t{1} << params.ColorBits);
    const size_t at = c.offset + (c.fromGce ? t : 0);
    ASSERT_LE(at + c.expected.size(), out.size()) << c.name;
    EXPECT_EQ(Bytes(out.begin() + at, out.begin() + at + c.expected.size()), c.expected) << c.name;
    // The control extension is 8 bytes long, so the image separator must follow at t + 8 whatever
    // the parameters.
    EXPECT_EQ(out[t], 0x21);
    EXPECT_EQ(out[t + 8], 0x2C);
    // The image data's terminator, then the trailer: no empty comment extension between them.
    EXPECT_EQ(Bytes(out.end() - 2, out.end()), (Bytes{0x00, 0x3B})) << c.name;
  }
}

TEST(GifWriter, CommentLinesBecomeOneExtension) {
  TIOParams params;
  // 255 characters is the largest length one sub-block can hold, so this line fills exactly one
  // sub-block.
  params.GifCommentLines = {"ab", std::string(255, 'x')};
  const Bytes out = WriteToMemory(MakeBlocks(3, 3, 2, 2), params);
  Bytes expected = {0x21, 0xFE, 2, 'a', 'b', 255};
  expected.insert(expected.end(), 255, 'x');
  expected.insert(expected.end(), {0x00, 0x3B});
  // Each line becomes one length-prefixed sub-block of a single comment extension, closed by a
  // zero terminator just before the trailer.
  EXPECT_EQ(Bytes(out.end() - static_cast<ptrdiff_t>(expected.size()), out.end()), expected);
}

TEST(GifWriter, FramesReadBackThroughGiflib) {
  TempDir dir;
  struct Case {
    int w, h, bits, colours;
    bool interlace;
  };
  // Each colour count fits in 2^bits entries (60 of 64, 200 of 256), so the palette can be exact
  // and every pixel compared by colour.
  const Case cases[] = {{1, 1, 2, 1, false},
                        {9, 7, 2, 4, true},
                        {33, 17, 4, 16, false},
                        {64, 48, 6, 60, true},
                        {120, 90, 8, 200, false}};
  for (const Case& c : cases) {
    const TImageBitmap img = MakeBlocks(c.w, c.h, c.colours, c.w);
    TImageIO io;
    io.Params().ColorBits = c.bits;
    io.Params().GifInterlace = c.interlace;
    io.Params().GifDelay = 7;
    io.AttachImage(&img);
    const std::string file = dir / "frame.gif";
    io.SaveGifFile(file);
    std::string error;
    const auto gif = ReadGifWithGiflib(file, &error);
    ASSERT_TRUE(gif) << error;
    ASSERT_EQ(gif->frames.size(), 1u);
    // A single saved frame carries no loop extension.
    EXPECT_EQ(gif->loopExtensions, 0);
    const auto& f = gif->frames[0];
    EXPECT_EQ(gif->screenWidth, c.w);
    EXPECT_EQ(gif->globalPalette.size(), size_t{1} << c.bits);
    EXPECT_EQ(f.interlaced, c.interlace);
    EXPECT_EQ(f.delay, 7);
    // A file save writes disposal 2 even though no disposal was set.
    EXPECT_EQ(f.disposal, 2);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const TBgr want = img.PixelColor(x, y);
        const auto got = gif->globalPalette[f.indices[static_cast<size_t>(y) * c.w + x]];
        ASSERT_EQ((test::GifColor{want.r, want.g, want.b}), got) << x << "," << y;
      }
  }
}

TEST(GifWriter, AlphaReservesTheLastEntryForTransparentPixels) {
  TempDir dir;
  // Left column transparent; its colour still counts for the palette.
  TImageBitmap img = MakeRgb(3, 2, {kWhite, kRed, kGreen, kWhite, kGreen, kRed});
  // Both the fully transparent pixel and the half-transparent one (alpha 128) come out as the
  // transparent index.
  img.CreateAlpha(255);
  img.AlphaRow(0)[0] = 0;
  img.AlphaRow(1)[0] = 128;
  TImageIO io;
  io.Params().ColorBits = 2;
  io.AttachImage(&img);
  const std::string file = dir / "alpha.gif";
  io.SaveGifFile(file);
  // The save turns transparency on by itself because the picture has alpha.
  EXPECT_TRUE(io.Params().GifUseTransparency);
  const Bytes bytes = ReadFileBytes(file);
  // Three colours fit in 2^2 - 1 entries; entry 3 is the transparent one and stays zero.
  EXPECT_EQ(Bytes(bytes.begin() + 13, bytes.begin() + 25),
            (Bytes{255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0}));
  // The control extension's packed byte is 0x09, against 0x08 in the plain export case: the
  // transparency flag is set.
  EXPECT_EQ(bytes[25 + 3], 0x09);
  // The transparent index stored in the control extension is the reserved last entry, 3.
  EXPECT_EQ(bytes[25 + 6], 3);
  const auto gif = ReadGifWithGiflib(file);
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->frames[0].transparentIndex, 3);
  EXPECT_EQ(gif->frames[0].indices, (Bytes{3, 1, 2, 3, 2, 1}));
}

TEST(GifWriter, OneBitFrames) {
  // Two colours: the darker becomes 0 whatever comes first; the table is black and white.
  TImageBitmap two = MakeRgb(3, 1, {kWhite, kBlue, kWhite});
  // Three colours fall back to the luminance threshold of the bitmap conversion.
  TImageBitmap three = MakeRgb(3, 1, {kWhite, kBlue, {200, 200, 200}});
  // 0xA0 sets the first and third pixels, most significant bit first, which gives the expected 1,
  // 0, 1 followed by zeros.
  TImageBitmap bits(10, 1, pf1g);
  bits.Row(0)[0] = 0xA0;
  struct Case {
    const TImageBitmap* img;
    Bytes indices;
  };
  const Case cases[] = {
      {&two, {1, 0, 1}}, {&three, {1, 0, 1}}, {&bits, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0}}};
  TempDir dir;
  for (const Case& c : cases) {
    TImageIO io;
    io.Params().ColorBits = 1;
    io.AttachImage(c.img);
    const std::string file = dir / "bits.gif";
    io.SaveGifFile(file);
    const Bytes bytes = ReadFileBytes(file);
    // The same two-entry global table is written whatever the source format.
    EXPECT_EQ(bytes[10], 0x80);
    EXPECT_EQ(Bytes(bytes.begin() + 13, bytes.begin() + 19), (Bytes{0, 0, 0, 255, 255, 255}));
    const auto gif = ReadGifWithGiflib(file);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->frames[0].indices, c.indices);
  }
}

TEST(GifWriter, HeaderColoursMissingFromAnExactPaletteGetTheNearestEntry) {
  // Exact palette: dark grey-red, white. Background pure red is nearest to entry 0, the
  // transparent colour near-white to entry 1; unfilled entries 2 and 3 (black) never win.
  TImageBitmap img = MakeRgb(2, 1, {{10, 10, 200}, kWhite});
  TIOParams params;
  params.ColorBits = 2;
  params.GifBackgroundColor = kRed;
  params.GifTransparencyColor = {250, 250, 240};
  const Bytes out = WriteToMemory(img, params);
  // The background index, nearest to pure red, is entry 0.
  EXPECT_EQ(out[11], 0);
  // The transparent index in the control extension; near-white maps to entry 1.
  EXPECT_EQ(out[25 + 6], 1);
  // Black matches the unfilled entries exactly, yet only filled ones are candidates.
  params.GifBackgroundColor = kBlack;
  EXPECT_EQ(WriteToMemory(img, params)[11], 0);
}

// A stream that takes only `limit` bytes.
struct TLimitedBuf : std::streambuf {
  // Stands in for a device that accepts only `limit` bytes, so short writes can be provoked.
  explicit TLimitedBuf(size_t limit) : limit(limit) {}
  std::string data;
  size_t limit;
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    // The count is clipped to the room left, so data never grows past `limit` and the short count
    // is returned to the stream.
    const size_t k = std::min<size_t>(static_cast<size_t>(n), limit - data.size());
    data.append(s, k);
    return static_cast<std::streamsize>(k);
  }
  int_type overflow(int_type c) override {
    // Once full, single-character writes fail as well.
    if (data.size() >= limit) return traits_type::eof();
    data.push_back(static_cast<char>(c));
    return c;
  }
};

TEST(GifWriter, AbortFlagCheckpoints) {
  const TImageBitmap img = MakeBlocks(6, 4, 3, 5);
  TIOParams base;
  base.ColorBits = 2;
  // Header 13, a 2-bit table 12, control extension 8 and image descriptor 10: 43 bytes end the
  // image descriptor.
  const size_t descriptorEnd = 13 + 12 + 8 + 10;
  const size_t full = WriteToMemory(img, base).size();

  // The progress handler raises the flag at one report.
  for (int at : {0, 30, 70, 100}) {
    TIOParams params = base;
    bool abort = false;
    // The flag goes up at the report equal to `at` and stays up for the rest of the write.
    TGifProgress progress{[&](int p) { abort = abort || p == at; }, nullptr, &abort};
    TByteOStream out;
    WriteGif(out, img, params, progress);
    // Aborting at report 0 or 30 leaves no bytes written, at 70 the output stops after the image
    // descriptor, and at 100 the whole file has been written.
    const size_t want = at < 70 ? 0 : at == 70 ? descriptorEnd : full;
    EXPECT_EQ(out.Bytes().size(), want) << "abort at " << at;
  }
  // A short header write raises the flag; writing stops at the next checkpoint.
  {
    TIOParams params = base;
    bool abort = false;
    TGifProgress progress{nullptr, nullptr, &abort};
    // 20 bytes is less than the 25 of header and table, so the header write comes up short.
    TLimitedBuf buf(20);
    std::ostream out(&buf);
    WriteGif(out, img, params, progress);
    EXPECT_TRUE(abort);
    EXPECT_EQ(buf.data.size(), 20u);
  }
  // No LZW routine at all: the output ends after the image descriptor.
  {
    TIOParams params = base;
    params.GifLzwEncoder = nullptr;
    const TGifLzwEncoder saved = DefaultGifLzwEncoder;
    // The default is cleared as well, so no encoder can be found. It is restored straight after
    // the write so that later tests get it back.
    DefaultGifLzwEncoder = nullptr;
    bool abort = false;
    const Bytes out = WriteToMemory(img, params, &abort);
    DefaultGifLzwEncoder = saved;
    EXPECT_TRUE(abort);
    EXPECT_EQ(out.size(), descriptorEnd);
  }
}

TEST(GifWriter, SaveGifFileAbortsAndReports) {
  TempDir dir;
  const TImageBitmap img = MakeBlocks(4, 4, 2, 9);
  TImageIO io;
  std::vector<int> reports;
  int finished = 0;
  io.OnProgress = [&](TImageIO& sender, int p) {
    EXPECT_EQ(&sender, &io);
    reports.push_back(p);
    // Raising the flag at 30 stops the save; the 100 report and one finish call still follow.
    if (p == 30) sender.AbortFlag = true;
  };
  io.OnFinishWork = [&](TImageIO&) { ++finished; };
  io.AttachImage(&img);
  const std::string file = dir / "aborted.gif";
  io.SaveGifFile(file);
  EXPECT_TRUE(io.AbortFlag);
  // The file is created but left empty.
  EXPECT_EQ(ReadFileBytes(file).size(), 0u);
  EXPECT_EQ(reports, (std::vector<int>{0, 30, 100}));
  EXPECT_EQ(finished, 1);

  // No picture attached: an empty file.
  TImageIO empty;
  empty.SaveGifFile(dir / "empty.gif");
  EXPECT_FALSE(empty.AbortFlag);
  EXPECT_EQ(ReadFileBytes(dir / "empty.gif").size(), 0u);

  // A file that cannot be created: the error names it and the flag stays up.
  const std::string bad = dir / "missing" / "x.gif";
  try {
    io.SaveGifFile(bad);
    FAIL() << "no exception";
  } catch (const std::system_error& e) {
    // The system_error message must contain the path.
    EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
  }
  EXPECT_TRUE(io.AbortFlag);
}

TEST(GifWriter, CallsOutsideTheLimitsAreRefused) {
  TempDir dir;
  const std::string file = dir / "keep.gif";
  // Known contents let each refused call be checked for leaving the file untouched.
  test::WriteFileBytes(file, {'k', 'e', 'e', 'p'});
  // One past the largest width a 16-bit field can hold.
  TImageBitmap wide(65536, 1, pf8p);
  TImageBitmap pal(2, 2, pf8p);
  pal.Row(0)[1] = 4;  // beyond a 2-bit table
  const TImageBitmap ok = MakeBlocks(2, 2, 2, 1);
  struct Case {
    const char* name;
    const TImageBitmap* img;
    void (*set)(TIOParams&);
  };
  const Case cases[] = {
      {"width 65536", &wide, [](TIOParams&) {}},
      {"ColorBits 0", &ok, [](TIOParams& p) { p.ColorBits = 0; }},
      {"ColorBits 9", &ok, [](TIOParams& p) { p.ColorBits = 9; }},
      {"pf8p index", &pal, [](TIOParams& p) { p.ColorBits = 2; }},
      {"left -1", &ok, [](TIOParams& p) { p.GifFrameLeft = -1; }},
      {"disposal 8", &ok, [](TIOParams& p) { p.GifDisposal = 8; }},
      {"signature", &ok, [](TIOParams& p) { p.GifSignature = "GIF"; }},
      {"empty comment", &ok, [](TIOParams& p) { p.GifCommentLines = {""}; }},
  };
  for (const Case& c : cases) {
    TImageIO io;
    c.set(io.Params());
    io.AttachImage(c.img);
    // The refusal comes before the file is opened for writing, since its contents survive.
    EXPECT_THROW(io.SaveGifFile(file), std::invalid_argument) << c.name;
    EXPECT_EQ(ReadFileBytes(file), (Bytes{'k', 'e', 'e', 'p'})) << c.name;
    TIOParams params = io.Params();
    bool abort = false;
    TGifProgress progress{nullptr, nullptr, &abort};
    TByteOStream out;
    // WriteGif refuses the same inputs on its own and writes nothing to the stream.
    EXPECT_THROW(WriteGif(out, *c.img, params, progress), std::invalid_argument) << c.name;
    EXPECT_TRUE(out.Bytes().empty());
  }
  TImageBitmap none;
  TIOParams params;
  bool abort = false;
  TGifProgress progress{nullptr, nullptr, &abort};
  TByteOStream out;
  // With no picture, WriteGif throws.
  EXPECT_THROW(WriteGif(out, none, params, progress), std::invalid_argument);
}

}  // namespace
}  // namespace clipmint
