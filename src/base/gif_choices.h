// The choices of the GIF section, each described once: the design texts of its list (their
// number is the list's size; language files replace the texts, so only positions matter outside
// the window), what clipmint-cli calls each item, the key Options.ini keeps it under, the
// position of a first run and the range of a number. The window builds its controls from this,
// Options.ini and the command line read and write by it, the export reads positions by it, and
// --help (and so the man page and the shell completion) shows its spellings and defaults.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace clipmint {

// A list of the window (a combo box or a radio group).
struct TListChoice {
  const char* IniKey;                  // in the [GIF] section of Options.ini
  const char* Option;                  // clipmint-cli's long option, without "--"
  std::span<const char* const> Items;  // design texts, in English
  // What the command line calls each item: a number (Words empty) or a word. Items past the end
  // of both have no name there (the size list's "Custom": the command line gives a width and a
  // height instead).
  std::span<const int32_t> Numbers = {};
  std::span<const char* const> Words = {};
  int32_t Default;  // position on a first run
  // Set when the numbers count something: the command line then takes one plain number and
  // --help names it so ("--keep-every N"); otherwise it lists the items' names.
  const char* CountName = nullptr;
  bool AllowsNone = false;  // a radio group: -1, nothing chosen, is kept in Options.ini

  constexpr int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  // A position pulled into the list, so that the list always has a choice.
  constexpr int32_t Clamp(int32_t position) const { return std::clamp(position, 0, Count() - 1); }
  // A stored position as the control can hold it.
  constexpr int32_t ClampStored(int32_t position) const {
    return std::clamp(position, AllowsNone ? -1 : 0, Count() - 1);
  }
};

// A check box.
struct TToggleChoice {
  const char* IniKey;
  const char* Option;  // clipmint-cli's long option, without "--"
  // The command line's words for off and on ("--quality standard|best"); none: the option
  // itself means on and its "no-" form off ("--loop", "--no-loop").
  std::span<const char* const> Words = {};
  bool Default;
};

// A number field.
struct TRangeChoice {
  const char* IniKey;
  int32_t Min;
  int32_t Max;
  int32_t Default;
  const char* Option = nullptr;  // clipmint-cli's long option, without "--"; none: window only

  constexpr int32_t Clamp(int32_t value) const { return std::clamp(value, Min, Max); }
};

