#include "export/gif_frame_writers.h"

#include "gif/gif_writer.h"

namespace clipmint {

void TStandardGifWriter::WriteFrame(const TExportParams& params, int32_t index, TImageBitmap& frame,
                                    int32_t delay, int64_t /*timeUs*/) {
  TIOParams& io = view_.IO.Params();
  io.ResetInfo();
  io.ColorBits = params.OutColorBits;
  io.ChannelCount = 1;
  io.GifUseTransparency = false;  // the writer sets it itself for a padded (alpha) frame
  io.GifDelay = delay;
  io.GifScreenWidth = params.OutWidth;
  io.GifScreenHeight = params.OutHeight;
  io.GifLossy = params.Lossy;

  // Frame 0 starts a new file; a later frame goes in at its index.
  view_.IO.AttachImage(&frame);
  if (index != 0) io.GifFrameIndex = index;
  if (view_.Route == TGifWriteRoute::Linear)
    linear_.WriteFrame(view_.IO, params.FileName, index);
  else if (index == 0)
    view_.IO.SaveGifFile(params.FileName);
  else
    view_.IO.InsertGifFrame(params.FileName);
}

bool TStandardGifWriter::ExtendLastFrame(const TExportParams& params, int32_t delay) {
  if (!SetLastGifDelay(params.FileName, delay)) return false;
  // The linear writer keeps the last frame's bytes; it reads the file again.
  linear_.Reset();
  return true;
}

}  // namespace clipmint
