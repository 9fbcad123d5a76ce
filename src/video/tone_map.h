// How HDR pictures (PQ or HLG transfer) become SDR BT.709: one libavfilter chain, so that the
// decoder and anything that checks it against the ffmpeg tool name the very same steps.
#pragma once

namespace clipmint {

// To linear light (100 nits at SDR white), BT.709 primaries, mobius tone curve (it keeps
// SDR-range content close to its SDR look), back to BT.709 video levels.
inline constexpr const char* kToneMapChain =
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=mobius:desat=0,"
    "zscale=t=bt709:m=bt709:r=tv,format=yuv420p";

}  // namespace clipmint
