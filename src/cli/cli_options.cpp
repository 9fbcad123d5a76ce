#include "cli/cli_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace clipmint::cli {

// GNU layout (a "Usage:" line, "or:" lines, options indented by two spaces with their text two
// spaces further on): the man page is made from this text by help2man, which reads that layout.
const char* const kUsage =
    "Usage: clipmint-cli INPUT -o OUTPUT.gif [OPTION]...\n"
    "  or:  clipmint-cli INPUT... -o FOLDER/ [--jobs N] [OPTION]...\n"
    "  or:  clipmint-cli INPUT... --estimate [OPTION]...\n"
    "  or:  clipmint-cli INPUT... --info\n"
    "Turns a clip of a video into an animated GIF.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE   the GIF to write; an existing file is replaced once the new GIF is\n"
    "                      complete; - writes it to standard output; an existing folder takes\n"
    "                      one INPUT-NAME.gif per input (never over an input)\n"
    "  -j, --jobs N        exports at once for several inputs, one decoder each (default: the\n"
    "                      number of cores); a summary lists each input's result\n"
    "  --start T, --end T  the clip: from the first picture at or after the start to the last\n"
    "                      picture at or before the end; T in seconds (2.5) or HH:MM:SS.mmm\n"
    "                      (default: the whole video)\n"
    "  --size 100|50|33|25|20|WxH\n"
    "                      percentage of the video's size (default 20), or WxH in pixels\n"
    "                      (0 for a side keeps the video's size on that side)\n"
    "  --resize stretch|fit|cut\n"
    "                      how a WxH size is reached (default stretch)\n"
    "  --speed 50|60|70|80|90|100|110|120|130|140|150|180|200\n"
    "                      playback speed in percent (default 100)\n"
    "  --keep-every N      write one picture in N, 1 to 10 (default 4)\n"
    "  --colors 4|8|16|32|64|128|256\n"
    "                      colours per frame (default 64)\n"
    "  --loop, --no-loop   play endlessly, or hold the last picture (default --loop)\n"
    "  --quality standard|best\n"
    "                      standard (default) or best: proper scaling, libimagequant\n"
    "                      palettes with dithering, frames that store only what changed;\n"
    "                      smaller and truer GIFs, slower to make\n"
    "  --max-size BYTES    keep the GIF at or below BYTES (units k and M: 500k, 2M; k = 1024):\n"
    "                      lowers the size (down to a tenth), then the colours (down to 4),\n"
    "                      keeping the other choices, and prints what it chose\n"
    "  --estimate          print the size, frames and duration the GIF would have; write nothing\n"
    "  --json              one JSON object per line on standard output (standard error with\n"
    "                      -o -): progress events {\"event\":\"progress\",...} and a final\n"
    "                      {\"event\":\"result\",...} with file, bytes, frames, width, height,\n"
    "                      duration_cs and the settings used\n"
    "  -q, --quiet         no progress bar and no progress events (the result line stays)\n"
    "  --info              describe the video (displayed size, stored size and pixel aspect,\n"
    "                      rotation, rate, duration, pictures) and exit\n"
    "  -h, --help          show this help and exit\n"
    "  --                  ends the options: an input named -clip.mp4 follows it\n"
    "\n"
    "Exit status:\n"
    "  0    done\n"
    "  1    other failure\n"
    "  2    bad arguments, or a GIF size too large to make\n"
    "  3    the input is not a readable video\n"
    "  4    the FFmpeg libraries cannot be loaded\n"
    "  5    no picture in the clip\n"
    "  6    the output cannot be written, or is not a file\n"
    "  7    --max-size cannot be met, not even at a tenth of the size with 4 colours\n"
    "  130  cancelled (Ctrl-C); the GIF holds the frames written so far\n"
    "With several inputs: the status of the first input, in command-line order, that failed.\n";

