#include "video/ff_scaler.h"

#include <climits>

#include "video/ff_library.h"

namespace clipmint {

struct TFFScaler::TImpl {
  ff::TAvLibraries libs;
  ff::TAvPtr<SwsContext> context;  // released before the libraries
};

TFFScaler::TFFScaler() : impl_(std::make_unique<TImpl>()) {}
TFFScaler::~TFFScaler() = default;

bool TFFScaler::Load(const std::string& folder) { return impl_->libs.Load(folder, true); }
bool TFFScaler::Loaded() const { return impl_->libs.Loaded(); }

bool TFFScaler::Scale(const uint8_t* src, int srcW, int srcH, size_t srcStride, uint8_t* dst,
                      int dstW, int dstH, size_t dstStride) {
  if (!Loaded() || srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return false;
  if (srcStride > INT_MAX || dstStride > INT_MAX) return false;
  const ff::TAvApi& av = impl_->libs.Api();
  // Lanczos both ways: area averaging, the other candidate for reductions, came out below it
  // in the quality comparison (bench/quality). Accurate rounding and full chroma interpolation
  // keep RGB in RGB; full chroma input would take a different inner road that drifts from it.
  const int flags = SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;
  SwsContext* context =
      av.sws_getCachedContext(impl_->context.release(), srcW, srcH, AV_PIX_FMT_BGR24, dstW, dstH,
                              AV_PIX_FMT_BGR24, flags, nullptr, nullptr, nullptr);
  impl_->context = ff::AvOwn(av, context);
  if (!context) return false;
  const uint8_t* srcPlanes[1] = {src};
  const int srcStrides[1] = {static_cast<int>(srcStride)};
  uint8_t* dstPlanes[1] = {dst};
  const int dstStrides[1] = {static_cast<int>(dstStride)};
  return av.sws_scale(context, srcPlanes, srcStrides, 0, srcH, dstPlanes, dstStrides) == dstH;
}

}  // namespace clipmint
