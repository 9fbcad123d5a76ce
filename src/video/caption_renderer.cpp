/*
 * Draws a caption picture: the text and style become an ASS subtitle script in a memory file,
 * FFmpeg's ass filter renders it over a plain frame, and the result is copied out as tightly
 * packed BGR rows. The constructor loads the libraries and refuses a build without that filter, so
 * Render only needs the script, a filter chain for the given size and two frames, one drawn on
 * black and one on white.
 */
#include "video/caption_renderer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "video/ff_filter_chain.h"

namespace clipmint {
namespace {

// The text as one ASS dialogue line: braces would open override blocks and a backslash an
// escape (\N, \h), so braces are escaped and a word joiner (U+2060, invisible) follows every
// backslash; the text's own line breaks become ASS's.
std::string AssText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Carriage returns are dropped so that a "\r\n" break yields a single \N.
    if (c == '\r') continue;
    if (c == '\n')
      out += "\\N";
    else if (c == '{' || c == '}')
      out += std::string("\\") + c;
    else if (c == '\\')
      out += "\\\xE2\x81\xA0";
    else
      out += c;
  }
  return out;
}

// &HAABBGGRR of 0xRRGGBB, opaque.
std::string AssColor(uint32_t rgb) {
  char text[16];
  // The colour bytes are written in reverse order after a zero alpha byte: 0x112233 becomes
  // "&H00332211".
  std::snprintf(text, sizeof text, "&H00%02X%02X%02X", rgb & 0xFF, (rgb >> 8) & 0xFF,
                (rgb >> 16) & 0xFF);
  return text;
}

// A script whose one line lasts far longer than any picture's time, on a canvas of the
// picture's own size, so that ASS units are pixels.
std::string AssScript(const TCaptionStyle& style, int32_t width, int32_t height) {
  // For a picture 480 pixels high at 5 percent: size 24, outline about 1.71 and margin 6, so the
  // side margins are 12 and the vertical margin is 6.
  const double size = std::max(1.0, height * style.SizePercent / 100.0);
  const uint32_t c = style.Color;
  // Luma weights summing to 1000 are compared against 128000: white (255000) counts as light and
  // gets a black outline, while pure red (76245) counts as dark and gets a white one.
  const bool light = 299 * (c >> 16 & 0xFF) + 587 * (c >> 8 & 0xFF) + 114 * (c & 0xFF) >= 128000;
  const double outline = std::max(1.0, size / 14);
  const int margin = static_cast<int>(std::lround(size / 4));
  char style_line[400];
  std::snprintf(style_line, sizeof style_line,
                "Style: C,sans-serif,%.2f,%s,%s,%s,&H00000000,0,0,0,0,100,100,0,0,1,%.2f,0,%d,%d,"
                "%d,%d,1\n",
                size, AssColor(c).c_str(), AssColor(c).c_str(),
                AssColor(light ? 0x000000 : 0xFFFFFF).c_str(), outline, style.Top ? 8 : 2,
                margin * 2, margin * 2, margin);
  return "[Script Info]\nScriptType: v4.00+\nPlayResX: " + std::to_string(width) +
         "\nPlayResY: " + std::to_string(height) +
         "\nWrapStyle: 0\nScaledBorderAndShadow: yes\n\n[V4+ Styles]\n"
         "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
         "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
         "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n" +
         style_line +
         "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
         "Text\nDialogue: 0,0:00:00.00,99:00:00.00,C,,0,0,0,," +
         AssText(style.Text) + "\n";
}

