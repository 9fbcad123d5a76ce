#include "export/size_estimate.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include "base/numeric.h"
#include "export/export_driver.h"
#include "export/frame_direction.h"
#include "export/frame_road.h"
#include "export/gif_time_line.h"
#include "gif/gif_summary.h"
#include "video/picture_seek.h"
#include "video/picture_time.h"

namespace clipmint {

namespace {

namespace fs = std::filesystem;

// The sample: this many runs of this many consecutive kept pictures. Clips that need no more
// decoding than the sample are encoded whole.
constexpr int kRuns = 4;
constexpr int kRunFrames = 3;

// A private folder for the sample files, removed with its contents.
class TScratchFolder {
 public:
  TScratchFolder() {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "clipmint-estimate-XXXXXX").string();
    if (ec) return;
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  bool Ok() const { return !path_.empty(); }
  std::string File(const char* name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

int64_t FileSize(const std::string& name) {
  std::error_code ec;
  const auto size = fs::file_size(name, ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

// The GIF's frames: how many, and one pass of the animation in 1/100 s.
struct TClipFrames {
  int64_t Pictures = 0;  // of the clip
  int32_t Frames = 0;
  int64_t PassCs = 0;
};

// The clip's pictures on the GIF's time line, in the GIF's direction: their times as the stream
// states them, or, where it cannot tell them without decoding, one frame length of the nominal
// rate apart.
TClipFrames ClipFrames(TVideoDecoder& decoder, const TEstimateClip& clip,
                       const TExportParams& params, const TFrameRoad& road) {
  const bool heldLast = road.HoldsLastFrame();
  const TVideoStreamInfo info = decoder.QueryVideoInfo();
  TGifTimeLine line(params.SpeedPercent, params.KeepEvery, info.FrameRateNum, info.FrameRateDen,
                    ForwardLineLoops(params.Direction, heldLast), road.Writer().KeepsExactTimes());
  std::vector<int32_t> delays;  // of the forward frames but the last
  auto picture = [&](int64_t time) {
    if (line.Picture(time) && line.DelayBefore()) delays.push_back(*line.DelayBefore());
  };
  std::vector<int64_t> times;
  // A clip to the stated duration ends where the export ends it: at the stream's last picture.
  const int64_t to = clip.EndIsDuration ? std::numeric_limits<int64_t>::max() : clip.ClipEnd;
  if (decoder.ReadPictureTimes(clip.ClipStart, to, times) && !times.empty()) {
    for (const int64_t t : times) picture(t);
  } else {
    const int64_t pictures = ClipPictureCount(clip);
    for (int64_t i = 0; i < pictures; ++i)
      picture(SaturatingAdd(clip.ClipStart, PictureIndexTime(info, i)));
  }
  if (params.Direction == TDirection::Forward)
    return {line.Pictures(), line.Frames(), line.PassCs()};
  delays.push_back(line.ClosingDelay());
  TClipFrames result{line.Pictures(), 0, 0};
  for (const TDirectedFrame& f : DirectedFrames(delays, params.Direction, !heldLast)) {
    ++result.Frames;
    if (f.Delay != kHeldFrameDelay && f.Delay != kMaxFrameDelay) result.PassCs += f.Delay;
  }
  return result;
}

// The sizes of one run: the file after its first frame and after its last.
struct TRunSizes {
  int64_t First = 0;
  int64_t Last = 0;
  int32_t Frames = 0;
};

}  // namespace

int64_t ClipPictureCount(const TEstimateClip& clip) {
  const int64_t frame = std::max<int64_t>(clip.FrameDurationUs, 1);
  const int64_t span = std::max<int64_t>(clip.ClipEnd - clip.ClipStart, 0);
  // A duration covers the last picture's own display time; a picture time does not.
  const int64_t count = DivideHalfEven(span, frame);
  return std::max<int64_t>(clip.EndIsDuration ? count : count + 1, 1);
}

std::optional<TGifEstimate> EstimateGifSize(TVideoDecoder& decoder, const TEstimateClip& clip,
                                            const TExportParams& params,
                                            const TCancelTest& cancelled) {
  auto stop = [&] { return cancelled && cancelled(); };
  const int32_t keepEvery = std::max(params.KeepEvery, 1);

  TScratchFolder scratch;
  if (!scratch.Ok()) return std::nullopt;
  TExportParams sample = params;
  sample.FileName = scratch.File("sample");
  TExportView view;
  TFrameBitmap bitmap;

  const int64_t runPictures = int64_t{kRunFrames - 1} * keepEvery + 1;
  try {
    TFrameRoad road(sample, view);
    const TClipFrames frames = ClipFrames(decoder, clip, params, road);
    const int64_t pictures = frames.Pictures;
    TGifEstimate result;
    result.Frames = frames.Frames;
    result.Width = params.OutWidth;
    result.Height = params.OutHeight;
    result.DurationCs = frames.PassCs;

    if (pictures <= kRuns * runPictures) {
      TSilentHost host(cancelled);
      ExportGif(decoder, host, view, bitmap, clip.ClipStart, clip.ClipEnd, sample);
      if (stop()) return std::nullopt;
      const auto summary = SummarizeExportFile(sample);
      if (!summary) return std::nullopt;
      result.Bytes = FileSize(sample.FileName);
      result.Frames = summary->Frames;
      result.DurationCs = summary->DurationCs;
      result.Exact = true;
      return result;
    }

    // A writer that assembles its file at the end tells a run's first frame by a file of that
    // frame alone.
    const bool atEnd = road.Writer().WritesAtEnd();
    TExportParams firstSample = sample;
    firstSample.FileName = scratch.File("first");
    std::vector<TRunSizes> runs;
    std::vector<int64_t> runStarts;
    const int64_t span = clip.ClipEnd - clip.ClipStart;
    const int64_t runSpan = (runPictures - 1) * clip.FrameDurationUs;
    for (int r = 0; r < kRuns; ++r) {
      if (stop()) return std::nullopt;
      // Runs sit in the middle of equal parts of the clip.
      const int64_t target = clip.ClipStart + span * (2 * r + 1) / (2 * kRuns) - runSpan / 2;
      if (!SeekKeyFrameAtOrBefore(decoder, std::max(target, clip.ClipStart))) continue;
      if (!decoder.ReadNextFrame()) continue;
      const int64_t start = decoder.FrameTime();
      // A long key-frame interval can bring two runs to the same key frame.
      if (std::find(runStarts.begin(), runStarts.end(), start) != runStarts.end()) continue;
      runStarts.push_back(start);

      // The run's pictures are spaced as the export spaces the pictures it writes.
      const TVideoStreamInfo info = decoder.QueryVideoInfo();
      TGifTimeLine runLine(params.SpeedPercent, keepEvery, info.FrameRateNum, info.FrameRateDen,
                           true, road.Writer().KeepsExactTimes());
      (void)runLine.Picture(start);
      TRunSizes run;
      for (;;) {
        if (stop()) return std::nullopt;
        decoder.RenderFrameTo(bitmap);
        bitmap.Time = decoder.FrameTime();
        // The frame goes the way the export sends it.
        road.WriteFrame(run.Frames, bitmap, 0);
        if (run.Frames++ == 0) {
          if (atEnd) {
            TFrameRoad first(firstSample, view);
            first.WriteFrame(0, bitmap, 0);
            first.Finish();
          }
          run.First = FileSize(atEnd ? firstSample.FileName : sample.FileName);
        }
        if (run.Frames == kRunFrames) break;
        bool more = true;
        do {
          more = decoder.ReadNextFrame() && decoder.FrameTime() <= clip.ClipEnd;
        } while (more && !runLine.Picture(decoder.FrameTime()));
        if (!more) break;
      }
      road.Finish();
      run.Last = FileSize(sample.FileName);
      if (run.First <= 0 || run.Last <= 0) return std::nullopt;
      runs.push_back(run);
    }
    if (runs.empty()) return std::nullopt;

    int64_t firstSum = 0, laterBytes = 0, laterFrames = 0;
    for (const TRunSizes& run : runs) {
      firstSum += run.First;
      laterBytes += run.Last - run.First;
      laterFrames += run.Frames - 1;
    }
    const double first = static_cast<double>(firstSum) / runs.size();
    // Without a second frame in any run, a later frame is taken to cost what a first one does.
    const double later = laterFrames > 0 ? static_cast<double>(laterBytes) / laterFrames : first;
    result.Bytes = static_cast<int64_t>(first + later * std::max(result.Frames - 1, 0) + 0.5);
    return result;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace clipmint
