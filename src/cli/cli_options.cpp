/*
 * Builds the --help text and parses the command line into TCliOptions, both from the same choice
 * tables, so the option names, words, defaults and ranges shown in help are the ones the parser
 * accepts. UsageText assembles the help once through the HelpEntry and list-naming helpers and
 * caches it. ParseCliArgs feeds the arguments through getopt_long one at a time, checks each value
 * against its list, range or parser (ParseByteSize, ParseTimeUs, ParseCropGeometry, ParseColor)
 * and stores it. After the loop it checks the options against each other, settling the output
 * format from the file name through ChooseFormat and FormatOfName. Any failure leaves a message in
 * `error` and returns nullopt.
 */
#include "cli/cli_options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <limits>

#include "export/export_limits.h"
#include "export/size_limit.h"

namespace clipmint::cli {

namespace {

// One option of --help in the GNU layout (options indented by two spaces, their text from column
// 22, on a line of its own after a long option): the man page is made from this text by
// help2man, which reads that layout. Lines of `text` are separated by '\n'.
std::string HelpEntry(const std::string& option, const std::string& text) {
  // Text starts after 22 characters. Example: "  -h, --help" is 12 long, and 12 + 2 <= 22, so it
  // is padded with 10 spaces. "  --start T, --end T" is 20 long and still fits with 2 spaces. A
  // 21-character option would leave fewer than two spaces, so its text moves to the next line.
  constexpr size_t kTextColumn = 22;
  std::string entry = "  " + option;
  const std::string indent(kTextColumn, ' ');
  if (entry.size() + 2 <= kTextColumn)
    entry.append(kTextColumn - entry.size(), ' ');
  else
    entry += "\n" + indent;
  // Each line break in `text` is followed by the 22-space indent, so continuation lines line up
  // under the first.
  for (const char c : text) entry += c == '\n' ? "\n" + indent : std::string(1, c);
  // Each entry ends in a newline, so MakeUsage can simply concatenate entries.
  return entry + "\n";
}

// What the command line calls item `i` of a list; empty when it has no name there.
std::string ItemName(const TListChoice& list, int32_t i) {
  // A negative `i` turns into a huge size_t here and so falls through to the empty result.
  const auto n = static_cast<size_t>(i);
  // A list with words is named by its words; only a list without them (or shorter in words) is
  // named by its numbers, in decimal.
  if (n < list.Words.size()) return list.Words[n];
  if (n < list.Numbers.size()) return std::to_string(list.Numbers[n]);
  return {};
}

// The named items, joined by `separator`, the last two by `last`.
std::string ItemNames(const TListChoice& list, const char* separator, const char* last) {
  // Items without a name are left out, so they never show up as empty slots between separators.
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.Count(); ++i)
    if (std::string name = ItemName(list, i); !name.empty()) names.push_back(std::move(name));
  std::string joined;
  for (size_t i = 0; i < names.size(); ++i)
    joined += (i == 0 ? "" : i + 1 == names.size() ? last : separator) + names[i];
  return joined;
}

std::string LongOption(const TListChoice& list) { return std::string("--") + list.Option; }

// "--speed 50|60|...|200", or "--keep-every N" for a count.
std::string ListSynopsis(const TListChoice& list) {
  // When the list has a CountName, that placeholder stands in for the whole list of numbers.
  return LongOption(list) + " " + (list.CountName ? list.CountName : ItemNames(list, "|", "|"));
}

// Default is an item index, named the way the command line spells it.
std::string DefaultName(const TListChoice& list) { return ItemName(list, list.Default); }

// "from 1 to 10" of a count.
std::string CountRange(const TListChoice& list) {
  // Takes the first and last of Numbers as the bounds, so Numbers must be non-empty and run in
  // ascending order for the text to be right.
  return std::to_string(list.Numbers.front()) + " to " + std::to_string(list.Numbers.back());
}

// "--loop, --no-loop", the spellings of a toggle without words.
std::string ToggleSpelling(const TToggleChoice& toggle, bool on) {
  // The parser also uses the off spelling, with its "--" stripped, as the long option name for
  // "no-".
  return std::string(on ? "--" : "--no-") + toggle.Option;
}

// "standard (default) or best".
std::string ToggleWords(const TToggleChoice& toggle) {
  auto word = [&](bool on) {
    // Words[0] is the off word and Words[1] the on word; "(default)" goes after whichever one
    // matches Default.
    return std::string(toggle.Words[on ? 1 : 0]) + (toggle.Default == on ? " (default)" : "");
  };
  return word(false) + " or " + word(true);
}

// The services of --fit-for, one a line: "discord: 10,000,000 bytes", with a picture cap.
std::string FitTargetsText() {
  std::string text;
  for (const TFitTarget& t : gif_choice_lists::kFitTargets) {
    std::string bytes = std::to_string(t.Bytes);
    // Commas are inserted from the right every three digits, so earlier inserts do not shift the
    // positions still to come. Example: "10000000" gets a comma at 5, giving "10000,000", then at
    // 2, giving "10,000,000", then stops at -1. A number of three digits or fewer gets none.
    for (int i = static_cast<int>(bytes.size()) - 3; i > 0; i -= 3) bytes.insert(i, ",");
    text += "\n  " + std::string(t.Word) + ": " + bytes + " bytes";
    // A MaxWidth of 0 means the service has no picture cap, so the pixel clause is omitted.
    if (t.MaxWidth > 0)
      text += ", at most " + std::to_string(t.MaxWidth) + " x " + std::to_string(t.MaxHeight) +
              " pixels";
  }
  return text;
}

// "expected a number from 0 to 100".
std::string NumberRange(const TRangeChoice& range) {
  return "expected a number from " + std::to_string(range.Min) + " to " + std::to_string(range.Max);
}

// "white, black, ..., grey": the caption colour's names, a line break before a name that would
// take a line past `lineWidth` (0: one line).
std::string ColorNames(size_t lineWidth = 0) {
  std::string names;
  size_t lineStart = 0;
  for (const TNamedColor& named : kNamedColors) {
    if (!names.empty()) names += ", ";
    // names.size() - lineStart is the length of the current line including the ", " just added.
    // The + 1 reserves room for the comma that would follow the name.
    if (lineWidth > 0 && names.size() - lineStart + std::strlen(named.Name) + 1 > lineWidth) {
      // back() is the space of the ", " just appended. Turning it into '\n' leaves the comma at
      // the end of the previous line, and the new line starts right after it.
      names.back() = '\n';
      lineStart = names.size();
    }
    names += named.Name;
  }
  return names;
}

std::string MakeUsage() {
  // Every option line below takes its spelling, words, defaults and ranges from the choice tables
  // that ParseCliArgs registers. Changing a table therefore changes the help and the parser
  // together.
  const TListChoice& keep = kFrameCountChoice;
  return "Usage: clipmint-cli INPUT -o OUTPUT.gif|OUTPUT.webp|OUTPUT.mp4 [OPTION]...\n"
         "  or:  clipmint-cli INPUT... -o FOLDER/ [--jobs N] [OPTION]...\n"
         "  or:  clipmint-cli INPUT... --estimate [OPTION]...\n"
         "  or:  clipmint-cli INPUT... --info\n"
         "Turns a clip of a video into an animated GIF, an animated WebP or an MP4.\n"
         "\n"
         "Options:\n" +
         HelpEntry("-o, --output FILE",
                   "the file to write, in the format its extension names; a new file\n"
                   "appears with its first frame, an existing one is replaced once the\n"
                   "new one is complete (its owner and group kept; other hard links\n"
                   "keep the old content); - writes it to standard output; an existing\n"
                   "folder takes one INPUT-NAME.gif (or .webp, .mp4) per input (never\n"
                   "over an input)") +
         HelpEntry(ListSynopsis(kFormatChoice),
                   "the format for -o -, a folder or a name without .gif, .webp or\n"
                   ".mp4 (default " +
                       DefaultName(kFormatChoice) +
                       "); contradicting the name's extension is an error") +
         HelpEntry(
             ToggleSpelling(kLosslessChoice, true) + ", " + ToggleSpelling(kLosslessChoice, false),
             "WebP: exact pixels, or smaller lossy ones (default " +
                 ToggleSpelling(kLosslessChoice, kLosslessChoice.Default) +
                 ");\nthe colours apply to the GIF only") +
         HelpEntry(std::string("--") + kCrfChoice.Option + " N",
                   "MP4: H.264's constant rate factor, " + std::to_string(kCrfChoice.Min) +
                       " (best, largest) to " + std::to_string(kCrfChoice.Max) + " (default " +
                       std::to_string(kCrfChoice.Default) +
                       "); an MP4 is\nH.264 in yuv420p with the index in front and no "
                       "sound, its sides\nrounded down to even, its pictures at their own "
                       "times; it plays\nonce, and the colours and --loop mean nothing "
                       "to it; the encoder is libx264\nor FFmpeg's preferred one, or the "
                       "first that opens of those named\nin CLIPMINT_H264_ENCODERS "
                       "(commas between)") +
         HelpEntry("-j, --jobs N",
                   "exports at once for several inputs, one decoder each (default: the\n"
                   "number of cores); a summary lists each input's result") +
         HelpEntry("--start T, --end T",
                   "the clip: from the first picture at or after the start to the last\n"
                   "picture at or before the end; T in seconds (2.5) or HH:MM:SS.mmm\n"
                   "(default: the whole video)") +
         HelpEntry("--crop WxH+X+Y",
                   "keep only the W x H rectangle whose top left corner is X, Y, in the\n"
                   "pixels the video shows (turned and with its pixel aspect, as --info\n"
                   "says); the sizes then work on the crop. Not wholly inside the\n"
                   "picture: refused") +
         HelpEntry(ListSynopsis(kSizeChoice) + "|WxH",
                   "percentage of the video's size (default " + DefaultName(kSizeChoice) +
                       "), or WxH in pixels\n"
                       "(0 for a side keeps the video's size on that side)") +
         HelpEntry(ListSynopsis(kResizeChoice),
                   "how a WxH size is reached (default " + DefaultName(kResizeChoice) + ")") +
         HelpEntry(ListSynopsis(kSpeedChoice),
                   "playback speed in percent (default " + DefaultName(kSpeedChoice) + ")") +
         HelpEntry(ListSynopsis(keep), "write one picture in " + std::string(keep.CountName) +
                                           ", " + CountRange(keep) + " (default " +
                                           DefaultName(keep) + ")") +
         HelpEntry(ListSynopsis(kColorChoice),
                   "colours per frame (default " + DefaultName(kColorChoice) + ")") +
         HelpEntry(ToggleSpelling(kLoopChoice, true) + ", " + ToggleSpelling(kLoopChoice, false),
                   "play endlessly, or hold the last picture (default " +
                       ToggleSpelling(kLoopChoice, kLoopChoice.Default) + ")") +
         HelpEntry(ListSynopsis(kDirectionChoice),
                   "the pictures as recorded, backward, or forward then backward\n"
                   "(bounce: a loop without a jump; played once, backward and bounce\n"
                   "end on the first picture) (default " +
                       DefaultName(kDirectionChoice) + ")") +
         HelpEntry("--caption TEXT",
                   "a line of text on every frame (a line break in TEXT starts\n"
                   "another line), drawn at the GIF's size in a font that covers\n"
                   "Chinese and Japanese too") +
         HelpEntry(
             ListSynopsis(kCaptionPositionChoice),
             "where the caption stands (default " + DefaultName(kCaptionPositionChoice) + ")") +
         HelpEntry(std::string("--") + kCaptionSizeChoice.Option + " PERCENT",
                   "the caption's height as a share of the GIF's, from " +
                       std::to_string(kCaptionSizeChoice.Min) + " to " +
                       std::to_string(kCaptionSizeChoice.Max) + "\n(default " +
                       std::to_string(kCaptionSizeChoice.Default) + ")") +
         HelpEntry(std::string("--") + kCaptionColorChoice.Option + " COLOUR",
                   "#RRGGBB or " + ColorNames(47) +
                       "\n(default white, with a dark outline; a dark colour gets a\nlight one)") +
         HelpEntry(std::string("--") + kBestQualityChoice.Option + " " +
                       kBestQualityChoice.Words[0] + "|" + kBestQualityChoice.Words[1],
                   ToggleWords(kBestQualityChoice) +
                       ": proper scaling, libimagequant\n"
                       "palettes with dithering, frames that store only what changed;\n"
                       "smaller and truer GIFs, slower to make") +
         HelpEntry(std::string("--") + kLossyChoice.Option + " N",
                   "lossy LZW, from " + std::to_string(kLossyChoice.Min) +
                       " (off, the default) to " + std::to_string(kLossyChoice.Max) +
                       ": pixels in busy parts may move a\n"
                       "little in colour so that the GIF gets smaller (30: light, 60:\n"
                       "strong); flat areas and edges stay as they are (GIF only); in\n"
                       "best quality still areas also keep older pixels longer and, above\n"
                       "60, palettes may have fewer colours") +
         HelpEntry("--max-size BYTES",
                   "keep the GIF at or below BYTES; units k = 1000, M = 1000000,\n"
                   "Ki = 1024, Mi = 1048576 (500k, 2M, 1.5Mi; fractions round down):\n"
                   "raises the lossy level in steps of 2 to 60, then lowers\n"
                   "the size in steps of 1 % (aspect kept), then keeps fewer\n"
                   "pictures, fewer colours and at last --lossy 100, keeping the\n"
                   "other choices; aims just under the limit and prints what it\n"
                   "chose (GIF only)") +
         HelpEntry(ListSynopsis(kFitForChoice),
                   "keep the GIF within a service's limit, as --max-size does (with\n"
                   "both, the smaller limit holds); none (the default), or as their\n"
                   "users quote them in 2026 (services change their limits):" +
                       FitTargetsText()) +
         HelpEntry("--estimate",
                   "print the size, frames and duration the file would have; write\n"
                   "nothing; with --max-size or --fit-for, the choice the limit's\n"
                   "search would try first, found by estimates alone (the export\n"
                   "checks the real size and may take another); exit 7 where\n"
                   "even the smallest choice's estimate exceeds the limit") +
         HelpEntry("--json",
                   "one JSON object per line on standard output (standard error with\n"
                   "-o -): progress events {\"event\":\"progress\",...} and a final\n"
                   "{\"event\":\"result\",...} with file, bytes, frames, width, height,\n"
                   "duration_cs (the sum of the frames' delays, the held last picture\n"
                   "of --no-loop aside), delay_min_cs and delay_max_cs (the shortest\n"
                   "and longest of those delays) and the settings used") +
         HelpEntry("-q, --quiet",
                   "no progress bar and no progress events (the result line stays)") +
         HelpEntry("--info",
                   "describe the video (displayed size, stored size and pixel aspect,\n"
                   "rotation, rate, duration, pictures) and exit") +
         HelpEntry("-h, --help", "show this help and exit") +
         HelpEntry("--", "ends the options: an input named -clip.mp4 follows it") +
         "\n"
         "Exit status:\n"
         "  0    done\n"
         "  1    other failure\n"
         "  2    bad arguments, or a GIF size too large to make\n"
         "  3    the input is not a readable video\n"
         "  4    the FFmpeg libraries cannot be loaded\n"
         "  5    no picture in the clip\n"
         "  6    the output cannot be written, or is not a file; or writing to standard\n"
         "       output failed (a full disk, a closed descriptor)\n"
         "  7    --max-size or --fit-for cannot be met, not even with the smallest\n       "
         "choice:\n"
         "       " +
         std::string(kSizeLimitFloor) +
         "\n"
         "  130  cancelled (Ctrl-C); the GIF holds the frames written so far\n"
         "With several inputs: the status of the first input, in command-line order, that "
         "failed.\n";
}

}  // namespace

