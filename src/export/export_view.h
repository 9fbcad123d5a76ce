// The off-screen holder an export writes through, kept by the window and the command line from
// one export to the next: the frame at the output size, the fill colour of the Fit padding, the
// TImageIO whose parameter record lives as long as the holder, and how the export is run.
#pragma once

#include <cstdint>

#include "gif/image_bitmap.h"
#include "gif/image_io.h"

namespace clipmint {

// How frames after the first reach the file. Both give the same bytes and leave a complete
// GIF after every frame; the insertion route rewrites the whole file per frame (quadratic in the
// clip's length) and is kept as the reference the linear route is checked against.
enum class TGifWriteRoute { Linear, Insertion };

class TExportView {
 public:
  TExportView() { IO.AttachImage(&Image); }
  TExportView(const TExportView&) = delete;
  TExportView& operator=(const TExportView&) = delete;

  TImageBitmap Image;
  TBgr BackgroundColor{255, 255, 255};
  TImageIO IO;
  TGifWriteRoute Route = TGifWriteRoute::Linear;
  // ExportGif writes on a thread of its own while the caller decodes the next pictures; with
  // OneThread it writes on the caller's thread, the reference the two threads are checked against.
  bool OneThread = false;
  // The most decoded pictures alive at once during the last ExportGif (TPictureHandoff).
  int32_t PeakPictures = 0;
};

}  // namespace clipmint