// A file that lives only in memory, closed with its owner: the renderer reads the script by
// name, and the name /proc/self/fd/N needs no folder anyone could write to.
class TMemoryFile {
 public:
  explicit TMemoryFile(const std::string& content) : fd_(memfd_create("caption.ass", MFD_CLOEXEC)) {
    size_t done = 0;
    // A failed or zero-length write closes the descriptor, which ends the loop and leaves Ok()
    // false; a failed memfd_create skips the loop entirely.
    while (fd_ >= 0 && done < content.size()) {
      const ssize_t n = write(fd_, content.data() + done, content.size() - done);
      if (n <= 0) {
        close(fd_);
        fd_ = -1;
      } else {
        done += static_cast<size_t>(n);
      }
    }
  }
  ~TMemoryFile() {
    if (fd_ >= 0) close(fd_);
  }
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;
  bool Ok() const { return fd_ >= 0; }
  // The path names this process's own descriptor, so it is valid only while this object lives.
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

}  // namespace

struct TCaptionRenderer::TImpl {
  ff::TAvLibraries libs;
};

TCaptionRenderer::TCaptionRenderer(const std::string& folder, bool useSystemPath)
    : impl_(std::make_unique<TImpl>()) {
  if (!impl_->libs.Load(folder, useSystemPath))
    throw std::runtime_error("Can not load library! (libavfilter, for the caption)");
  if (!impl_->libs.Api().avfilter_get_by_name("ass"))
    throw std::runtime_error(
        "The caption needs FFmpeg's subtitle renderer (libavfilter built with libass), which "
        "this FFmpeg lacks");
}

TCaptionRenderer::~TCaptionRenderer() = default;

TCaptionPicture TCaptionRenderer::Render(const TCaptionStyle& style, int32_t width,
                                         int32_t height) {
  const ff::TAvApi& av = impl_->libs.Api();
  // The script lives until Render returns, so its name stays valid while the chain is built and
  // both frames pass through it.
  const TMemoryFile script(AssScript(style, width, height));
  if (!script.Ok()) throw std::runtime_error("The caption could not be drawn (no memory file)");
  const std::string chain = "ass=filename=" + script.Path() + ",format=bgr24";
  std::optional<ff::TFilterChain> graph =
      ff::MakeFilterChain(av, width, height, AV_PIX_FMT_BGR24, chain.c_str());
  if (!graph) throw std::runtime_error("The caption could not be drawn (no font or renderer)");
  TCaptionPicture picture{width, height, {}, {}};
  const size_t row = static_cast<size_t>(width) * 3;
  int64_t pts = 0;
  // The pts counts up (0, then 1), so each frame fed to the source has a later timestamp than the
  // one before.
  for (auto [background, out] : {std::pair{0, &picture.OnBlack}, {255, &picture.OnWhite}}) {
    ff::TAvPtr<AVFrame> in = ff::AvOwn(av, av.av_frame_alloc());
    ff::TAvPtr<AVFrame> drawn = ff::AvOwn(av, av.av_frame_alloc());
    if (!in || !drawn) throw std::bad_alloc();
    in->format = AV_PIX_FMT_BGR24;
    in->width = width;
    in->height = height;
    in->pts = pts++;
    if (av.av_frame_get_buffer(in.get(), 0) < 0) throw std::bad_alloc();
    // Rows are filled one at a time because linesize may exceed width*3 with padding.
    for (int32_t y = 0; y < height; ++y)
      std::memset(in->data[0] + static_cast<ptrdiff_t>(y) * in->linesize[0], background, row);
    if (av.av_buffersrc_add_frame_flags(graph->source, in.get(), 0) < 0 ||
        av.av_buffersink_get_frame(graph->sink, drawn.get()) < 0 || drawn->width != width ||
        drawn->height != height)
      throw std::runtime_error("The caption could not be drawn");
    out->resize(row * static_cast<size_t>(height));
    // Copying row by row strips the sink frame's padding, so each output holds exactly
    // width*3*height bytes.
    for (int32_t y = 0; y < height; ++y)
      std::memcpy(out->data() + row * static_cast<size_t>(y),
                  drawn->data[0] + static_cast<ptrdiff_t>(y) * drawn->linesize[0], row);
  }
  return picture;
}

}  // namespace clipmint
