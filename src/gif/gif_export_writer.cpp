#include "gif/gif_export_writer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>

#include "gif/gif_file.h"
#include "gif/gif_layout.h"
#include "gif/gif_writer.h"

namespace clipmint {

int32_t TGifExportWriter::WriteFrame(TImageIO& io, const std::string& fileName, int32_t index) {
  lastFast_ = false;
  if (index == 0) {
    valid_ = false;
    std::vector<uint8_t> bytes;
    io.SaveGifFile(fileName, &bytes);
    Remember(fileName, bytes);
    return 1;
  }
  const size_t count = imageEnds_.size();
  const bool fastIndex = (count >= 1 && static_cast<size_t>(index) == count) ||
                         (count >= 2 && static_cast<size_t>(index) == count - 1);
  if (fastIndex && io.AttachedImage() && Continues(fileName)) {
    lastFast_ = true;
    return AppendFast(io, index);
  }

  valid_ = false;
  io.Params().GifFrameIndex = index;
  const int32_t result = io.InsertGifFrame(fileName);
  Rescan(fileName);
  return result;
}

bool TGifExportWriter::Continues(const std::string& fileName) const {
  if (!valid_ || fileName != fileName_) return false;
  struct stat st {};
  return ::stat(fileName_.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_size) == size_;
}

int32_t TGifExportWriter::AppendFast(TImageIO& io, int32_t index) {
  // The same steps, checkpoints and side effects as InsertGifFrame, on the remembered layout.
  TIOParams& params = io.Params();
  const TImageBitmap& image = *io.AttachedImage();
  params.GifFrameIndex = index;
  io.AbortFlag = false;
  CheckGifFrameLimits(image, params, /*newFile=*/false);
  params.GifScreenWidth = std::max(params.GifScreenWidth, params.GifFrameLeft + image.Width());
  params.GifScreenHeight = std::max(params.GifScreenHeight, params.GifFrameTop + image.Height());

  valid_ = false;  // until the file and the layout agree again
  TGifFile file(fileName_, TGifFile::TMode::ReadWrite);
  // Stopped at a checkpoint: the file is untouched, so the layout still holds.
  auto stop = [&]() {
    valid_ = true;
    io.FinishWork();
    return 0;
  };
  io.Progress(0);
  if (io.AbortFlag) return stop();
  std::optional<TCodedGifFrame> own;
  const TCodedGifFrame& frame =
      GifFrameCoding(image, params, /*first=*/false, io.AttachedCoding(), own);
  io.Progress(30);
  if (io.AbortFlag) return stop();
  io.Progress(70);
  if (io.AbortFlag) return stop();

  TByteOStream added;
  WriteInsertedImage(added, frame, params);
  const std::vector<uint8_t>& frameBytes = added.Bytes();
  const size_t count = imageEnds_.size();
  const bool append = static_cast<size_t>(index) == count;
  const uint64_t insertAt = append ? imageEnds_[count - 1] : imageEnds_[count - 2];

  // The rewritten part: the new frame, the frame it goes in front of, the tail.
  std::vector<uint8_t> rest(frameBytes);
  if (!append) rest.insert(rest.end(), lastFrame_.begin(), lastFrame_.end());
  rest.insert(rest.end(), tail_.begin(), tail_.end());
  file.WriteAt(insertAt, rest);
  std::memcpy(header_.data() + kGifVersionOffset, kGifSignature + kGifVersionOffset,
              kGifVersionBytes);
  file.WriteAt(kGifVersionOffset, header_.data() + kGifVersionOffset, kGifVersionBytes);
  uint64_t size = insertAt + rest.size();
  file.Truncate(size);
  if (!hasLoop_) {
    body_.resize(insertAt - tableEnd_);
    body_.insert(body_.end(), rest.begin(), rest.end());
  }

  if (append) {
    imageEnds_.push_back(insertAt + frameBytes.size());
    lastFrame_ = frameBytes;
  } else {
    imageEnds_.insert(imageEnds_.end() - 1, insertAt + frameBytes.size());
    imageEnds_.back() += frameBytes.size();
  }
  io.Progress(100);

  if (!io.AbortFlag) {
    // The loop pass: a larger logical screen, and the loop extension the first time.
    EnlargeGifScreen(header_.data(), params.GifScreenWidth, params.GifScreenHeight);
    file.WriteAt(6, header_.data() + 6, 4);
    if (!hasLoop_) {
      const auto loop = GifLoopExtension(0);
      std::vector<uint8_t> shifted(loop.begin(), loop.end());
      shifted.insert(shifted.end(), body_.begin(), body_.end());
      file.WriteAt(tableEnd_, shifted);
      size += loop.size();
      for (uint64_t& end : imageEnds_) end += loop.size();
      hasLoop_ = true;
      body_.clear();
      body_.shrink_to_fit();
    }
  }
  size_ = size;
  file.Close();
  valid_ = true;
  io.FinishWork();
  return static_cast<int32_t>(count + 1);
}

bool TGifExportWriter::Rescan(const std::string& fileName) {
  valid_ = false;
  try {
    TGifFile file(fileName, TGifFile::TMode::Read);
    return Remember(fileName, file.ReadAll());
  } catch (const std::system_error&) {
    return false;  // the file is gone or unreadable: the next frame takes the plain road
  }
}

// Accepts only files that insertion would copy unchanged: a GIF header and colour table, our
// loop extension or none, complete extensions and images, and the trailer as the last byte.
bool TGifExportWriter::Remember(const std::string& fileName, const std::vector<uint8_t>& b) {
  valid_ = false;
  fileName_ = fileName;
  imageEnds_.clear();
  const std::optional<TGifLayout> layout = WalkGif(b);
  if (!layout || !layout->Plain || layout->ImageCount == 0) return false;
  std::copy(b.begin(), b.begin() + 13, header_.begin());
  tableEnd_ = layout->TableEnd;
  const auto loop = GifLoopExtension(0);
  hasLoop_ = layout->Loop && layout->Loop->End - layout->Loop->Start == loop.size() &&
             std::equal(loop.begin(), loop.end(), b.begin() + static_cast<ptrdiff_t>(tableEnd_));
  // Another loop extension would be rewritten by the loop pass.
  if (layout->Loop && !hasLoop_) return false;

  for (const TGifBlock& block : layout->Blocks)
    if (block.Kind == TGifBlock::Image) imageEnds_.push_back(block.End);
  const size_t n = imageEnds_.size();
  const uint64_t lastStart = n >= 2 ? imageEnds_[n - 2] : tableEnd_;
  lastFrame_.assign(b.begin() + static_cast<ptrdiff_t>(lastStart),
                    b.begin() + static_cast<ptrdiff_t>(imageEnds_[n - 1]));
  tail_.assign(b.begin() + static_cast<ptrdiff_t>(imageEnds_[n - 1]), b.end());
  body_.clear();
  if (!hasLoop_) body_.assign(b.begin() + static_cast<ptrdiff_t>(tableEnd_), b.end());
  size_ = b.size();
  valid_ = true;
  return true;
}

}  // namespace clipmint
