#include "gif/image_io.h"

#include <algorithm>
#include <utility>

#include "gif/gif_file.h"
#include "gif/gif_lzw.h"
#include "gif/gif_writer.h"

namespace clipmint {

TGifLzwEncoder DefaultGifLzwEncoder = GifLzwCompress;
TGifLzwDecoder DefaultGifLzwDecoder = GifLzwDecompress;

// Each TIOParams copies the defaults as they are when it is built, so later changes to the
// defaults do not reach it.
TIOParams::TIOParams() : GifLzwEncoder(DefaultGifLzwEncoder), GifLzwDecoder(DefaultGifLzwDecoder) {}

void TImageIO::Progress(int percent) {
  if (OnProgress) OnProgress(*this, percent);
}

void TImageIO::FinishWork() {
  Progress(100);
  if (OnFinishWork) OnFinishWork(*this);
}

TGifProgress TImageIO::MakeProgress() {
  return TGifProgress{[this](int percent) { Progress(percent); }, this, &AbortFlag};
}

void TImageIO::SaveGifFile(const std::string& fileName, std::vector<uint8_t>* written) {
  // Refuse a frame the format cannot hold before an existing file is touched.
  if (image_) CheckGifFrameLimits(*image_, params_, /*newFile=*/true);
  // If opening the file throws, AbortFlag stays true for the caller.
  AbortFlag = true;
  TGifFile file(fileName, TGifFile::TMode::Create);
  AbortFlag = false;
  // Without a picture, the file opened in Create mode is closed with nothing written.
  if (!image_) {
    file.Close();
    return;
  }
  TGifProgress progress = MakeProgress();
  TByteOStream stream;
  // The whole GIF is built in memory first and written at offset 0 in one call.
  WriteGif(stream, *image_, params_, progress, coded_);
  file.WriteAt(0, stream.Bytes());
  file.Close();
  if (written) *written = std::move(stream.Bytes());
  FinishWork();
}

int32_t TImageIO::InsertGifFrame(const std::string& fileName) {
  AbortFlag = false;
  if (!image_) return 0;
  CheckGifFrameLimits(*image_, params_, /*newFile=*/false);
  // The screen grows to cover the frame: left 10 plus width 100 turns a screen width of 80 into
  // 110.
  params_.GifScreenWidth = std::max(params_.GifScreenWidth, params_.GifFrameLeft + image_->Width());
  params_.GifScreenHeight =
      std::max(params_.GifScreenHeight, params_.GifFrameTop + image_->Height());
  TGifProgress progress = MakeProgress();
  const int32_t count = InsertGifImage(fileName, *image_, params_, progress, coded_);
  // An aborted insert skips the header pass, but FinishWork still reports 100.
  if (!AbortFlag) SetGifLoop(fileName, 0, params_.GifScreenWidth, params_.GifScreenHeight);
  FinishWork();
  return count;
}

}  // namespace clipmint
