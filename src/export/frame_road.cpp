/*
 * Sends each export picture through ordered picture stages and on to one frame writer, both chosen
 * from the settings when the road is built. Shape runs the fit stage and the optional caption
 * stage into a bitmap, and WriteShaped hands that bitmap to the writer. For GIF modes that merge
 * repeats, WriteShaped keeps the last written picture, its delay and the number of merges, and
 * lengthens the previous frame instead of writing a duplicate. SummarizeExportFile reads the
 * finished file back in the export's format, with durations in 1/100 s.
 */
#include "export/frame_road.h"

#include "base/numeric.h"
#include "export/caption_stage.h"
#include "export/fit_stage.h"
#include "export/gif_frame_writers.h"
#include "export/gif_time_line.h"
#include "export/mp4_frame_writer.h"
#include "export/webp_frame_writer.h"

namespace clipmint {

bool MergesRepeats(const TExportParams& params) {
  return params.Format == TOutputFormat::Gif &&
         (params.BestQuality || params.Lossy > 0 || params.SizeLimited);
}

// The fit stage always comes first; best quality picks the Lanczos filter over Box.
TFrameRoad::TFrameRoad(const TExportParams& params, TExportView& view)
    : params_(params), view_(view), mergesRepeats_(MergesRepeats(params)) {
  // The stages in the order a picture passes them.
  stages_.push_back(std::make_unique<TFitStage>(
      params, view.BackgroundColor,
      params.BestQuality ? TFitStage::TFilter::Lanczos : TFitStage::TFilter::Box));
  if (HasCaption(params))
    stages_.push_back(std::make_unique<TCaptionStage>(CaptionStyleOf(params)));
  // Only Webp and Mp4 get their own writers; every other format gets one of the two GIF writers.
  if (params.Format == TOutputFormat::Webp)
    writer_ = std::make_unique<TWebpFrameWriter>();
  else if (params.Format == TOutputFormat::Mp4)
    writer_ = std::make_unique<TMp4FrameWriter>();
  else if (params.BestQuality)
    writer_ = std::make_unique<TBestGifFrameWriter>();
  else
    writer_ = std::make_unique<TStandardGifWriter>(view);
}

TFrameRoad::~TFrameRoad() = default;

bool TFrameRoad::WriteFrame(int32_t index, const TFrameBitmap& picture, int32_t delay) {
  Shape(picture);
  // Shape fills view_.Image, so that bitmap is the one written.
  return WriteShaped(index, view_.Image, delay, picture.Time);
}

void TFrameRoad::Shape(const TFrameBitmap& picture, TImageBitmap& frame) {
  TRoadPicture road{picture, frame};
  for (const std::unique_ptr<TPictureStage>& stage : stages_) stage->Apply(road);
}

bool TFrameRoad::WriteShaped(int32_t index, TImageBitmap& frame, int32_t delay, int64_t timeUs,
                             const std::any& prepared) {
  // Merges only count within the current file, so frame 0 resets the index shift.
  if (index == 0) merged_ = 0;  // a new file
  if (mergesRepeats_) {
    // The held final frame repeats its picture on purpose (same index); a frame held for ever
    // takes nothing after it.
    const bool repeat =
        index != lastIndex_ && index > 0 && lastDelay_ != kHeldFrameDelay && frame == previous_;
    lastIndex_ = index;
    if (repeat) {
      // With last delay 4 and delay 3, total is 7 cs; a total above kMaxFrameDelay is written as a
      // new frame.
      const int32_t total = delay == kHeldFrameDelay ? kHeldFrameDelay : lastDelay_ + delay;
      if ((total == kHeldFrameDelay || total <= kMaxFrameDelay) &&
          writer_->ExtendLastFrame(params_, total)) {
        lastDelay_ = total;
        ++merged_;
        return false;
      }
    }
    // Copied before the writer runs, since the writer may change the frame.
    previous_ = frame;  // before the writer, which may change it
  }
  // Merged pictures shift later frames up: index 5 after 2 merges is written as frame 3.
  writer_->WritePrepared(params_, index - merged_, frame, delay, timeUs, prepared);
  lastDelay_ = delay;
  return true;
}

void TFrameRoad::Finish() { writer_->Finish(params_); }

std::optional<TGifSummary> SummarizeExportFile(const TExportParams& params) {
  if (params.Format == TOutputFormat::Mp4) {
    const std::optional<TMp4Summary> mp4 = SummarizeMp4File(params.FileName);
    if (!mp4) return std::nullopt;
    // Microseconds to centiseconds: 40000 µs gives 4 cs.
    auto cs = [](int64_t us) { return DivideHalfEven(us, 10000); };
    return TGifSummary{.Width = mp4->Width,
                       .Height = mp4->Height,
                       .Frames = mp4->Frames,
                       .DurationCs = cs(mp4->DurationUs),
                       .MinDelayCs = static_cast<int32_t>(cs(mp4->MinFrameUs)),
                       .MaxDelayCs = static_cast<int32_t>(cs(mp4->MaxFrameUs)),
                       .Loops = false};
  }
  // Every format other than Mp4 and Webp is read back as a GIF.
  if (params.Format != TOutputFormat::Webp) return SummarizeGifFile(params.FileName);
  const std::optional<TWebpSummary> webp = SummarizeWebpFile(params.FileName);
  if (!webp) return std::nullopt;
  // Milliseconds are divided down to centiseconds, so 45 ms gives 4 cs; a loop count of 0 means
  // the file loops.
  return TGifSummary{.Width = webp->Width,
                     .Height = webp->Height,
                     .Frames = webp->Frames,
                     .DurationCs = webp->DurationMs / 10,
                     .MinDelayCs = webp->MinFrameMs / 10,
                     .MaxDelayCs = webp->MaxFrameMs / 10,
                     .Loops = webp->LoopCount == 0};
}

}  // namespace clipmint
