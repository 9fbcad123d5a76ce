// What the export driver needs from its surroundings. The window implements it with its progress
// box, Cancel button and Busy guards; clipmint-cli with a terminal progress bar and Ctrl-C.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "export/crop_rect.h"

namespace clipmint {

enum TResizeRule : int32_t { rrStretch = 0, rrFit = 1, rrCut = 2, rrNone = 3 };

// The file an export writes, in kFormatChoice's order.
enum class TOutputFormat : int32_t { Gif = 0, Webp = 1, Mp4 = 2 };

// The order the GIF shows the clip's pictures in, in kDirectionChoice's order: as recorded,
// backward, or forward and then backward (back and forth).
enum class TDirection : int32_t { Forward = 0, Backward = 1, Bounce = 2 };

// What one export writes and how, as the GIF controls chose it.
struct TExportParams {
  std::string FileName;
  int32_t OutWidth = 0;
  int32_t OutHeight = 0;
  // The speed as the list shows it, 50 … 200 (100: as recorded). With the pictures' times it
  // sets every frame's delay (TGifTimeLine).
  int32_t SpeedPercent = 100;
  TResizeRule ResizeRule = rrStretch;
  int32_t KeepEvery = 1;     // 1..10
  int32_t OutColorBits = 6;  // 2..8
  bool Loop = true;
  // Proper scaling, libimagequant palettes and frames that store only what changed, instead of
  // the standard bytes (see fit_stage.h and gif_frame_writers.h).
  bool BestQuality = false;
  TOutputFormat Format = TOutputFormat::Gif;
  bool Lossless = false;  // WebP: exact pixels instead of lossy ones
  int32_t Lossy = 0;      // GIF: lossy LZW level, 0 (exact) ... 100 (see gif_lzw.h)
  // The part of the shown picture kept, in its pixels; the sizes above are worked out on it.
  std::optional<TCropRect> Crop;
  TDirection Direction = TDirection::Forward;
  // Written under a size limit (TSizeLimitSearch): repeated pictures merge (MergesRepeats).
  bool SizeLimited = false;
  int32_t Crf = 23;  // MP4: H.264's constant rate factor
  // MP4: the size asked for was odd on a side and is rounded down to even, as H.264's halved
  // colour planes need (OutWidth and OutHeight are the even size).
  bool RoundedToEven = false;
  // Text drawn on every frame at the GIF's size (none when empty): lines apart by '\n'.
  std::string CaptionText;
  bool CaptionTop = false;
  int32_t CaptionSizePercent = 10;   // of the frame's height
  uint32_t CaptionColor = 0xFFFFFF;  // 0xRRGGBB
};

class TExportHost {
 public:
  virtual ~TExportHost() = default;
  // Export starts: Busy set, CancelRequested cleared, PanelGif disabled.
  virtual void BeginExport() = 0;
  // Shows or hides the progress box (PanelState with LabelWait, the bar and Cancel).
  virtual void ShowProgressBox(bool visible) = 0;
  // Progress in the bar's own units: done of total (total may be 0: the bar stays at 0 %).
  virtual void SetProgress(int32_t partsComplete, int32_t totalParts) = 0;
  // Handles every queued event (paints, clicks, Cancel) and returns.
  virtual void ProcessPendingEvents() = 0;
  // True once the user confirmed Cancel.
  virtual bool CancelRequested() = 0;
  // Shows the picture the decoder stands on and makes its time the current one.
  virtual void ShowCurrentFrame() = 0;
  // The GIF file now holds `frames` frames (called after each frame written).
  virtual void FramesWritten(int32_t frames) { (void)frames; }
  // The file is complete as it stands: after every frame of a GIF, and once a format that is
  // assembled at the end (WebP, MP4) has ended.
  virtual void FileComplete() {}
  // The clip's pictures the GIF shows, counted up to the picture of the last SetProgress, as
  // the export's result counts its frames: a progress line shows both, and they agree.
  virtual void PicturesKept(int32_t pictures) { (void)pictures; }
  // Export over (finished, cancelled or failed): Busy cleared, PanelGif enabled.
  virtual void EndExport() = 0;
};

// A host without surroundings: no progress, no preview. `cancelled` (may be empty) stands in
// for the Cancel button.
class TSilentHost final : public TExportHost {
 public:
  explicit TSilentHost(std::function<bool()> cancelled = {}) : cancelled_(std::move(cancelled)) {}
  void BeginExport() override {}
  void ShowProgressBox(bool) override {}
  void SetProgress(int32_t, int32_t) override {}
  void ProcessPendingEvents() override {}
  bool CancelRequested() override { return cancelled_ && cancelled_(); }
  void ShowCurrentFrame() override {}
  void EndExport() override {}

 private:
  std::function<bool()> cancelled_;
};

}  // namespace clipmint
