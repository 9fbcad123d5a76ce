#include "gif/gif_export_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "gif/gif_file.h"
#include "gif/gif_writer.h"

namespace clipmint {

namespace {

// Walks complete data sub-blocks; false when they run past the end.
bool SkipSubBlocks(const std::vector<uint8_t>& b, size_t& pos) {
  for (;;) {
    if (pos >= b.size()) return false;
    const size_t len = b[pos++];
    if (len == 0) return true;
    if (b.size() - pos < len) return false;
    pos += len;
  }
}

}  // namespace

int32_t TGifExportWriter::WriteFrame(TImageIO& io, const std::string& fileName, int32_t index) {
  lastFast_ = false;
  if (index == 0) {
    valid_ = false;
    io.SaveGifFile(fileName);
    Rescan(fileName);
    return 1;
  }
  const size_t count = imageEnds_.size();
  const bool fastIndex = (count >= 1 && static_cast<size_t>(index) == count) ||
                         (count >= 2 && static_cast<size_t>(index) == count - 1);
  if (valid_ && fileName == fileName_ && index > 0 && fastIndex && io.AttachedImage() &&
      FileUnchanged()) {
    lastFast_ = true;
    return AppendFast(io, index);
  }

  valid_ = false;
  io.Params().GifFrameIndex = index;
  const int32_t result = io.InsertGifFrame(fileName);
  Rescan(fileName);
  return result;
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
  TGifInsertFrame frame;
  PrepareInsertedImage(image, params, frame);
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
  std::memcpy(header_.data() + 3, "89a", 3);
  file.WriteAt(3, header_.data() + 3, 3);
  uint64_t size = insertAt + rest.size();
  file.Truncate(size);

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
      shifted.resize(loop.size() + (size - tableEnd_));
      file.ReadAt(tableEnd_, shifted.data() + loop.size(), size - tableEnd_);
      file.WriteAt(tableEnd_, shifted);
      size += loop.size();
      for (uint64_t& end : imageEnds_) end += loop.size();
      hasLoop_ = true;
    }
  }
  size_ = size;
  RememberStat(file.Stat());
  file.Close();
  valid_ = true;
  io.FinishWork();
  return static_cast<int32_t>(count + 1);
}

bool TGifExportWriter::Rescan(const std::string& fileName) {
  valid_ = false;
  fileName_ = fileName;
  try {
    TGifFile file(fileName, TGifFile::TMode::Read);
    const std::vector<uint8_t> bytes = file.ReadAll();
    const struct stat st = file.Stat();
    if (!ScanBytes(bytes)) return false;
    size_ = bytes.size();
    RememberStat(st);
  } catch (const std::system_error&) {
    return false;  // the file is gone or unreadable: the next frame takes the plain road
  }
  valid_ = true;
  return true;
}

// Accepts only files that insertion would copy unchanged: a GIF header and colour table, our
// loop extension or none, complete extensions and images, and the trailer as the last byte.
bool TGifExportWriter::ScanBytes(const std::vector<uint8_t>& b) {
  imageEnds_.clear();
  if (b.size() < 13 || std::memcmp(b.data(), "GIF", 3) != 0) return false;
  std::copy(b.begin(), b.begin() + 13, header_.begin());
  tableEnd_ = 13 + GifColourTableBytes(b[10]);
  if (tableEnd_ > b.size()) return false;
  const auto loop = GifLoopExtension(0);
  const size_t at = tableEnd_;
  hasLoop_ = b.size() - at >= loop.size() && std::equal(loop.begin(), loop.end(), b.begin() + at);
  if (!hasLoop_ && b.size() - at >= 14 && b[at] == 0x21 && b[at + 1] == 0xFF &&
      std::memcmp(b.data() + at + 2, "\x0BNETSCAPE2.0", 12) == 0)
    return false;  // another loop extension would be rewritten by the loop pass

  size_t pos = at;
  for (;;) {
    if (pos >= b.size()) return false;
    const uint8_t type = b[pos++];
    if (type == 0x3B) {
      if (pos != b.size()) return false;
      break;
    }
    if (type == 0x21) {
      // Insertion drops an empty comment; the fast road would keep it.
      if (b.size() - pos >= 2 && b[pos] == 0xFE && b[pos + 1] == 0) return false;
      if (++pos > b.size() || !SkipSubBlocks(b, pos)) return false;
    } else if (type == 0x2C) {
      if (b.size() - pos < 10) return false;
      pos += 9 + GifColourTableBytes(b[pos + 8]) + 1;
      if (pos > b.size() || !SkipSubBlocks(b, pos)) return false;
      imageEnds_.push_back(pos);
    } else {
      return false;
    }
  }
  if (imageEnds_.empty()) return false;
  const size_t n = imageEnds_.size();
  const uint64_t lastStart = n >= 2 ? imageEnds_[n - 2] : tableEnd_;
  lastFrame_.assign(b.begin() + static_cast<ptrdiff_t>(lastStart),
                    b.begin() + static_cast<ptrdiff_t>(imageEnds_[n - 1]));
  tail_.assign(b.begin() + static_cast<ptrdiff_t>(imageEnds_[n - 1]), b.end());
  return true;
}

bool TGifExportWriter::FileUnchanged() const {
  struct stat st {};
  if (::stat(fileName_.c_str(), &st) != 0) return false;
  return static_cast<uint64_t>(st.st_size) == size_ && st.st_dev == dev_ && st.st_ino == ino_ &&
         st.st_mtim.tv_sec == mtime_.tv_sec && st.st_mtim.tv_nsec == mtime_.tv_nsec;
}

void TGifExportWriter::RememberStat(const struct stat& st) {
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  mtime_ = st.st_mtim;
}

}  // namespace clipmint