namespace gif_choice_lists {
inline constexpr const char* kSize[] = {"100%", "50%", "33%", "25%", "20%", "Custom"};
inline constexpr int32_t kSizePercents[] = {100, 50, 33, 25, 20};
inline constexpr const char* kSpeed[] = {"50%",  "60%",  "70%",  "80%",  "90%",  "100%", "110%",
                                         "120%", "130%", "140%", "150%", "180%", "200%"};
inline constexpr int32_t kSpeedPercents[] = {50,  60,  70,  80,  90,  100, 110,
                                             120, 130, 140, 150, 180, 200};
inline constexpr const char* kFrameCount[] = {
    "Original video", "1/2", "1/3", "1/4", "1/5", "1/6", "1/7", "1/8", "1/9", "1/10"};
inline constexpr int32_t kKeepEvery[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
inline constexpr const char* kColor[] = {"4 color",  "8 color",   "16 color", "32 color",
                                         "64 color", "128 color", "256 color"};
inline constexpr int32_t kColors[] = {4, 8, 16, 32, 64, 128, 256};
inline constexpr const char* kResize[] = {"Stretch", "Fit", "Cut"};
inline constexpr const char* kResizeWords[] = {"stretch", "fit", "cut"};
inline constexpr const char* kQualityWords[] = {"standard", "best"};
inline constexpr const char* kFormat[] = {"GIF Image", "WebP Image", "MP4 Video"};
// Also the file name extensions, after a dot.
inline constexpr const char* kFormatWords[] = {"gif", "webp", "mp4"};
inline constexpr const char* kDirection[] = {"Forward", "Backward", "Back and forth"};
inline constexpr const char* kDirectionWords[] = {"forward", "backward", "bounce"};
// Every item the command line can name has its name: an item added to a list needs one too.
static_assert(std::size(kSize) == std::size(kSizePercents) + 1);  // "Custom" is WxH there
static_assert(std::size(kSpeed) == std::size(kSpeedPercents));
static_assert(std::size(kFrameCount) == std::size(kKeepEvery));
static_assert(std::size(kColor) == std::size(kColors));
static_assert(std::size(kResize) == std::size(kResizeWords));
static_assert(std::size(kFormat) == std::size(kFormatWords));
static_assert(std::size(kDirection) == std::size(kDirectionWords));
inline constexpr const char* kCaptionPosition[] = {"Top", "Bottom"};
inline constexpr const char* kCaptionPositionWords[] = {"top", "bottom"};
static_assert(std::size(kCaptionPosition) == std::size(kCaptionPositionWords));
}  // namespace gif_choice_lists

// ComboBoxSize: the video's size divided by 1 ... 5, or "Custom" (always the last item).
inline constexpr TListChoice kSizeChoice{.IniKey = "Size",
                                         .Option = "size",
                                         .Items = gif_choice_lists::kSize,
                                         .Numbers = gif_choice_lists::kSizePercents,
                                         .Default = 4};
inline constexpr int32_t kSizeCustomIndex = kSizeChoice.Count() - 1;
// ComboBoxSpeed: the speed factor in percent.
inline constexpr TListChoice kSpeedChoice{.IniKey = "Speed",
                                          .Option = "speed",
                                          .Items = gif_choice_lists::kSpeed,
                                          .Numbers = gif_choice_lists::kSpeedPercents,
                                          .Default = 5};
// ComboBoxFrameCount: every picture, or every 2nd ... 10th.
inline constexpr TListChoice kFrameCountChoice{.IniKey = "FrameCount",
                                               .Option = "keep-every",
                                               .Items = gif_choice_lists::kFrameCount,
                                               .Numbers = gif_choice_lists::kKeepEvery,
                                               .Default = 3,
                                               .CountName = "N"};
// ComboBoxColor: 2^(position + 2) colours.
inline constexpr TListChoice kColorChoice{.IniKey = "Color",
                                          .Option = "colors",
                                          .Items = gif_choice_lists::kColor,
                                          .Numbers = gif_choice_lists::kColors,
                                          .Default = 4};
inline constexpr const char* kColorOptionAlias = "colours";
// RadioGroupResize: how a custom size is met.
inline constexpr TListChoice kResizeChoice{.IniKey = "SizeType",
                                           .Option = "resize",
                                           .Items = gif_choice_lists::kResize,
                                           .Words = gif_choice_lists::kResizeWords,
                                           .Default = 0,
                                           .AllowsNone = true};
// SpinEditWidth and SpinEditHeight, used with "Custom" only; 0 stands for the video's own side.
inline constexpr TRangeChoice kCustomWidthChoice{"Width", 0, 10000, 0};
inline constexpr TRangeChoice kCustomHeightChoice{"Height", 0, 10000, 0};
// The Loop check box: play endlessly, or hold the last picture.
inline constexpr TToggleChoice kLoopChoice{"Loop", "loop", {}, true};
// The Best quality check box.
inline constexpr TToggleChoice kBestQualityChoice{"BestQuality", "quality",
                                                  gif_choice_lists::kQualityWords, false};

// The output format: what the file is, and the extension that names it.
inline constexpr TListChoice kFormatChoice{.IniKey = "Format",
                                           .Option = "format",
                                           .Items = gif_choice_lists::kFormat,
                                           .Words = gif_choice_lists::kFormatWords,
                                           .Default = 0};
inline constexpr int32_t kFormatGif = 0;
inline constexpr int32_t kFormatWebp = 1;
inline constexpr int32_t kFormatMp4 = 2;
// The format a file name's extension (after its last dot, any case) names, as a kFormatChoice
// position; -1 for any other.
inline int32_t FormatOfExtension(std::string_view extension) {
  for (int32_t i = 0; i < kFormatChoice.Count(); ++i) {
    const std::string_view word = kFormatChoice.Words[static_cast<size_t>(i)];
    if (std::equal(extension.begin(), extension.end(), word.begin(), word.end(),
                   [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; }))
      return i;
  }
  return -1;
}
// Lossless instead of lossy pictures, for the formats that offer both (WebP).
inline constexpr TToggleChoice kLosslessChoice{"Lossless", "lossless", {}, false};
// The MP4's quality: H.264's constant rate factor, lower is better and larger (23: libx264's own
// default, a good look at a small size).
inline constexpr TRangeChoice kCrfChoice{"Crf", 0, 51, 23, "crf"};

// Lossy LZW: how far a pixel may move in colour so that the coder's strings grow longer; 0 codes
// exactly. Best quality reads it as its whole trade of truth for bytes (TBestGifWriter).
inline constexpr TRangeChoice kLossyChoice{"Lossy", 0, 100, 0, "lossy"};
namespace gif_choice_lists {
inline constexpr const char* kCompression[] = {"Off", "Light", "Strong"};
inline constexpr int32_t kCompressionLevels[] = {0, 30, 60};
static_assert(std::size(kCompression) == std::size(kCompressionLevels));
}  // namespace gif_choice_lists
// The window's "Compression" list: three of the lossy levels (kept as Lossy=, the level); a
// stored level between them shows as the nearest.
inline constexpr TListChoice kCompressionChoice{.IniKey = kLossyChoice.IniKey,
                                                .Option = kLossyChoice.Option,
                                                .Items = gif_choice_lists::kCompression,
                                                .Numbers = gif_choice_lists::kCompressionLevels,
                                                .Default = 0};
inline constexpr int32_t CompressionPosition(int32_t level) {
  auto distance = [level](int32_t i) {
    const int32_t d = kCompressionChoice.Numbers[static_cast<size_t>(i)] - level;
    return d < 0 ? -d : d;
  };
  int32_t nearest = 0;
  for (int32_t i = 1; i < kCompressionChoice.Count(); ++i)
    if (distance(i) < distance(nearest)) nearest = i;
  return nearest;
}

// The order the GIF shows the pictures in: as recorded, backward, or forward then backward.
inline constexpr TListChoice kDirectionChoice{.IniKey = "Direction",
                                              .Option = "direction",
                                              .Items = gif_choice_lists::kDirection,
                                              .Words = gif_choice_lists::kDirectionWords,
                                              .Default = 0};

// A place GIFs are posted to: the largest file it takes, in exact bytes, and the largest
// picture where it has one (0: none).
struct TFitTarget {
  const char* Word;  // clipmint-cli's --fit-for name
  const char* Item;  // the design text of the window's "Fit for" list
  int64_t Bytes;
  int32_t MaxWidth = 0;
  int32_t MaxHeight = 0;
};

namespace gif_choice_lists {
// The limits as the services' users quote them in public trackers, checked 2026-12-17 and
// listed in README.md with that date; the services change them, so they live here and nowhere
// else. A quoted "MB" is taken as 1,000,000 bytes, the smaller reading, so that a GIF that fits
// here fits there.
inline constexpr TFitTarget kFitTargets[] = {
    {"discord", "Discord", 10'000'000},        // free tier
    {"github", "GitHub", 10'000'000},          // images in issues and comments
    {"x", "X", 15'000'000, 1280, 1080},        // GIFs
    {"telegram", "Telegram", 10'000'000},      // larger GIFs stop animating
    {"slack", "Slack", 2'000'000},             // GIFs previewed on phones
    {"emoji", "Emoji", 256 * 1024, 128, 128},  // custom emoji
};
// The list: no limit, the services, and a size the user types.
inline constexpr auto kFitFor = [] {
  std::array<const char*, std::size(kFitTargets) + 2> items{"None"};
  for (size_t i = 0; i < std::size(kFitTargets); ++i) items[i + 1] = kFitTargets[i].Item;
  items.back() = "Custom…";
  return items;
}();
inline constexpr auto kFitForWords = [] {
  std::array<const char*, std::size(kFitTargets) + 1> words{"none"};
  for (size_t i = 0; i < std::size(kFitTargets); ++i) words[i + 1] = kFitTargets[i].Word;
  return words;
}();
}  // namespace gif_choice_lists

// "Fit for": the limit Save as GIF keeps the file within, by the size limit's search. The
// command line names the services only; its --max-size is the typed size.
inline constexpr TListChoice kFitForChoice{.IniKey = "FitFor",
                                           .Option = "fit-for",
                                           .Items = gif_choice_lists::kFitFor,
                                           .Words = gif_choice_lists::kFitForWords,
                                           .Default = 0};
inline constexpr int32_t kFitForCustomIndex = kFitForChoice.Count() - 1;
// The service of a position of the list; nullptr for none and the typed size.
inline constexpr const TFitTarget* FitTargetAt(int32_t position) {
  return position >= 1 && position <= static_cast<int32_t>(std::size(gif_choice_lists::kFitTargets))
             ? &gif_choice_lists::kFitTargets[position - 1]
             : nullptr;
}
// The typed size of "Custom…", in kB (1000 bytes) as the window's field shows it.
inline constexpr TRangeChoice kFitForCustomChoice{"FitForKB", 1, 1'000'000, 10'000};
// The caption: where it stands, its size as a share of the GIF's height, and its colour (its
// outline takes the opposite brightness, so that it reads on any picture). The text itself
// belongs to one GIF and is never kept in Options.ini.
inline constexpr TListChoice kCaptionPositionChoice{
    .IniKey = "CaptionPosition",
    .Option = "caption-position",
    .Items = gif_choice_lists::kCaptionPosition,
    .Words = gif_choice_lists::kCaptionPositionWords,
    .Default = 1};
inline constexpr int32_t kCaptionTop = 0;
inline constexpr TRangeChoice kCaptionSizeChoice{"CaptionSize", 3, 30, 10, "caption-size"};
// A colour as 0xRRGGBB, kept in Options.ini as #RRGGBB.
struct TColorChoice {
  const char* IniKey;
  const char* Option;
  uint32_t Default;
};
inline constexpr TColorChoice kCaptionColorChoice{"CaptionColor", "caption-color", 0xFFFFFF};

// The colour names a caption colour may be given by, besides #RRGGBB.
struct TNamedColor {
  const char* Name;
  uint32_t Rgb;
};
inline constexpr TNamedColor kNamedColors[] = {
    {"white", 0xFFFFFF},   {"black", 0x000000},  {"red", 0xFF0000},    {"green", 0x00C000},
    {"blue", 0x0000FF},    {"yellow", 0xFFFF00}, {"orange", 0xFFA500}, {"cyan", 0x00FFFF},
    {"magenta", 0xFF00FF}, {"gray", 0x808080},   {"grey", 0x808080},
};

// "#RRGGBB" (any case) or one of kNamedColors (any case) as 0xRRGGBB; nullopt otherwise.
inline std::optional<uint32_t> ParseColor(std::string_view text) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (text.size() == 7 && text[0] == '#') {
    uint32_t rgb = 0;
    for (const char c : text.substr(1)) {
      const char l = lower(c);
      const int digit = l >= '0' && l <= '9' ? l - '0' : l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
      if (digit < 0) return std::nullopt;
      rgb = rgb << 4 | static_cast<uint32_t>(digit);
    }
    return rgb;
  }
  for (const TNamedColor& named : kNamedColors) {
    const std::string_view name = named.Name;
    if (name.size() == text.size() && std::equal(name.begin(), name.end(), text.begin(),
                                                 [&](char a, char b) { return a == lower(b); }))
      return named.Rgb;
  }
  return std::nullopt;
}

// "#RRGGBB" of 0xRRGGBB.
inline std::string ColorText(uint32_t rgb) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "#";
  for (int shift = 20; shift >= 0; shift -= 4) text += kHex[(rgb >> shift) & 0xF];
  return text;
}

