// The frame road of one export: the ordered picture stages and the frame writer, both chosen
// here once from the settings. The export driver and the size estimate send every picture
// through one TFrameRoad, so a new stage or a new output format is one new unit plus a line in
// TFrameRoad's constructor.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "export/export_host.h"
#include "export/export_view.h"
#include "export/frame_writer.h"
#include "export/picture_stage.h"
#include "gif/gif_summary.h"

namespace clipmint {

class TFrameRoad {
 public:
  // Throws std::runtime_error when a stage or the writer cannot be made (a library missing).
  TFrameRoad(const TExportParams& params, TExportView& view);
  ~TFrameRoad();
  TFrameRoad(const TFrameRoad&) = delete;
  TFrameRoad& operator=(const TFrameRoad&) = delete;

  // Brings `picture` through every stage into view.Image and writes it as frame `index` with
  // `delay` at picture.Time (TFrameWriter's contract). Where repeats merge (MergesRepeats), a
  // picture that comes out of the stages as the one before it lengthens that frame instead; the
  // frames after it move up one. Returns whether the file got a frame.
  bool WriteFrame(int32_t index, const TFrameBitmap& picture, int32_t delay);
  // The two halves of WriteFrame, for frames held between them (a GIF going backward): `picture`
  // through every stage into view.Image, and a frame at the output size to the writer, which
  // may change it, at `timeUs` on the output's time line.
  void Shape(const TFrameBitmap& picture) { Shape(picture, view_.Image); }
  void Shape(const TFrameBitmap& picture, TImageBitmap& frame);
  // `prepared`: what Prepare made for this frame, if anything (TFrameWriter::WritePrepared).
  bool WriteShaped(int32_t index, TImageBitmap& frame, int32_t delay, int64_t timeUs,
                   const std::any& prepared = {});
  // The writer's picture-only work for a shaped frame, ahead of WriteShaped and on any thread
  // (TFrameWriter::Prepare); empty where the writer has none.
  bool PreparesAhead() const { return writer_->PreparesAhead(); }
  void PlanAhead(int32_t index, const TImageBitmap& frame) {
    writer_->PlanAhead(params_, index, frame);
  }
  std::any Prepare(int32_t index, const TImageBitmap& frame) const {
    return writer_->Prepare(params_, index, frame);
  }
  // The export has ended: the file is complete after this (TFrameWriter::Finish).
  void Finish();
  const TFrameWriter& Writer() const { return *writer_; }
  // Whether the file ends on a held final frame: a non-looping clip in a format without its own
  // play-once count (the GIF). The time line is told so (TGifTimeLine's `loop`).
  bool HoldsLastFrame() const { return !params_.Loop && writer_->HoldsLastFrame(); }

 private:
  TExportParams params_;
  TExportView& view_;
  std::vector<std::unique_ptr<TPictureStage>> stages_;
  std::unique_ptr<TFrameWriter> writer_;
  const bool mergesRepeats_;
  TImageBitmap previous_;   // the staged picture of the frame written last
  int32_t lastIndex_ = -1;  // the index asked for last
  int32_t lastDelay_ = 0;   // the file's last frame's delay
  int32_t merged_ = 0;      // pictures that lengthened a frame instead of making one
};

// Whether two consecutive pictures that are identical after the stages become one frame with
// their delays added: in best quality, and wherever a lossy level or a size limit is chosen. The
// standard mode otherwise writes one frame per kept picture, as specified.
bool MergesRepeats(const TExportParams& params);

// What the finished file of an export with `params` holds, read back from params.FileName in
// its format (durations in 1/100 s); nullopt when it does not read back.
std::optional<TGifSummary> SummarizeExportFile(const TExportParams& params);

}  // namespace clipmint
