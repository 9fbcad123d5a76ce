// The choices of the GIF section, described once: the design texts of each list (their number is
// the list's size), the position chosen on a first run, and the range of the custom size. The
// window builds its controls from this, Options.ini keeps its positions within it and the export
// reads positions by it. Only positions matter outside the window: language files replace the
// texts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace clipmint {

struct TListChoice {
  std::span<const char* const> Items;  // design texts, in English
  int32_t Default;                     // position on a first run

  constexpr int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  // A stored or given position pulled into the list, so that the list always has a choice.
  constexpr int32_t Clamp(int32_t position) const { return std::clamp(position, 0, Count() - 1); }
};

struct TRangeChoice {
  int32_t Min;
  int32_t Max;
  int32_t Default;

  constexpr int32_t Clamp(int32_t value) const { return std::clamp(value, Min, Max); }
};

namespace gif_choice_texts {
inline constexpr const char* kSize[] = {"100%", "50%", "33%", "25%", "20%", "Custom"};
inline constexpr const char* kSpeed[] = {"50%",  "60%",  "70%",  "80%",  "90%",  "100%", "110%",
                                         "120%", "130%", "140%", "150%", "180%", "200%"};
inline constexpr const char* kFrameCount[] = {
    "Original video", "1/2", "1/3", "1/4", "1/5", "1/6", "1/7", "1/8", "1/9", "1/10"};
inline constexpr const char* kColor[] = {"4 color",  "8 color",   "16 color", "32 color",
                                         "64 color", "128 color", "256 color"};
inline constexpr const char* kResize[] = {"Stretch", "Fit", "Cut"};
}  // namespace gif_choice_texts

// ComboBoxSize: the video's size divided by 1 ... 5, or "Custom" (always the last item).
inline constexpr TListChoice kSizeChoice{gif_choice_texts::kSize, 4};
// ComboBoxSpeed: the percentages of kSpeedListPercents.
inline constexpr TListChoice kSpeedChoice{gif_choice_texts::kSpeed, 5};
// ComboBoxFrameCount: every picture, or every 2nd ... 10th.
inline constexpr TListChoice kFrameCountChoice{gif_choice_texts::kFrameCount, 3};
// ComboBoxColor: 2^(position + 2) colours.
inline constexpr TListChoice kColorChoice{gif_choice_texts::kColor, 4};
// RadioGroupResize: how a custom size is met. The group also allows -1, nothing chosen.
inline constexpr TListChoice kResizeChoice{gif_choice_texts::kResize, 0};
// SpinEditWidth and SpinEditHeight; 0 stands for the video's own side.
inline constexpr TRangeChoice kCustomSideChoice{0, 10000, 0};
// The Loop and Best quality check boxes.
inline constexpr bool kLoopDefault = true;
inline constexpr bool kBestQualityDefault = false;

// Positions of the GIF controls, as the window and clipmint-cli choose them; the defaults are
// those of a first run. A negative position means "nothing chosen"; every position is clamped
// into its list.
struct TGifControls {
  int32_t SizeIndex = kSizeChoice.Default;              // ComboBoxSize
  int32_t SpeedIndex = kSpeedChoice.Default;            // ComboBoxSpeed
  int32_t FrameCountIndex = kFrameCountChoice.Default;  // ComboBoxFrameCount
  int32_t ColorIndex = kColorChoice.Default;            // ComboBoxColor
  int32_t ResizeIndex = kResizeChoice.Default;          // RadioGroupResize
  bool Loop = kLoopDefault;                             // the Loop check box
  int32_t CustomWidth = kCustomSideChoice.Default;      // SpinEditWidth, used with "Custom" only
  int32_t CustomHeight = kCustomSideChoice.Default;     // SpinEditHeight
  bool BestQuality = kBestQualityDefault;               // the Best quality check box
};

}  // namespace clipmint
