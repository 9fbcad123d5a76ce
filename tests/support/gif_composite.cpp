/*
 * Replays a GIF the way a viewer composites it. One RGBA canvas the size of the logical screen
 * gets each frame's opaque pixels painted on it. A snapshot is then taken, and the frame's
 * rectangle is disposed of before the next frame.
 */
#include "support/gif_composite.h"

namespace clipmint::test {

std::vector<ShownPicture> CompositeGif(const GifFile& gif) {
  std::vector<ShownPicture> shown;
  ShownPicture canvas{
      gif.screenWidth, gif.screenHeight,
      std::vector<uint8_t>(4 * static_cast<size_t>(gif.screenWidth) * gif.screenHeight)};
  for (const GifFrameInfo& f : gif.frames) {
    // A copy of the canvas before this frame, kept so that disposal 3 can put back what the frame
    // covered.
    const ShownPicture before = canvas;
    const std::vector<GifColor>& palette = f.Palette(gif);
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        const int cx = f.left + x, cy = f.top + y;
        const int index = f.indices[static_cast<size_t>(y) * f.width + x];
        // Pixels beyond the screen and pixels with the transparent index leave the canvas as it
        // was.
        if (cx >= canvas.width || cy >= canvas.height || index == f.transparentIndex) continue;
        // An index past the end of the palette paints black.
        const GifColor c = index < static_cast<int>(palette.size()) ? palette[index] : GifColor{};
        uint8_t* p = &canvas.rgba[4 * (static_cast<size_t>(cy) * canvas.width + cx)];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = 255;
      }
    // The snapshot is taken before disposal, so it shows the frame itself, not what it leaves
    // behind.
    shown.push_back(canvas);
    if (f.disposal == 2 || f.disposal == 3)
      for (int y = f.top; y < f.top + f.height && y < canvas.height; ++y)
        for (int x = f.left; x < f.left + f.width && x < canvas.width; ++x)
          for (int k = 0; k < 4; ++k) {
            const size_t at = 4 * (static_cast<size_t>(y) * canvas.width + x) + k;
            canvas.rgba[at] = f.disposal == 2 ? 0 : before.rgba[at];
          }
  }
  return shown;
}

}  // namespace clipmint::test
