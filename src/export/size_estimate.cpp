#include "export/size_estimate.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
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

// The sample: this many runs of consecutive kept pictures. Decoding is most of an estimate's time.
// Where a frame's bytes depend on its picture alone, two kept pictures per run tell as much as
// three, which at 1 in 4 cost as much decoding again. Where a frame codes what changed since the
// one before, the change from a run's key frame to the next picture can be dearer than the later
// ones (twice as dear on the bench's screen recording in best quality): two would overstate them.
constexpr int kRuns = 4;
int RunFrames(const TFrameRoad& road) { return road.Writer().CodesFramesAlone() ? 2 : 3; }
// What a run decodes beyond the pictures it reads: a decoder of reordered pictures (B-frames)
// has decoded a couple past the last one it hands out. Clips that need no more decoding than
// the sample are encoded whole.
constexpr int kRunOverheadPictures = 2;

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

// The picture times of a clip as the stream states them, read once for as long as the clip stays
// (reading them takes every packet of the clip from the file).
struct TClipTimes {
  std::optional<TEstimateClip> Clip;
  bool Stated = false;  // false: the stream cannot tell them without decoding
  std::vector<int64_t> Times;
};

// The clip's pictures on the GIF's time line, in the GIF's direction: their times as the stream
// states them, or, where it cannot tell them without decoding, one frame length of the nominal
// rate apart.
TClipFrames ClipFrames(TVideoDecoder& decoder, const TEstimateClip& clip,
                       const TExportParams& params, const TFrameRoad& road, TClipTimes& known) {
  const bool heldLast = road.HoldsLastFrame();
  const TVideoStreamInfo info = decoder.QueryVideoInfo();
  TGifTimeLine line(params.SpeedPercent, params.KeepEvery, info.FrameRateNum, info.FrameRateDen,
                    ForwardLineLoops(params.Direction, heldLast), road.Writer().KeepsExactTimes());
  std::vector<int32_t> delays;  // of the forward frames but the last
  auto picture = [&](int64_t time) {
    if (line.Picture(time) && line.DelayBefore()) delays.push_back(*line.DelayBefore());
  };
  if (known.Clip != clip) {
    // A clip to the stated duration ends where the export ends it: at the stream's last picture.
    const int64_t to = clip.EndIsDuration ? std::numeric_limits<int64_t>::max() : clip.ClipEnd;
    known.Stated =
        decoder.ReadPictureTimes(clip.ClipStart, to, known.Times) && !known.Times.empty();
    known.Clip = clip;
  }
  if (known.Stated) {
    for (const int64_t t : known.Times) picture(t);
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

// A picture of the sample as the stages made it.
struct TShapedPicture {
  TImageBitmap Image;
  int64_t TimeUs = 0;
};

// What a run's pictures depend on: the clip, which pictures are kept and the stages (TFrameRoad's
// constructor), not how the writer encodes them. A choice a stage comes to read belongs here.
struct TSampleKey {
  TEstimateClip Clip;
  int32_t OutWidth, OutHeight, SpeedPercent, KeepEvery;
  TResizeRule ResizeRule;
  bool BestQuality;  // its scaler
  std::optional<TCropRect> Crop;
  std::string CaptionText;
  bool CaptionTop;
  int32_t CaptionSizePercent;
  uint32_t CaptionColor;
  bool ExactTimes;    // the format's, for the kept pictures
  int32_t RunFrames;  // the writer's

  friend bool operator==(const TSampleKey&, const TSampleKey&) = default;
};

TSampleKey SampleKey(const TEstimateClip& clip, const TExportParams& p, const TFrameRoad& road) {
  return {clip,
          p.OutWidth,
          p.OutHeight,
          p.SpeedPercent,
          p.KeepEvery,
          p.ResizeRule,
          p.BestQuality,
          p.Crop,
          p.CaptionText,
          p.CaptionTop,
          p.CaptionSizePercent,
          p.CaptionColor,
          road.Writer().KeepsExactTimes(),
          RunFrames(road)};
}

}  // namespace

struct TEstimateSamples::TData {
  TClipTimes Times;
  std::optional<TSampleKey> Key;
  // Per run; an empty run was not found (no key frame, or one another run started at).
  std::vector<std::vector<TShapedPicture>> Runs;
};

TEstimateSamples::TEstimateSamples() : data_(std::make_unique<TData>()) {}
TEstimateSamples::~TEstimateSamples() = default;
void TEstimateSamples::Clear() { *data_ = {}; }

namespace {

// One thread's share of the sample: its own road, files and, unless the pictures are known,
// its own decoder.
class TRunSampler {
 public:
  TRunSampler(const TExportParams& params, const TScratchFolder& scratch, int id)
      : sample_(params), first_(params) {
    sample_.FileName = scratch.File(("sample" + std::to_string(id)).c_str());
    first_.FileName = scratch.File(("first" + std::to_string(id)).c_str());
    road_.emplace(sample_, view_);
    runFrames_ = RunFrames(*road_);
  }

  // Encodes the shaped `pictures` as one run; `stop` is asked between pictures.
  std::optional<TRunSizes> Write(const std::vector<TShapedPicture>& pictures,
                                 const std::function<bool()>& stop) {
    TRunSizes run;
    TImageBitmap frame;
    for (const TShapedPicture& p : pictures) {
      if (stop()) return std::nullopt;
      frame = p.Image;  // the writer may change the frame it gets
      WriteOne(run, frame, p.TimeUs);
    }
    return Finish(run);
  }

  // Decodes, shapes and encodes the run from the first kept picture at or after `target` on
  // `decoder`; `keep` receives the shaped pictures unless it is null. Nullopt when no run starts
  // there or `claim` refuses its start (another run's); `stop` is asked between pictures.
  std::optional<TRunSizes> Decode(TVideoDecoder& decoder, const TEstimateClip& clip, int64_t target,
                                  const std::function<bool(int64_t)>& claim,
                                  const std::function<bool()>& stop,
                                  std::vector<TShapedPicture>* keep) {
    if (!SeekKeyFrameAtOrBefore(decoder, std::max(target, clip.ClipStart))) return std::nullopt;
    if (!decoder.ReadNextFrame()) return std::nullopt;
    const int64_t start = decoder.FrameTime();
    // A long key-frame interval can bring two runs to the same key frame.
    if (!claim(start)) return std::nullopt;

    // The run's pictures are spaced as the export spaces the pictures it writes.
    const TVideoStreamInfo info = decoder.QueryVideoInfo();
    TGifTimeLine runLine(sample_.SpeedPercent, std::max(sample_.KeepEvery, 1), info.FrameRateNum,
                         info.FrameRateDen, true, road_->Writer().KeepsExactTimes());
    (void)runLine.Picture(start);
    TRunSizes run;
    TImageBitmap frame;
    for (;;) {
      if (stop()) return std::nullopt;
      decoder.RenderFrameTo(bitmap_);
      bitmap_.Time = decoder.FrameTime();
      road_->Shape(bitmap_, frame);
      if (keep) keep->push_back({frame, bitmap_.Time});
      WriteOne(run, frame, bitmap_.Time);
      if (run.Frames == runFrames_) break;
      // Asked for every picture decoded, not only every kept one: at 1 in 10 of a large video
      // the pictures between two kept ones take long enough to hold up a closing window.
      bool more = true;
      do {
        if (stop()) return std::nullopt;
        more = decoder.ReadNextFrame() && decoder.FrameTime() <= clip.ClipEnd;
      } while (more && !runLine.Picture(decoder.FrameTime()));
      if (!more) break;
    }
    return Finish(run);
  }

 private:
  // The frame goes the way the export sends it; a writer that assembles its file at the end
  // tells a run's first frame by a file of that frame alone.
  void WriteOne(TRunSizes& run, TImageBitmap& frame, int64_t timeUs) {
    const bool atEnd = road_->Writer().WritesAtEnd();
    std::optional<TImageBitmap> again;
    if (run.Frames == 0 && atEnd) again = frame;
    road_->WriteShaped(run.Frames, frame, 0, timeUs);
    if (run.Frames++ == 0) {
      if (atEnd) {
        TFrameRoad first(first_, view_);
        first.WriteShaped(0, *again, 0, timeUs);
        first.Finish();
      }
      run.First = FileSize(atEnd ? first_.FileName : sample_.FileName);
    }
  }

  // A run whose file cannot be measured fails the estimate (the temporary folder full).
  TRunSizes Finish(TRunSizes& run) {
    road_->Finish();
    run.Last = FileSize(sample_.FileName);
    if (run.First <= 0 || run.Last <= 0) throw std::runtime_error("sample not written");
    return run;
  }

  TExportParams sample_;
  TExportParams first_;
  TExportView view_;
  std::optional<TFrameRoad> road_;
  int runFrames_ = 0;
  TFrameBitmap bitmap_;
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
                                            const TCancelTest& cancelled,
                                            const TEstimateAids& aids) {
  // The cancel test is asked on this thread only; the other thread follows `abort`.
  std::atomic<bool> abort{false};
  bool stopped = false;
  const std::function<bool()> stop = [&] {
    if (!stopped && cancelled && cancelled()) stopped = abort = true;
    return stopped;
  };
  const std::function<bool()> aborted = [&] { return abort.load(); };
  const int32_t keepEvery = std::max(params.KeepEvery, 1);

  TScratchFolder scratch;
  if (!scratch.Ok()) return std::nullopt;
  TExportParams sample = params;
  sample.FileName = scratch.File("sample");
  TExportView view;
  TFrameBitmap bitmap;

  try {
    TFrameRoad road(sample, view);
    const int runFrames = RunFrames(road);
    const int64_t runPictures = int64_t{runFrames - 1} * keepEvery + 1;
    TClipTimes ownTimes;
    TEstimateSamples::TData* kept = aids.Samples ? &aids.Samples->Data() : nullptr;
    const TClipFrames frames =
        ClipFrames(decoder, clip, params, road, kept ? kept->Times : ownTimes);
    const int64_t pictures = frames.Pictures;
    TGifEstimate result;
    result.Frames = frames.Frames;
    result.Width = params.OutWidth;
    result.Height = params.OutHeight;
    result.DurationCs = frames.PassCs;

    if (pictures <= kRuns * (runPictures + kRunOverheadPictures)) {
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

    const TSampleKey key = SampleKey(clip, params, road);
    const bool known = kept && kept->Key == key;
    if (kept && !known) {
      kept->Key.reset();
      kept->Runs.clear();
    }
    const bool keep = kept && !known &&
                      int64_t{3} * params.OutWidth * params.OutHeight * kRuns * runFrames <=
                          kEstimateSamplesBudget;
    std::vector<std::vector<TShapedPicture>> fresh(kRuns);
    std::vector<std::optional<TRunSizes>> sizes(kRuns);

    std::mutex claimed;
    std::vector<int64_t> runStarts;
    const std::function<bool(int64_t)> claim = [&](int64_t start) {
      const std::lock_guard lock(claimed);
      if (std::find(runStarts.begin(), runStarts.end(), start) != runStarts.end()) return false;
      runStarts.push_back(start);
      return true;
    };
    const int64_t span = clip.ClipEnd - clip.ClipStart;
    const int64_t runSpan = (runPictures - 1) * clip.FrameDurationUs;
    // Runs sit in the middle of equal parts of the clip; with a second thread, it takes every
    // other one.
    const int step = known || aids.Helper ? 2 : 1;
    auto share = [&](int firstRun, TVideoDecoder* source, const std::function<bool()>& halt) {
      TRunSampler sampler(sample, scratch, firstRun);
      for (int r = firstRun; r < kRuns; r += step) {
        if (halt()) return;
        if (known) {
          if (!kept->Runs[r].empty()) sizes[r] = sampler.Write(kept->Runs[r], halt);
          continue;
        }
        const int64_t target = clip.ClipStart + span * (2 * r + 1) / (2 * kRuns) - runSpan / 2;
        sizes[r] = sampler.Decode(*source, clip, target, claim, halt, keep ? &fresh[r] : nullptr);
      }
    };
    std::future<void> other;
    if (step == 2) other = std::async(std::launch::async, [&] { share(1, aids.Helper, aborted); });
    {
      // Declared after `other`: whatever ends this block, the other thread is told to stop
      // before it is waited for.
      struct TAbortOnExit {
        std::atomic<bool>& abort;
        ~TAbortOnExit() { abort = true; }
      } abortOnExit{abort};
      share(0, &decoder, stop);
      if (other.valid()) {
        while (other.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
          if (stop()) break;
        other.get();
      }
    }
    if (stop()) return std::nullopt;
    if (keep) {
      kept->Key = key;
      kept->Runs = std::move(fresh);
    }

    int64_t firstSum = 0, laterBytes = 0, laterFrames = 0, found = 0;
    for (const std::optional<TRunSizes>& run : sizes) {
      if (!run) continue;
      ++found;
      firstSum += run->First;
      laterBytes += run->Last - run->First;
      laterFrames += run->Frames - 1;
    }
    if (found == 0) return std::nullopt;
    const double first = static_cast<double>(firstSum) / found;
    // Without a second frame in any run, a later frame is taken to cost what a first one does.
    const double later = laterFrames > 0 ? static_cast<double>(laterBytes) / laterFrames : first;
    result.Bytes = static_cast<int64_t>(first + later * std::max(result.Frames - 1, 0) + 0.5);
    return result;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace clipmint