// Positions of the GIF controls, as the window, Options.ini and clipmint-cli hold them; the
// defaults are those of a first run. A negative position means "nothing chosen"; the export
// clamps every position into its list.
struct TGifControls {
  int32_t SizeIndex = kSizeChoice.Default;              // ComboBoxSize
  int32_t SpeedIndex = kSpeedChoice.Default;            // ComboBoxSpeed
  int32_t FrameCountIndex = kFrameCountChoice.Default;  // ComboBoxFrameCount
  int32_t ColorIndex = kColorChoice.Default;            // ComboBoxColor
  int32_t ResizeIndex = kResizeChoice.Default;          // RadioGroupResize
  bool Loop = kLoopChoice.Default;                      // the Loop check box
  int32_t CustomWidth = kCustomWidthChoice.Default;     // SpinEditWidth
  int32_t CustomHeight = kCustomHeightChoice.Default;   // SpinEditHeight
  bool BestQuality = kBestQualityChoice.Default;        // the Best quality check box
  int32_t FormatIndex = kFormatChoice.Default;          // the save dialog's file type
  bool Lossless = kLosslessChoice.Default;
  int32_t Lossy = kLossyChoice.Default;  // the lossy LZW level itself, not a list position
  int32_t DirectionIndex = kDirectionChoice.Default;  // the More panel's direction list
  int32_t FitForIndex = kFitForChoice.Default;        // the More panel's "Fit for" list
  int32_t FitForKB = kFitForCustomChoice.Default;     // its typed size, with "Custom…"
  int32_t Crf = kCrfChoice.Default;                   // MP4
  std::string CaptionText{};                          // none: no caption; never kept
  int32_t CaptionPositionIndex = kCaptionPositionChoice.Default;
  int32_t CaptionSize = kCaptionSizeChoice.Default;  // percent of the GIF's height
  uint32_t CaptionColor = kCaptionColorChoice.Default;

  friend bool operator==(const TGifControls&, const TGifControls&) = default;
};

}  // namespace clipmint
