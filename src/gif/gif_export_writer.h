// TGifExportWriter: writes the frames of an export into one GIF file at a cost proportional to
// each new frame. The result is byte for byte what SaveGifFile (frame 0) and InsertGifFrame
// (later frames) leave, with the same side effects on the TImageIO; but a frame that goes at the
// end, or directly before the last frame, only rewrites the file from that point on. The writer
// keeps the file's layout (from the bytes it wrote) in memory and reads nothing back; a file
// whose size is not what it left (changed by someone else), or another index, takes the plain
// InsertGifFrame road, after which the file is walked once to go on.
#pragma once

#include <array>
#include <cstdint>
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

  // Forgets the remembered file; the next frame walks it again.
  void Reset() { valid_ = false; }
  // Whether the last WriteFrame took the fast road.
  bool LastFrameFast() const { return lastFast_; }

 private:
  int32_t AppendFast(TImageIO& io, int32_t index);
  // Rebuilds the remembered layout from the file's bytes; false (and forgotten) when the file is
  // not in the plain form the fast road can continue.
  bool Rescan(const std::string& fileName);
  bool Remember(const std::string& fileName, const std::vector<uint8_t>& bytes);
  // The fast road needs the file this writer left, at the size it left it.
  bool Continues(const std::string& fileName) const;

  bool valid_ = false;
  bool lastFast_ = false;
  std::string fileName_;
  std::array<uint8_t, 13> header_{};
  uint64_t tableEnd_ = 0;            // offset just after the global colour table
  bool hasLoop_ = false;             // our loop extension (count 0) sits at tableEnd_
  std::vector<uint64_t> imageEnds_;  // offset just after each image's data
  std::vector<uint8_t> lastFrame_;   // bytes from the end of the last image but one to the last
  std::vector<uint8_t> tail_;        // bytes after the last image, trailer included
  std::vector<uint8_t> body_;        // while there is no loop extension: all after the table
  uint64_t size_ = 0;
};

}  // namespace clipmint
