// TGifExportWriter: writes the frames of an export into one GIF file at a cost proportional to
// each new frame. The result is byte for byte what SaveGifFile (frame 0) and InsertGifFrame
// (later frames) leave, with the same side effects on the TImageIO; but a frame that goes at the
// end, or directly before the last frame, only rewrites the file from that point on, using the
// frame offsets and the tail remembered from the previous call. Anything else (another index,
// a file changed behind our back) takes the plain InsertGifFrame road.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "gif/image_io.h"

namespace clipmint {

class TGifExportWriter {
 public:
  // Writes io's attached picture as frame `index` of `fileName`: index 0 makes a new file.
  // Returns the number of images in the file as InsertGifFrame does (1 for index 0), 0 when
  // nothing was written. Failures of the file layer throw, as SaveGifFile and InsertGifFrame do.
  int32_t WriteFrame(TImageIO& io, const std::string& fileName, int32_t index);

  // Forgets the remembered file; the next frame re-reads it.
  void Reset() { valid_ = false; }
  // Whether the last WriteFrame took the fast road.
  bool LastFrameFast() const { return lastFast_; }

 private:
  int32_t AppendFast(TImageIO& io, int32_t index);
  // Rebuilds the remembered layout from the file on disk; false (and forgotten) when the file is
  // not in the plain form the fast road can continue.
  bool Rescan(const std::string& fileName);
  bool ScanBytes(const std::vector<uint8_t>& bytes);
  bool FileUnchanged() const;
  void RememberStat(const struct stat& st);

  bool valid_ = false;
  bool lastFast_ = false;
  std::string fileName_;
  std::array<uint8_t, 13> header_{};
  uint64_t tableEnd_ = 0;            // offset just after the global colour table
  bool hasLoop_ = false;             // our loop extension (count 0) sits at tableEnd_
  std::vector<uint64_t> imageEnds_;  // offset just after each image's data
  std::vector<uint8_t> lastFrame_;   // bytes from the end of the last image but one to the last
  std::vector<uint8_t> tail_;        // bytes after the last image, trailer included
  uint64_t size_ = 0;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  timespec mtime_{};
};

}  // namespace clipmint