namespace {

std::optional<int64_t> ParseInt(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// A list text such as "50" or "50%" to its position in `percents`.
template <typename List>
std::optional<int32_t> PositionOf(std::string text, const List& values) {
  if (!text.empty() && text.back() == '%') text.pop_back();
  const auto v = ParseInt(text);
  if (!v) return std::nullopt;
  const auto it = std::find(values.begin(), values.end(), *v);
  if (it == values.end()) return std::nullopt;
  return static_cast<int32_t>(it - values.begin());
}

// Decimal digits with an optional fraction, as microseconds times `unit`.
std::optional<int64_t> ParseDecimal(const std::string& text, int64_t unitUs) {
  const size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
  if (whole.empty() && frac.empty()) return std::nullopt;
  auto digits = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(whole) || !digits(frac) || (dot != std::string::npos && frac.empty()))
    return std::nullopt;
  if (whole.size() > 12) return std::nullopt;
  int64_t us = (whole.empty() ? 0 : *ParseInt(whole)) * unitUs;
  // Fractions finer than a microsecond are dropped.
  int64_t scale = unitUs / 10;
  for (char c : frac) {
    if (scale == 0) break;
    us += (c - '0') * scale;
    scale /= 10;
  }
  return us;
}

}  // namespace

std::optional<int64_t> ParseByteSize(const std::string& text) {
  if (text.empty()) return std::nullopt;
  int64_t unit = 1;
  std::string digits = text;
  switch (text.back()) {
    case 'k':
    case 'K':
      unit = 1024;
      digits.pop_back();
      break;
    case 'm':
    case 'M':
      unit = 1024 * 1024;
      digits.pop_back();
      break;
    default:
      break;
  }
  const auto bytes = ParseDecimal(digits, unit);
  if (!bytes || *bytes <= 0 || digits.size() > 15) return std::nullopt;
  return bytes;
}