const std::string& UsageText() {
  // Built on the first call and kept in a function-local static. C++ initializes that static once,
  // even when threads race, and the returned reference stays valid for the rest of the program.
  static const std::string usage = MakeUsage();
  return usage;
}

namespace {

std::optional<int64_t> ParseInt(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars accepts a leading '-' but no '+' or whitespace. It reports result_out_of_range when
  // the value does not fit in int64_t.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be consumed, so "12a" fails. "-5" passes, and callers check the range
  // themselves.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// Decimal digits with an optional fraction, as microseconds times `unit`.
std::optional<int64_t> ParseDecimal(const std::string& text, int64_t unitUs) {
  const size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
  // Rejects "" and "." (no digits on either side). ".5" passes with an empty whole part.
  if (whole.empty() && frac.empty()) return std::nullopt;
  auto digits = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // Rejects signs, spaces and a trailing dot, such as "5.".
  if (!digits(whole) || !digits(frac) || (dot != std::string::npos && frac.empty()))
    return std::nullopt;
  // Twelve digits times the microseconds of a second (10^6) stay below 10^18, within int64_t.
  if (whole.size() > 12) return std::nullopt;
  // ParseInt cannot fail here: `whole` is non-empty, all digits and at most 12 long.
  int64_t us = (whole.empty() ? 0 : *ParseInt(whole)) * unitUs;
  // Fractions finer than a microsecond are dropped.
  int64_t scale = unitUs / 10;
  // The first fraction digit is worth unitUs / 10. "2.5" with unitUs 1,000,000 gives 2,000,000 + 5
  // * 100,000 = 2,500,000. In "1.2345678" the seventh digit and later meet a scale of 0 and are
  // ignored.
  for (char c : frac) {
    if (scale == 0) break;
    us += (c - '0') * scale;
    scale /= 10;
  }
  return us;
}

}  // namespace

std::optional<int64_t> ParseByteSize(const std::string& text) {
  // The unit as written, with or without a final B: SI k and M as file managers count, binary
  // Ki and Mi for those who count in powers of two.
  struct TUnit {
    const char* Suffix;
    int64_t Bytes;
  };
  // The empty suffix matches any text, so it must stay last: it gives a bare number the unit 1.
  // "K" and "k" are both accepted as 1000.
  static constexpr TUnit kUnits[] = {{"Ki", 1024}, {"Mi", 1024 * 1024}, {"k", 1000},
                                     {"K", 1000},  {"M", 1000000},      {"", 1}};
  std::string number = text;
  // Only one final uppercase B is dropped, so "KiB", "kB" and "2MB" parse. "B" alone leaves
  // nothing and fails the digit check below.
  if (!number.empty() && number.back() == 'B') number.pop_back();
  int64_t unit = 1;
  for (const TUnit& u : kUnits) {
    const std::string suffix = u.Suffix;
    if (number.size() >= suffix.size() &&
        number.compare(number.size() - suffix.size(), suffix.size(), suffix) == 0) {
      number.resize(number.size() - suffix.size());
      unit = u.Bytes;
      break;
    }
  }
  const size_t dot = number.find('.');
  const std::string whole = number.substr(0, dot);
  const std::string fraction = dot == std::string::npos ? "" : number.substr(dot + 1);
  auto digits = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // A missing number ("k"), a trailing dot ("2.M"), a sign, an unknown unit ("2G" leaves "2G") or
  // more than 15 digits in all are rejected.
  if ((whole.empty() && fraction.empty()) || (dot != std::string::npos && fraction.empty()) ||
      !digits(whole) || !digits(fraction) || whole.size() + fraction.size() > 15)
    return std::nullopt;
  // Exact: the fraction's digits times the unit, divided once and rounded down, so 0.5k is 500
  // bytes and 1.5Mi 1,572,864. 15 digits times a unit of 2^20 stays within 2^70 in 128 bits.
  unsigned __int128 scale = 1;
  // scale is 10 to the number of fraction digits, so fraction * unit / scale is the fraction's
  // exact worth in bytes.
  for (size_t i = 0; i < fraction.size(); ++i) scale *= 10;
  // Example "1.5Mi": 1 * 1,048,576 plus 5 * 1,048,576 / 10 = 524,288 gives 1,572,864. "0.0001k"
  // gives 1 * 1000 / 10000 = 0.
  const unsigned __int128 bytes =
      static_cast<unsigned __int128>(whole.empty() ? 0 : *ParseInt(whole)) * unit +
      static_cast<unsigned __int128>(fraction.empty() ? 0 : *ParseInt(fraction)) * unit / scale;
  // Zero is refused, including fractions that round down to nothing. So is anything past int64_t,
  // which 15 digits in Mi can reach (999999999999999Mi).
  if (bytes == 0 || bytes > static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()))
    return std::nullopt;
  return static_cast<int64_t>(bytes);
}

