// The picture stages of the frame road: each one unit with one job, run in a fixed order between
// the displayed picture the decoder renders and the frame writer. The decoder's own rendering is
// the road's first stage (it turns, mirrors and tone-maps while it converts, and states the pixel
// aspect as the picture's displayed size), so every stage here starts from what a player shows.
// A stage either changes what is shown (crop, caption: play shows them too) or brings the
// picture to the output's size (the resample and fit: the preview scales on its own).
#pragma once

#include "gif/image_bitmap.h"
#include "video/video_decoder.h"

namespace clipmint {

// One picture on its way: the rendered picture (BGRA, stored pixels standing for DisplayWidth x
// DisplayHeight) and the frame it becomes at the output size (pf24RGB, with an alpha plane where
// the canvas was padded), which the writer takes.
struct TRoadPicture {
  const TFrameBitmap& Source;
  TImageBitmap& Frame;
};

class TPictureStage {
 public:
  virtual ~TPictureStage() = default;
  // Whether play shows the stage's work; false for the stages that only serve the output.
  virtual bool Shown() const = 0;
  // File-layer errors and std::bad_alloc propagate; a stage that cannot do its job throws
  // std::runtime_error.
  virtual void Apply(TRoadPicture& picture) = 0;
};

}  // namespace clipmint
