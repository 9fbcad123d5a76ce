#include "video/picture_renderer.h"

#include <cstring>
#include <new>

namespace clipmint {
namespace {

void FillBlack(TFrameBitmap& bitmap, int width, int height) {
  try {
    bitmap.SetSize(width, height);
  } catch (const std::bad_alloc&) {
    bitmap.SetSize(0, 0);
  }
}

bool IsFullRange(const AVFrame& f) {
  const auto format = static_cast<AVPixelFormat>(f.format);
  return f.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
         format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
         format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

}  // namespace

void TPictureRenderer::ReadGeometry(const AVStream& stream) {
  size_t size = 0;
  const uint8_t* matrix = api_.av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (matrix && size >= 9 * sizeof(int32_t)) {
    int32_t m[9];
    std::memcpy(m, matrix, sizeof m);
    orientation_ = OrientationFromDisplayMatrix(m);
  }
  aspect_ = stream.sample_aspect_ratio.num > 0 && stream.sample_aspect_ratio.den > 0
                ? stream.sample_aspect_ratio
                : stream.codecpar->sample_aspect_ratio;
  if (aspect_.num <= 0 || aspect_.den <= 0) aspect_ = {1, 1};
}

void TPictureRenderer::Reset() {
  converter_.reset();
  converterKey_ = {};
  orientation_ = {};
  aspect_ = {1, 1};
  converted_.clear();
}

void TPictureRenderer::DisplaySize(int w, int h, int& displayW, int& displayH) const {
  const int wide = DisplayWidthForAspect(w, aspect_.num, aspect_.den);
  displayW = orientation_.SwapsSides() ? h : wide;
  displayH = orientation_.SwapsSides() ? wide : h;
}

SwsContext* TPictureRenderer::Converter(const AVFrame& f) {
  const auto format = static_cast<AVPixelFormat>(f.format);
  const int colorspace = f.colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : f.colorspace;
  const TConverterKey key{f.width, f.height, f.format, colorspace, IsFullRange(f)};
  if (converter_ && converterKey_ == key) return converter_.get();
  converterKey_ = {};
  SwsContext* ctx =
      api_.sws_getCachedContext(converter_.release(), f.width, f.height, format, f.width, f.height,
                                AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  converter_ = ff::AvOwn(api_, ctx);
  if (!ctx) return nullptr;
  const AVPixFmtDescriptor* desc = api_.av_pix_fmt_desc_get(format);
  if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->nb_components >= 3) {
    // Honour the picture's own matrix and range (BT.709 for HD, full range for JPEG).
    const int* table = api_.sws_getCoefficients(colorspace);
    api_.sws_setColorspaceDetails(ctx, table, key.fullRange,
                                  api_.sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  }
  converterKey_ = key;
  return ctx;
}

bool TPictureRenderer::Render(const AVFrame& f, TFrameBitmap& bitmap) {
  const int w = f.width, h = f.height;
  if (w <= 0 || h <= 0) {
    FillBlack(bitmap, 0, 0);
    return false;
  }
  const bool turned = !orientation_.IsIdentity();
  const int turnedW = orientation_.SwapsSides() ? h : w;
  const int turnedH = orientation_.SwapsSides() ? w : h;
  int displayW = 0, displayH = 0;
  DisplaySize(w, h, displayW, displayH);
  // swscale's vector code stores whole blocks of pixels and, where a row's width is not a
  // multiple of 16, runs past the end of the last row (8 bytes at 1080 wide: every portrait
  // phone video). Such a picture is converted into a buffer with room to spare, then copied;
  // a turned one goes through that buffer anyway.
  const bool direct = !turned && w % 16 == 0;
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  try {
    // Every pixel is written below, or the picture is filled black.
    bitmap.SetSizeForOverwrite(turnedW, turnedH);
    if (!direct) converted_.resize(bytes + kConverterSpill);
  } catch (const std::bad_alloc&) {
    FillBlack(bitmap, 0, 0);
    return false;
  }
  bitmap.DisplayWidth = displayW;
  bitmap.DisplayHeight = displayH;
  SwsContext* converter = Converter(f);
  uint8_t* dst[4] = {direct ? bitmap.Pixels.data() : converted_.data(), nullptr, nullptr, nullptr};
  const int dstStride[4] = {w * 4, 0, 0, 0};
  if (!converter || api_.sws_scale(converter, f.data, f.linesize, 0, h, dst, dstStride) != h) {
    FillBlack(bitmap, turnedW, turnedH);
    return false;
  }
  if (turned)
    OrientPixels(converted_.data(), w, h, w * 4, orientation_, bitmap);
  else if (!direct)
    std::memcpy(bitmap.Pixels.data(), converted_.data(), bytes);
  return true;
}

}  // namespace clipmint