std::optional<int64_t> ParseTimeUs(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t colon = text.find(':', from);
    parts.push_back(text.substr(from, colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  if (parts.size() > 3) return std::nullopt;
  // HH:MM:SS, MM:SS or SS; only the seconds take a fraction.
  static constexpr int64_t kUnits[] = {3600000000LL, 60000000LL};
  const size_t fields = parts.size() - 1;
  int64_t total = 0;
  for (size_t i = 0; i < fields; ++i) {
    const std::string& p = parts[i];
    if (p.empty() || p.size() > 9 || !std::all_of(p.begin(), p.end(), ::isdigit))
      return std::nullopt;
    total += *ParseInt(p) * kUnits[i + 2 - fields];
  }
  const auto seconds = ParseDecimal(parts.back(), 1000000);
  if (!seconds) return std::nullopt;
  return total + *seconds;
}

std::optional<TCliOptions> ParseCliArgs(const std::vector<std::string>& args, std::string& error) {
  TCliOptions o;
  bool sizeIsCustom = false;
  bool resizeGiven = false;
  bool loopGiven = false;

  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // After "--" every argument is an input, even one that starts with a dash.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      o.Inputs.push_back(arg);
      continue;
    }
    std::string value;
    bool hasInlineValue = false;
    if (arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasInlineValue = true;
      }
    }
    auto takeValue = [&]() -> bool {
      if (hasInlineValue) return true;
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    auto bad = [&](const std::string& what) {
      error = "invalid " + arg + " '" + value + "': " + what;
      return std::nullopt;
    };

    if (arg == "-h" || arg == "--help") {
      o.Help = true;
    } else if (arg == "--info") {
      o.Info = true;
    } else if (arg == "--quiet" || arg == "-q") {
      o.Quiet = true;
    } else if (arg == "--estimate") {
      o.Estimate = true;
    } else if (arg == "--json") {
      o.Json = true;
    } else if (arg == "--max-size") {
      if (!takeValue()) return std::nullopt;
      const auto bytes = ParseByteSize(value);
      if (!bytes) return bad("expected a number of bytes, optionally with k or M (2M, 500k)");
      o.MaxSizeBytes = *bytes;
    } else if (arg == "--loop" || arg == "--no-loop") {
      if (loopGiven && o.Controls.Loop != (arg == "--loop")) {
        error = "--loop and --no-loop exclude each other";
        return std::nullopt;
      }
      loopGiven = true;
      o.Controls.Loop = arg == "--loop";
    } else if (arg == "-o" || arg == "--output") {
      if (!takeValue()) return std::nullopt;
      if (value.empty()) return bad("empty file name");
      o.Output = value;
    } else if (arg == "--jobs" || arg == "-j") {
      if (!takeValue()) return std::nullopt;
      const auto n = ParseInt(value);
      if (!n || *n < 1 || *n > kMaxJobs) return bad("expected a number from 1 to 256");
      o.Jobs = static_cast<int32_t>(*n);
    } else if (arg == "--start" || arg == "--end") {
      if (!takeValue()) return std::nullopt;
      const auto t = ParseTimeUs(value);
      if (!t) return bad("expected seconds (2.5) or HH:MM:SS.mmm");
      (arg == "--start" ? o.StartUs : o.EndUs) = *t;
    } else if (arg == "--size") {
      if (!takeValue()) return std::nullopt;
      static constexpr std::array<int32_t, 5> kSizes = {100, 50, 33, 25, 20};
      const size_t x = value.find_first_of("xX");
      if (x != std::string::npos) {
        const auto w = ParseInt(value.substr(0, x));
        const auto h = ParseInt(value.substr(x + 1));
        if (!w || !h || *w < 0 || *h < 0 || *w > 65535 || *h > 65535)
          return bad("expected WxH with sides from 0 to 65535");
        o.Controls.SizeIndex = kSizeCustomIndex;
        o.Controls.CustomWidth = static_cast<int32_t>(*w);
        o.Controls.CustomHeight = static_cast<int32_t>(*h);
        sizeIsCustom = true;
      } else if (const auto pos = PositionOf(value, kSizes)) {
        o.Controls.SizeIndex = *pos;
        sizeIsCustom = false;
      } else {
        return bad("expected 100, 50, 33, 25, 20 or WxH");
      }
    } else if (arg == "--resize") {
      if (!takeValue()) return std::nullopt;
      static constexpr const char* kRules[] = {"stretch", "fit", "cut"};
      const auto it = std::find(std::begin(kRules), std::end(kRules), value);
      if (it == std::end(kRules)) return bad("expected stretch, fit or cut");
      o.Controls.ResizeIndex = static_cast<int32_t>(it - std::begin(kRules));
      resizeGiven = true;
    } else if (arg == "--speed") {
      if (!takeValue()) return std::nullopt;
      const auto pos = PositionOf(value, kSpeedListPercents);
      if (!pos) return bad("expected 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 180 or 200");
      o.Controls.SpeedIndex = *pos;
    } else if (arg == "--keep-every") {
      if (!takeValue()) return std::nullopt;
      const auto n = ParseInt(value);
      if (!n || *n < 1 || *n > kFrameCountItemCount) return bad("expected a number from 1 to 10");
      o.Controls.FrameCountIndex = static_cast<int32_t>(*n - 1);
    } else if (arg == "--colors" || arg == "--colours") {
      if (!takeValue()) return std::nullopt;
      static constexpr std::array<int32_t, kColorItemCount> kColors = {4, 8, 16, 32, 64, 128, 256};
      const auto pos = PositionOf(value, kColors);
      if (!pos) return bad("expected 4, 8, 16, 32, 64, 128 or 256");
      o.Controls.ColorIndex = *pos;
    } else if (arg == "--quality") {
      if (!takeValue()) return std::nullopt;
      if (value != "standard" && value != "best") return bad("expected standard or best");
      o.Controls.BestQuality = value == "best";
    } else {
      error = "unknown option " + arg;
      return std::nullopt;
    }
  }

  if (o.Help) return o;
  if (o.Inputs.empty()) {
    error = "no input file";
    return std::nullopt;
  }
  if (o.Info) return o;
  if (o.Estimate && !o.Output.empty()) {
    error = "--estimate writes no file; leave out -o";
    return std::nullopt;
  }
  if (o.Estimate && o.MaxSizeBytes) {
    error = "--estimate and --max-size exclude each other";
    return std::nullopt;
  }
  if (o.Output.empty() && !o.Estimate) {
    error = "no output file (-o OUTPUT.gif)";
    return std::nullopt;
  }
  if (resizeGiven && !sizeIsCustom) {
    error = "--resize applies to --size WxH only";
    return std::nullopt;
  }
  if (o.StartUs && o.EndUs && *o.StartUs > *o.EndUs) {
    error = "--start lies after --end";
    return std::nullopt;
  }
  return o;
}

}  // namespace clipmint::cli
