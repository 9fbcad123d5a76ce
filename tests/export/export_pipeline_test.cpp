// The export decodes on the calling thread, writes on a second one and codes frames ahead on
// others. Whichever side is the slower, the file must hold the bytes of the one-thread export,
// and the pictures in flight must stay a fixed few however long the clip.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>

#include "export/export_driver.h"
#include "export/picture_handoff.h"
#include "gif/gif_lzw.h"
#include "support/export_setup.h"
#include "support/test_support.h"

namespace clipmint {
namespace {

using test::ScriptedDecoder;

constexpr int64_t kStep = 40000;

// Which side waits for the other. The waits are bounded so that a fault shows as a failure,
// not a hang; none of them is reached when the export behaves.
enum class TPace { Free, DecoderSlower, DecoderFaster };

struct TGate {
  std::mutex mutex;
  std::condition_variable changed;
  TPace pace = TPace::Free;
  int read = 0;   // pictures the decoder has moved to
  int coded = 0;  // frames the writer has coded
  int lastPicture = 0;

  template <class F>
  void WaitFor(F&& ready) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(10), ready);
  }
  void Count(int& counter) {
    {
      const std::lock_guard lock(mutex);
      ++counter;
    }
    changed.notify_all();
  }
};
TGate* gate = nullptr;

// The coder of every frame: waits, when the decoder is to be the faster side, until the decoder
// has gone three pictures beyond this frame, which it can only do by filling the queue.
void GatedCoder(std::ostream& stream, int width, int height, int bits, const uint8_t* indices,
                bool interlaced) {
  if (gate->pace == TPace::DecoderFaster)
    gate->WaitFor([] { return gate->read >= std::min(gate->lastPicture, gate->coded + 4); });
  GifLzwCompress(stream, width, height, bits, indices, interlaced);
  gate->Count(gate->coded);
}

// 48 x 36 pictures with colours that change from picture to picture; when the decoder is to be
// the slower side, it moves on only once the writer has coded everything it can.
class PacedDecoder : public ScriptedDecoder {
 public:
  explicit PacedDecoder(int count) : ScriptedDecoder(ScriptedDecoder::Regular(count, kStep, 25)) {}

  bool ReadNextFrame() override {
    // Picture n's frame is coded once picture n + 1 has come: all before the current one.
    if (gate->pace == TPace::DecoderSlower)
      gate->WaitFor([this] { return gate->coded >= current_ - 1; });
    const bool more = ScriptedDecoder::ReadNextFrame();
    if (more) {
      ++current_;
      gate->Count(gate->read);
    }
    return more;
  }
  bool JumpToPreviousKeyFrame() override {
    current_ = 0;
    return ScriptedDecoder::JumpToPreviousKeyFrame();
  }
  bool RenderFrameTo(TFrameBitmap& bitmap) override {
    bitmap.SetSize(48, 36);
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 48; ++x) {
        uint8_t* p = bitmap.Row(y) + 4 * x;
        p[0] = static_cast<uint8_t>(x * 5 + current_ * 3);
        p[1] = static_cast<uint8_t>(y * 7 + current_);
        p[2] = static_cast<uint8_t>((x ^ y) * 4 + current_ * 11);
      }
    buffers.insert(bitmap.Pixels.data());
    return true;
  }

  std::set<const uint8_t*> buffers;  // the distinct pixel buffers rendered into

 private:
  int current_ = 0;
};

TEST(ExportPipeline, SameBytesWhicheverSideIsSlowerAndFewPicturesInFlight) {
  constexpr int kPictures = 120;
  for (const bool loop : {true, false}) {
    SCOPED_TRACE(loop ? "looping" : "held last frame");
    test::TempDir dir;
    std::vector<uint8_t> reference;
    for (const TPace pace : {TPace::Free, TPace::DecoderSlower, TPace::DecoderFaster}) {
      SCOPED_TRACE(static_cast<int>(pace));
      TGate state;
      state.pace = pace;
      state.lastPicture = kPictures - 1;
      gate = &state;
      PacedDecoder decoder(kPictures);
      test::ExportRun run;
      run.view.OneThread = pace == TPace::Free;  // the reference
      run.view.IO.Params().GifLzwEncoder = GatedCoder;
      TExportParams params = test::SmallGif(dir / "out.gif", 40, 30, 5);
      params.Loop = loop;
      ASSERT_EQ(run.Run(decoder, params, 0, (kPictures - 1) * kStep), kPictures);
      gate = nullptr;
      EXPECT_EQ(state.coded, kPictures);
      const std::vector<uint8_t> bytes = test::ReadFileBytes(params.FileName);
      if (pace == TPace::Free) {
        reference = bytes;
        ASSERT_TRUE(test::ReadGifWithGiflib(params.FileName));
      } else {
        EXPECT_TRUE(bytes == reference);
      }
      // Counted twice: by the buffers the decoder was handed, and by the export itself.
      EXPECT_LE(decoder.buffers.size(), size_t{TPictureHandoff::kMaxPictures});
      EXPECT_LE(run.view.PeakPictures, TPictureHandoff::kMaxPictures);
      // A decoder that runs ahead fills every buffer, and no more.
      if (pace == TPace::DecoderFaster) {
        EXPECT_EQ(run.view.PeakPictures, TPictureHandoff::kMaxPictures);
      }
    }
  }
}

// A frame coded ahead on another thread that fails ends the export with that error, the frames
// before it in the file, as when the writing thread codes it itself. Frames are coded on as many
// threads as there are cores, in no fixed order, so the failing frames are known by what they
// hold, not by when their coding starts: from picture 6 on, the top rows turn white and every
// such frame fails, so the file must end after frame 5 whichever of them failed first.
constexpr int kFailingFrame = 6, kBandRows = 7;

class BandDecoder : public ScriptedDecoder {
 public:
  BandDecoder() : ScriptedDecoder(ScriptedDecoder::Regular(40, kStep, 25)) {}
  bool RenderFrameTo(TFrameBitmap& bitmap) override {
    if (!ScriptedDecoder::RenderFrameTo(bitmap)) return false;  // 1 x 1, holding its number
    const int picture = bitmap.Pixels[0];
    bitmap.SetSize(40, 30);
    for (int y = 0; y < 30; ++y) {
      const uint8_t shade = picture >= kFailingFrame && y < kBandRows ? 255 : 0;
      uint8_t* row = bitmap.Row(y);
      for (int x = 0; x < 40; ++x) row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = shade;
    }
    return true;
  }
};

void FailingCoder(std::ostream& stream, int width, int height, int bits, const uint8_t* indices,
                  bool interlaced) {
  if (height > kBandRows && indices[0] != indices[size_t(width) * (height - 1)])
    throw std::runtime_error("coder failed");
  GifLzwCompress(stream, width, height, bits, indices, interlaced);
}

TEST(ExportPipeline, AFrameThatFailsToCodeEndsTheExportWithItsError) {
  for (const bool oneThread : {true, false}) {
    SCOPED_TRACE(oneThread ? "one thread" : "coded ahead");
    test::TempDir dir;
    BandDecoder decoder;
    test::ExportRun run;
    run.view.OneThread = oneThread;
    run.view.IO.Params().GifLzwEncoder = FailingCoder;
    const TExportParams params = test::SmallGif(dir / "out.gif", 40, 30, 4);
    EXPECT_THROW(run.Run(decoder, params), std::runtime_error);
    const auto gif = test::ReadGifWithGiflib(params.FileName);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->frames.size(), size_t{kFailingFrame});
  }
}

}  // namespace
}  // namespace clipmint
