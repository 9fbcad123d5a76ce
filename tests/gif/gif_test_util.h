// Pictures and byte helpers shared by the GIF writer tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "gif/image_bitmap.h"

namespace clipmint::giftest {

using Bytes = std::vector<uint8_t>;

constexpr TBgr kBlack{0, 0, 0};
constexpr TBgr kWhite{255, 255, 255};
constexpr TBgr kRed{0, 0, 255};
constexpr TBgr kGreen{0, 255, 0};
constexpr TBgr kBlue{255, 0, 0};

// A pf24RGB picture from its pixels, row-major from the top.
inline TImageBitmap MakeRgb(int w, int h, const std::vector<TBgr>& pixels) {
  TImageBitmap img(w, h, pf24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TBgr c = pixels[static_cast<size_t>(y) * w + x];
      uint8_t* p = img.Row(y) + 3 * x;
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
  return img;
}

// A picture of blocks drawn from `colours` distinct colours (so an exact palette keeps them).
inline TImageBitmap MakeBlocks(int w, int h, int colours, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<TBgr> palette;
  for (int i = 0; i < colours; ++i)
    palette.push_back({static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                       static_cast<uint8_t>(i * 255 / (colours > 1 ? colours - 1 : 1))});
  std::vector<TBgr> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<size_t>(y) * w + x] = palette[((x / 3) * 7 + (y / 2) * 13 + seed) % colours];
  return MakeRgb(w, h, px);
}

inline std::string Hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (uint8_t v : b) {
    std::snprintf(buf, sizeof buf, "%02X ", v);
    s += buf;
  }
  return s;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace clipmint::giftest
