// How HDR pictures (PQ or HLG transfer) become SDR BT.709: one libavfilter chain, so that the
// decoder and anything that checks it against the ffmpeg tool name the very same steps, and the
// graph that runs it. FFmpeg's types are only named here, so that the chain can be read without
// FFmpeg's headers.
#pragma once

#include <memory>

struct AVFrame;

namespace clipmint {

namespace ff {
struct TAvApi;
}

// To linear light (100 nits at SDR white), BT.709 primaries, mobius tone curve (it keeps
// SDR-range content close to its SDR look), back to BT.709 video levels.
inline constexpr const char* kToneMapChain =
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=mobius:desat=0,"
    "zscale=t=bt709:m=bt709:r=tv,format=yuv420p";

// Whether the picture's transfer is PQ or HLG: only those take the chain; SDR pictures take no
// extra step.
bool IsHdrPicture(const AVFrame& picture);

// Runs kToneMapChain over HDR pictures. The graph is made for the first picture and again when
// the pictures' size, format or colour description changes.
class TToneMapper {
 public:
  // `api` must outlive the mapper.
  explicit TToneMapper(const ff::TAvApi& api);
  ~TToneMapper();
  TToneMapper(const TToneMapper&) = delete;
  TToneMapper& operator=(const TToneMapper&) = delete;

  // The picture tone-mapped to SDR, valid until the next call or Reset; null when the graph
  // cannot be made or run (the picture is then converted as it is: pale, but shown).
  const AVFrame* Map(const AVFrame& hdr);
  // Releases the graph, for the next file.
  void Reset();

 private:
  struct TGraph;
  const ff::TAvApi& api_;
  std::unique_ptr<TGraph> graph_;
};

}  // namespace clipmint