std::optional<int64_t> ParseTimeUs(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t colon = text.find(':', from);
    // With no colon left, colon - from wraps around, and substr stops at the end of the text, so
    // the last part takes the rest. An empty text gives one empty part, which ParseDecimal
    // refuses.
    parts.push_back(text.substr(from, colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  // At most two colons, so "1:2:3:4" is refused.
  if (parts.size() > 3) return std::nullopt;
  // HH:MM:SS, MM:SS or SS; only the seconds take a fraction.
  static constexpr int64_t kUnits[] = {3600000000LL, 60000000LL};
  const size_t fields = parts.size() - 1;
  int64_t total = 0;
  for (size_t i = 0; i < fields; ++i) {
    const std::string& p = parts[i];
    // Minutes and seconds are not capped at 59: "1:90" is 150 seconds. Nine-digit fields keep
    // hours, minutes and seconds together below about 4.7 * 10^18, inside int64_t.
    if (p.empty() || p.size() > 9 || !std::all_of(p.begin(), p.end(), ::isdigit))
      return std::nullopt;
    // With two fields (HH:MM:SS), i = 0 and 1 pick hours and minutes. With one (MM:SS), i = 0
    // picks minutes. Example: "01:02:03.5" gives 3,600,000,000 + 120,000,000 + 3,500,000 =
    // 3,723,500,000.
    total += *ParseInt(p) * kUnits[i + 2 - fields];
  }
  // The last part goes through ParseDecimal, so only it may carry a fraction, and digits finer
  // than a microsecond are dropped.
  const auto seconds = ParseDecimal(parts.back(), 1000000);
  if (!seconds) return std::nullopt;
  return total + *seconds;
}

namespace {

// getopt_long's codes of the options without a short form.
enum TOptionCode : int {
  kInput = 1,  // getopt_long's code of an argument that is no option
  // Codes from 256 up cannot collide with a short option's character or with the ':' and '?' that
  // getopt_long returns for errors.
  kStart = 256,
  kEnd,
  kInfo,
  kEstimate,
  kJson,
  kMaxSize,
  kSize,
  kResize,
  kSpeed,
  kKeepEvery,
  kColors,
  kLoop,
  kNoLoop,
  kQuality,
  kFormat,
  kLossless,
  kNoLossless,
  kLossy,
  kCrop,
  kDirection,
  kFitFor,
  kCrf,
  kCaption,
  kCaptionPosition,
  kCaptionSize,
  kCaptionColor,
};

// The item of `list` that `text` names, or nullopt. A named number may carry a percent sign
// ("50%"), except a count, which is a plain number.
std::optional<int32_t> ListPosition(const TListChoice& list, std::string text) {
  // Words are matched exactly, case included; "Fast" does not name "fast".
  if (!list.Words.empty()) {
    const auto it = std::find(list.Words.begin(), list.Words.end(), text);
    if (it == list.Words.end()) return std::nullopt;
    return static_cast<int32_t>(it - list.Words.begin());
  }
  // `text` is a copy, so dropping the percent sign leaves the caller's value alone. For a count
  // list, "3%" is left as it is and fails to parse.
  if (!list.CountName && !text.empty() && text.back() == '%') text.pop_back();
  const auto v = ParseInt(text);
  if (!v) return std::nullopt;
  // The number must be one of the listed values exactly; a value between two entries is refused.
  const auto it = std::find(list.Numbers.begin(), list.Numbers.end(), *v);
  if (it == list.Numbers.end()) return std::nullopt;
  return static_cast<int32_t>(it - list.Numbers.begin());
}

// "expected 4, 8, 16, 32, 64, 128 or 256", "expected a number from 1 to 10".
std::string Expected(const TListChoice& list) {
  if (list.CountName) return "expected a number from " + CountRange(list);
  return "expected " + ItemNames(list, ", ", " or ");
}

// The format of the output: the one its extension names, else --format's (the default without
// it). A folder names none: its files take the format's extension.
bool ChooseFormat(TCliOptions& o, bool formatGiven, std::string& error) {
  // No named format (a folder, "-", a name without a known extension) leaves FormatIndex as
  // --format set it, or at its default.
  const std::optional<int32_t> named = FormatOfName(o.Output);
  if (!named) return true;
  // Only an explicit --format can conflict; without it the extension simply replaces the default.
  // Example: -o a.webp with --format naming another format is an error.
  if (formatGiven && *named != o.Controls.FormatIndex) {
    error = "--format " + ItemName(kFormatChoice, o.Controls.FormatIndex) + " contradicts '" +
            o.Output + "'";
    return false;
  }
  o.Controls.FormatIndex = *named;
  return true;
}

}  // namespace

std::optional<int32_t> FormatOfName(const std::string& name) {
  std::error_code ec;
  // A trailing slash or an existing directory means a folder, which names no format. The
  // error_code overload does not throw, and a missing path is simply no directory.
  if (name.empty() || name.back() == '/' || std::filesystem::is_directory(name, ec))
    return std::nullopt;
  const std::string extension = std::filesystem::path(name).extension().string();
  if (extension.empty()) return std::nullopt;
  // extension() keeps the leading dot ("a.gif" gives ".gif"), which substr(1) drops before the
  // lookup.
  const int32_t format = FormatOfExtension(std::string_view(extension).substr(1));
  // A negative result from FormatOfExtension means an extension no format claims.
  if (format < 0) return std::nullopt;
  return format;
}

std::string FormatExtension(int32_t formatIndex) {
  // The format's word doubles as its file extension, with a dot in front.
  return std::string(".") +
         kFormatChoice.Words[static_cast<size_t>(kFormatChoice.Clamp(formatIndex))];
}

std::optional<TCliOptions> ParseCliArgs(const std::vector<std::string>& args, std::string& error) {
  TCliOptions o;
  // Follows the last --size only: a later percentage resets it, so "--size 10x10 --size 50" no
  // longer allows --resize.
  bool sizeIsCustom = false;
  bool resizeGiven = false;
  bool loopGiven = false;
  bool formatGiven = false;

  // longOptions keeps pointers into these strings through c_str(), so they must stay alive for the
  // whole scan. They do, as locals of this function.
  const std::string noLoop = ToggleSpelling(kLoopChoice, false).substr(2);
  const std::string noLossless = ToggleSpelling(kLosslessChoice, false).substr(2);
  // kColorOptionAlias is a second name for the same code, so both spellings fill ColorIndex.
  const option longOptions[] = {
      {"output", required_argument, nullptr, 'o'},
      {"jobs", required_argument, nullptr, 'j'},
      {"quiet", no_argument, nullptr, 'q'},
      {"help", no_argument, nullptr, 'h'},
      {"start", required_argument, nullptr, kStart},
      {"end", required_argument, nullptr, kEnd},
      {"info", no_argument, nullptr, kInfo},
      {"estimate", no_argument, nullptr, kEstimate},
      {"json", no_argument, nullptr, kJson},
      {"max-size", required_argument, nullptr, kMaxSize},
      {kSizeChoice.Option, required_argument, nullptr, kSize},
      {kResizeChoice.Option, required_argument, nullptr, kResize},
      {kSpeedChoice.Option, required_argument, nullptr, kSpeed},
      {kFrameCountChoice.Option, required_argument, nullptr, kKeepEvery},
      {kColorChoice.Option, required_argument, nullptr, kColors},
      {kColorOptionAlias, required_argument, nullptr, kColors},
      {kLoopChoice.Option, no_argument, nullptr, kLoop},
      {noLoop.c_str(), no_argument, nullptr, kNoLoop},
      {kBestQualityChoice.Option, required_argument, nullptr, kQuality},
      {kFormatChoice.Option, required_argument, nullptr, kFormat},
      {kLosslessChoice.Option, no_argument, nullptr, kLossless},
      {noLossless.c_str(), no_argument, nullptr, kNoLossless},
      {kLossyChoice.Option, required_argument, nullptr, kLossy},
      {"crop", required_argument, nullptr, kCrop},
      {kDirectionChoice.Option, required_argument, nullptr, kDirection},
      {kFitForChoice.Option, required_argument, nullptr, kFitFor},
      {kCrfChoice.Option, required_argument, nullptr, kCrf},
      {"caption", required_argument, nullptr, kCaption},
      {kCaptionPositionChoice.Option, required_argument, nullptr, kCaptionPosition},
      {kCaptionSizeChoice.Option, required_argument, nullptr, kCaptionSize},
      {kCaptionColorChoice.Option, required_argument, nullptr, kCaptionColor},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long takes the arguments in order ("-"), every argument that is no option coming
  // back as kInput, so that the element each answer concerns is the one at optind before the
  // call; ":" reports a missing value apart from an unknown option.
  std::vector<std::string> storage(args);
  // getopt_long needs mutable char* arguments, so they point into the copies in `storage`, which
  // outlive the scan. A program name fills argv[0] because scanning starts at index 1.
  std::vector<char*> argv{const_cast<char*>("clipmint-cli")};
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The trailing nullptr is not counted in argc.
  const int argc = static_cast<int>(argv.size()) - 1;
  optind = 0;  // a fresh scan, also when parsing twice in one process
  // Stops getopt_long from printing its own messages; the messages are built in `error` below
  // instead.
  opterr = 0;

  for (;;) {
    // optind is 0 before the first call, and the first real argument is at 1.
    const int at = std::max(optind, 1);
    const int code = getopt_long(argc, argv.data(), "-:o:j:qh", longOptions, nullptr);
    if (code == -1) break;
    // The option as typed: a long one without its value, a short one on its own.
    const std::string element = at < argc ? argv[static_cast<size_t>(at)] : "";
    const bool isLong = element.rfind("--", 0) == 0;
    // optopt names the short option of an error only.
    const int shortName = code == ':' || code == '?' ? optopt : code;
    // For a long option this is the text as typed up to '=', so "--speed=75" reports "--speed". An
    // abbreviation that getopt_long accepts is reported the way it was typed.
    const std::string arg = isLong ? element.substr(0, element.find('='))
                                   : std::string("-") + static_cast<char>(shortName);
    // For kInput, optarg is the input itself rather than an option's value.
    const std::string value = optarg && code != kInput ? optarg : "";
    auto bad = [&](const std::string& what) {
      // Sets `error` and returns nullopt. Written as "return bad(...)" it ends ParseCliArgs,
      // because nullopt converts to the function's result type.
      error = "invalid " + arg + " '" + value + "': " + what;
      return std::nullopt;
    };
    // Takes the value's position in the list, or says what the list holds.
    auto list = [&](const TListChoice& choice, int32_t& position) {
      // On failure, bad() has already filled `error`, so the caller only returns nullopt.
      const std::optional<int32_t> p = ListPosition(choice, value);
      if (p)
        position = *p;
      else
        bad(Expected(choice));
      return p.has_value();
    };
    // Takes the value as a number in the choice's range, or says what the range is.
    auto range = [&](const TRangeChoice& choice, int32_t& number) {
      // Anything that does not parse, or lies outside Min..Max, sets an error naming the inclusive
      // range.
      const auto n = ParseInt(value);
      const bool ok = n && *n >= choice.Min && *n <= choice.Max;
      if (ok)
        number = static_cast<int32_t>(*n);
      else
        bad("expected a number from " + std::to_string(choice.Min) + " to " +
            std::to_string(choice.Max));
      return ok;
    };

    switch (code) {
      case kInput:
        // Inputs are kept in command-line order, which the summary and the exit status of several
        // inputs follow.
        o.Inputs.push_back(optarg);
        break;
      case ':':
        // Reported as ':' rather than '?' because the option string starts with "-:".
        error = arg + " needs a value";
        return std::nullopt;
      case '?':
        // optopt names a known long option given a value it does not take.
        error = isLong && optopt ? arg + " takes no value"
                                 : "unknown option " + (isLong ? arg : element);
        return std::nullopt;
      case 'h':
        o.Help = true;
        break;
      case kInfo:
        o.Info = true;
        break;
      case 'q':
        o.Quiet = true;
        break;
      case kEstimate:
        o.Estimate = true;
        break;
      case kJson:
        o.Json = true;
        break;
      case kMaxSize: {
        // Examples: "500k" is 500,000 bytes, "1.5Mi" is 1,572,864, and "0" is refused.
        const auto bytes = ParseByteSize(value);
        if (!bytes)
          return bad(
              "expected a number of bytes, optionally with k, M, Ki or Mi (2M, 500k, 1.5Mi)");
        o.MaxSizeBytes = *bytes;
        break;
      }
      case kLoop:
      case kNoLoop:
        // Repeating the same toggle is accepted; only "--loop" together with "--no-loop", in
        // either order, is an error.
        if (loopGiven && o.Controls.Loop != (code == kLoop)) {
          error = ToggleSpelling(kLoopChoice, true) + " and " + ToggleSpelling(kLoopChoice, false) +
                  " exclude each other";
          return std::nullopt;
        }
        loopGiven = true;
        o.Controls.Loop = code == kLoop;
        break;
      case 'o':
        // A later -o replaces an earlier one; only an empty name is refused here.
        if (value.empty()) return bad("empty file name");
        o.Output = value;
        break;
      case 'j': {
        const auto n = ParseInt(value);
        if (!n || *n < 1 || *n > kMaxJobs)
          return bad("expected a number from 1 to " + std::to_string(kMaxJobs));
        o.Jobs = static_cast<int32_t>(*n);
        break;
      }
      case kCrop:
        // The result is stored before it is tested, so a failed crop leaves no earlier crop
        // behind, and the parse ends anyway.
        o.Crop = ParseCropGeometry(value);
        if (!o.Crop) return bad("expected WxH+X+Y, e.g. 600x400+100+50");
        break;
      case kStart:
      case kEnd: {
        const auto t = ParseTimeUs(value);
        // Start and end are stored in microseconds; their order is checked only after every option
        // has been read.
        if (!t) return bad("expected seconds (2.5) or HH:MM:SS.mmm");
        (code == kStart ? o.StartUs : o.EndUs) = *t;
        break;
      }
      case kSize: {
        // A value with no 'x' or 'X' is a percentage from the size list.
        const size_t x = value.find_first_of("xX");
        if (x == std::string::npos) {
          if (!list(kSizeChoice, o.Controls.SizeIndex))
            return bad("expected " + ItemNames(kSizeChoice, ", ", ", ") + " or WxH");
          sizeIsCustom = false;
          break;
        }
        // Any side a GIF can have, wider than the window's fields.
        const auto w = ParseInt(value.substr(0, x));
        const auto h = ParseInt(value.substr(x + 1));
        if (!w || !h || *w < 0 || *h < 0 || *w > kGifMaxSide || *h > kGifMaxSide)
          return bad("expected WxH with sides from 0 to " + std::to_string(kGifMaxSide));
        o.Controls.SizeIndex = kSizeCustomIndex;
        o.Controls.CustomWidth = static_cast<int32_t>(*w);
        o.Controls.CustomHeight = static_cast<int32_t>(*h);
        sizeIsCustom = true;
        break;
      }
      case kResize:
        // resizeGiven lets the checks after the loop refuse --resize without a custom size.
        if (!list(kResizeChoice, o.Controls.ResizeIndex)) return std::nullopt;
        resizeGiven = true;
        break;
      case kSpeed:
        if (!list(kSpeedChoice, o.Controls.SpeedIndex)) return std::nullopt;
        break;
      case kKeepEvery:
        if (!list(kFrameCountChoice, o.Controls.FrameCountIndex)) return std::nullopt;
        break;
      case kColors:
        if (!list(kColorChoice, o.Controls.ColorIndex)) return std::nullopt;
        break;
      case kDirection:
        if (!list(kDirectionChoice, o.Controls.DirectionIndex)) return std::nullopt;
        break;
      case kFitFor:
        if (!list(kFitForChoice, o.Controls.FitForIndex)) return std::nullopt;
        break;
      case kCaption:
        // The caption is kept as typed; an empty value is accepted too.
        o.Controls.CaptionText = value;
        break;
      case kCaptionPosition:
        if (!list(kCaptionPositionChoice, o.Controls.CaptionPositionIndex)) return std::nullopt;
        break;
      case kCaptionSize: {
        const auto n = ParseInt(
            value.empty() || value.back() != '%' ? value : value.substr(0, value.size() - 1));
        if (!n || *n < kCaptionSizeChoice.Min || *n > kCaptionSizeChoice.Max)
          return bad(NumberRange(kCaptionSizeChoice));
        o.Controls.CaptionSize = static_cast<int32_t>(*n);
        break;
      }
      case kCaptionColor: {
        const auto rgb = ParseColor(value);
        if (!rgb) return bad("expected #RRGGBB or a colour name (" + ColorNames() + ")");
        o.Controls.CaptionColor = *rgb;
        break;
      }
      case kFormat:
        if (!list(kFormatChoice, o.Controls.FormatIndex)) return std::nullopt;
        formatGiven = true;
        break;
      case kLossless:
      case kNoLossless:
        // Unlike --loop, the two spellings may be mixed, and the last one given wins.
        o.Controls.Lossless = code == kLossless;
        break;
      case kLossy:
        if (!range(kLossyChoice, o.Controls.Lossy)) return std::nullopt;
        break;
      case kCrf:
        if (!range(kCrfChoice, o.Controls.Crf)) return std::nullopt;
        break;
      case kQuality: {
        const auto& words = kBestQualityChoice.Words;
        // Words[0] turns best quality off and Words[1] turns it on; any other word is refused.
        if (value != words[0] && value != words[1])
          return bad(std::string("expected ") + words[0] + " or " + words[1]);
        o.Controls.BestQuality = value == words[1];
        break;
      }
      default:
        break;
    }
  }
  // After "--" every argument is an input, even one that starts with a dash.
  for (int i = optind; i < argc; ++i) o.Inputs.push_back(argv[static_cast<size_t>(i)]);

  // --help skips every later check, even a missing input.
  if (o.Help) return o;
  if (o.Inputs.empty()) {
    error = "no input file";
    return std::nullopt;
  }
  // --info needs only the inputs; output, format and limits are not checked.
  if (o.Info) return o;
  if (o.Estimate && !o.Output.empty()) {
    error = "--estimate writes no file; leave out -o";
    return std::nullopt;
  }
  // Names the option that set a size limit. --max-size wins when both are set, and FitFor's
  // default index means no service.
  const char* limit = o.MaxSizeBytes                                    ? "--max-size"
                      : o.Controls.FitForIndex != kFitForChoice.Default ? "--fit-for"
                                                                        : nullptr;
  if (o.Output.empty() && !o.Estimate) {
    error = "no output file (-o OUTPUT.gif)";
    return std::nullopt;
  }
  // Must run once the output is known and before the GIF-only check, since the extension can
  // change FormatIndex.
  if (!ChooseFormat(o, formatGiven, error)) return std::nullopt;
  if (limit && o.Controls.FormatIndex != kFormatGif) {
    error = std::string(limit) + " applies to GIF output only";
    return std::nullopt;
  }
  if (resizeGiven && !sizeIsCustom) {
    error = "--resize applies to --size WxH only";
    return std::nullopt;
  }
  // Checked only when both are given; equal times pass.
  if (o.StartUs && o.EndUs && *o.StartUs > *o.EndUs) {
    error = "--start lies after --end";
    return std::nullopt;
  }
  return o;
}

}  // namespace clipmint::cli
