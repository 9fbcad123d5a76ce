// GIF frame parameters (TIOParams), the progress/abort record (TGifProgress) and TImageIO,
// the component that writes its attached picture as a new GIF file (SaveGifFile) or inserts it
// as one more frame into an existing GIF file (InsertGifFrame).
// Failures of the file layer are thrown as std::runtime_error (or std::system_error); everything
// else is reported through AbortFlag, as the callers expect.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "gif/image_bitmap.h"

namespace clipmint {

// Writes one frame's image data (code size byte, sub-blocks, terminator) for `indices`,
// width × height bytes, one palette index each, rows top down.
using TGifLzwEncoder = void (*)(std::ostream& stream, int width, int height, int bitsPerPixel,
                                const uint8_t* indices, bool interlaced);
// Reads one frame's image data back into `indices` (width × height bytes); false on damage.
using TGifLzwDecoder = bool (*)(std::istream& stream, int width, int height, uint8_t* indices,
                                bool interlaced);

// The unit defaults that every new TIOParams copies; the writers fall back to them when a
// record's reference is empty. Installed at program start (GifLzwCompress, GifLzwDecompress).
extern TGifLzwEncoder DefaultGifLzwEncoder;
extern TGifLzwDecoder DefaultGifLzwDecoder;

struct TIOParams {
  int32_t ColorBits = 8;
  int32_t ChannelCount = 3;
  std::string GifSignature = "GIF89a";
  int32_t GifFrameIndex = 0;
  int32_t GifFrameLeft = 0;
  int32_t GifFrameTop = 0;
  int32_t GifDelay = 0;  // 1/100 s; the low 16 bits reach the file (-1 gives 65535)
  bool GifUseTransparency = false;
  TBgr GifTransparencyColor{};
  bool GifInterlace = false;
  int32_t GifScreenWidth = 0;
  int32_t GifScreenHeight = 0;
  TBgr GifBackgroundColor{};
  std::vector<std::string> GifCommentLines;
  int32_t GifDisposal = 2;
  // Lossy LZW, 0 (exact) ... 100 (see TGifLossy); with a level the frames go through our own
  // coder whatever GifLzwEncoder holds, as the lossy search needs the palette.
  int32_t GifLossy = 0;
  TGifLzwEncoder GifLzwEncoder;  // the unit defaults, set by the constructor
  TGifLzwDecoder GifLzwDecoder;

  TIOParams();
  // Clears the image information (comments and similar metadata); frame parameters stay.
  void ResetInfo() { GifCommentLines.clear(); }
};

class TImageIO;
struct TCodedGifFrame;

struct TGifProgress {
  std::function<void(int percent)> ProgressProc;  // may be empty: no progress reports
  TImageIO* Sender = nullptr;
  bool* AbortFlag = nullptr;  // never null while a GIF routine runs
};

class TImageIO {
 public:
  TImageIO() = default;

  // `coded`: the picture's coding made ahead (gif_writer.h), used where it fits the picture.
  void AttachImage(const TImageBitmap* image, const TCodedGifFrame* coded = nullptr) {
    image_ = image;
    coded_ = coded;
  }
  const TImageBitmap* AttachedImage() const { return image_; }
  const TCodedGifFrame* AttachedCoding() const { return coded_; }

  TIOParams& Params() { return params_; }
  const TIOParams& Params() const { return params_; }

  bool AbortFlag = false;
  // Called with 0..100; may set AbortFlag to stop the operation at its next checkpoint.
  std::function<void(TImageIO& sender, int percent)> OnProgress;
  std::function<void(TImageIO& sender)> OnFinishWork;

  // Writes the attached picture as a new single-frame GIF file, replacing any file of that name.
  void SaveGifFile(const std::string& fileName) { SaveGifFile(fileName, nullptr); }
  // The same, handing the bytes written to `written` (for a writer that goes on from them).
  void SaveGifFile(const std::string& fileName, std::vector<uint8_t>* written);
  // Inserts the attached picture as frame GifFrameIndex of an existing GIF file.
  // Returns the number of images in the rewritten file, or 0 when nothing was written.
  int32_t InsertGifFrame(const std::string& fileName);

  // The progress routine handed to the GIF routines through TGifProgress.
  void Progress(int percent);
  // A TGifProgress reporting through Progress and aborting through AbortFlag.
  TGifProgress MakeProgress();
  // Ends an operation: progress 100, then OnFinishWork.
  void FinishWork();

 private:
  const TImageBitmap* image_ = nullptr;
  const TCodedGifFrame* coded_ = nullptr;
  TIOParams params_;
};

}  // namespace clipmint
