// TFFScaler: resampling of packed 3-byte pixels with libswscale, for the best-quality export.
// Lanczos (3 lobes, widened by the reduction factor when a side shrinks, so that it also
// averages away what the smaller picture cannot hold). The three channels are filtered alike,
// so the byte order does not matter.
// libswscale is not linked: Load opens it by soname as the decoder does, sharing the copy a
// decoder already loaded into the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace clipmint {

class TFFScaler {
 public:
  TFFScaler();
  ~TFFScaler();
  TFFScaler(const TFFScaler&) = delete;
  TFFScaler& operator=(const TFFScaler&) = delete;

  // Loads the FFmpeg libraries from `folder` first (may be empty), then from the system's
  // library path. False when they cannot be loaded.
  bool Load(const std::string& folder);
  bool Loaded() const;

  // Scales srcW x srcH pixels (rows `srcStride` bytes apart) to dstW x dstH. Sizes must be
  // positive. False when libswscale refuses the sizes or is not loaded.
  bool Scale(const uint8_t* src, int srcW, int srcH, size_t srcStride, uint8_t* dst, int dstW,
             int dstH, size_t dstStride);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace clipmint
