/*
 * Builds the fixed GIF byte sequences and walks a file's blocks into a TGifLayout. WalkGif starts
 * after the header and the global colour table, then dispatches on each block's first byte,
 * recording every extension and image with its extent. Anything a rewrite would change clears
 * Plain. Data running past the end sets Damaged and stops the walk. A loop extension counts only
 * as the first block, directly after the table.
 */
#include "gif/gif_layout.h"

#include <cstring>

namespace clipmint {

size_t GifColourTableBytes(uint8_t packed) {
  // Bit 7 announces a table; its low three bits n give 2^(n+1) entries of 3 bytes, e.g. packed
  // 0xF7 gives 3 << 8 = 768 bytes.
  return (packed & 0x80) ? 3u << ((packed & 7) + 1) : 0;
}

std::array<uint8_t, 19> GifLoopExtension(uint16_t loopCount) {
  // The layout is: introducer, label, block size 11, the 11-byte application id, a 3-byte
  // sub-block (1, count low, count high), then the terminator.
  std::array<uint8_t, 19> ext{kGifExtensionIntroducer, kGifApplicationLabel, 0x0B};
  std::memcpy(ext.data() + 3, kGifLoopApplication, 11);
  ext[14] = 0x03;
  ext[15] = 0x01;
  ext[16] = static_cast<uint8_t>(loopCount & 0xFF);
  ext[17] = static_cast<uint8_t>(loopCount >> 8);
  ext[18] = 0x00;
  return ext;
}

void PutGifScreen(std::vector<uint8_t>& out, int32_t width, int32_t height, uint8_t packed,
                  uint8_t background) {
  PutGifU16(out, width);
  PutGifU16(out, height);
  out.insert(out.end(), {packed, background, 0});
}

void PutGifGraphicControl(std::vector<uint8_t>& out, int disposal, bool useTransparency,
                          int32_t delay, uint8_t transparent) {
  out.insert(out.end(), {kGifExtensionIntroducer, kGifGraphicControlLabel, 0x04,
                         static_cast<uint8_t>(disposal * 4 + (useTransparency ? 1 : 0))});
  PutGifU16(out, delay);
  out.insert(out.end(), {transparent, 0x00});
}

void PutGifImageDescriptor(std::vector<uint8_t>& out, int32_t left, int32_t top, int32_t width,
                           int32_t height, uint8_t packed) {
  out.push_back(kGifImageSeparator);
  PutGifU16(out, left);
  PutGifU16(out, top);
  PutGifU16(out, width);
  PutGifU16(out, height);
  out.push_back(packed);
}

bool IsEmptyGifComment(const uint8_t* data, const TGifBlock& block) {
  return block.Kind == TGifBlock::Extension && block.Label == kGifCommentLabel &&
         block.End - block.Start == 3 && data[block.Start + 2] == 0;
}

namespace {

// Skips data sub-blocks up to their terminator. Returns false when a length byte or a sub-block
// lies past the end; `pos` then stands at the end.
bool SkipSubBlocks(const uint8_t* data, size_t size, size_t& pos) {
  for (;;) {
    if (pos >= size) return false;
    const size_t len = data[pos++];
    if (len == 0) return true;
    // Here pos never exceeds size, so size - pos cannot wrap.
    if (size - pos < len) {
      pos = size;
      return false;
    }
    pos += len;
  }
}

}  // namespace

std::optional<TGifLayout> WalkGif(const uint8_t* data, size_t size) {
  if (size < kGifHeaderBytes || std::memcmp(data, "GIF", 3) != 0) return std::nullopt;
  TGifLayout layout;
  layout.TableEnd = kGifHeaderBytes + GifColourTableBytes(data[10]);
  if (layout.TableEnd > size) {
    layout.Damaged = true;
    layout.Plain = false;
    return layout;
  }
  size_t pos = layout.TableEnd;
  for (;;) {
    if (pos >= size) {
      layout.Plain = false;  // the end of the data stands for the missing trailer
      break;
    }
    const size_t start = pos;
    const uint8_t type = data[pos++];
    // A lone type byte at the very end is accepted only when it is the trailer.
    if (pos == size) {
      if (type != kGifTrailer) layout.Plain = false;
      break;
    }
    if (type == kGifTrailer) {
      if (pos != size) layout.Plain = false;  // bytes after the trailer
      break;
    }
    if (type == kGifExtensionIntroducer) {
      TGifBlock block{TGifBlock::Extension, data[pos++], start, 0};
      if (!SkipSubBlocks(data, size, pos)) layout.Plain = false;
      block.End = pos;
      if (IsEmptyGifComment(data, block)) layout.Plain = false;
      layout.Blocks.push_back(block);
    } else if (type == kGifImageSeparator) {
      // The descriptor and the minimum code size byte must fit, then the local table announced by
      // the descriptor's packed byte (data[pos + 8]); subtracting rather than adding avoids
      // overflow.
      if (size - pos < kGifDescriptorBytes + 1 ||
          size - pos - kGifDescriptorBytes - 1 < GifColourTableBytes(data[pos + 8])) {
        layout.Damaged = true;
        break;
      }
      // Descriptor, local colour table, minimum code size byte, then the data sub-blocks.
      pos += kGifDescriptorBytes + GifColourTableBytes(data[pos + 8]) + 1;
      if (!SkipSubBlocks(data, size, pos)) {
        layout.Damaged = true;
        break;
      }
      layout.Blocks.push_back({TGifBlock::Image, 0, start, pos});
      ++layout.ImageCount;
    } else {
      // The stray byte was already consumed, so the walk resumes at the next byte.
      layout.Plain = false;  // a stray byte
    }
  }
  if (layout.Damaged) layout.Plain = false;
  if (!layout.Blocks.empty()) {
    const TGifBlock& first = layout.Blocks.front();
    // Fourteen bytes cover the introducer, the label, the size byte 11 and the 11-byte id.
    if (first.Start == layout.TableEnd && first.Kind == TGifBlock::Extension &&
        first.Label == kGifApplicationLabel && first.End - first.Start >= 14 &&
        data[first.Start + 2] == 11 &&
        std::memcmp(data + first.Start + 3, kGifLoopApplication, 11) == 0)
      layout.Loop = first;
  }
  return layout;
}

}  // namespace clipmint
