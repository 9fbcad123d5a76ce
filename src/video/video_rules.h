// The window-free rules of opening and navigating a video: how a file is classified, the frame
// delay and track-bar arithmetic, the time text and the preview geometry. Pure functions (except
// ClassifyMedia, which drives a decoder), so the window stays a thin layer over them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "video/video_decoder.h"

namespace clipmint {

enum class TMediaKind { mkNone, mkImage, mkVideo, mkAudio };
using enum TMediaKind;

// Opens `fileName` in the decoder and says what it is. Only mkVideo leaves the file open; the
// caller closes it for the other kinds.
TMediaKind ClassifyMedia(TVideoDecoder& decoder, const std::string& fileName);

// GIF delay of one source frame at 100% speed, in 1/100 s: 100 × den ÷ num rounded half to even;
// 0 when num is 0.
int32_t FrameDelayFromRate(int32_t rateNum, int32_t rateDen);

// Track-bar steps wanted for a video: its frame count from the stream's duration (else the
// file's), or ten per second when the rate has no positive denominator. 0 or less: none.
int32_t ComputeTrackSteps(const TVideoStreamInfo& video, const TFileStreamInfo& file);

inline constexpr int32_t kTrackMaxLimit = 32767;
inline constexpr int32_t kInitialTrackMax = 100;

struct TTrackRange {
  int32_t Max = kInitialTrackMax;
  int32_t PageSize = 5;
  int32_t Position = 0;
  friend bool operator==(const TTrackRange&, const TTrackRange&) = default;
};

// The page size that goes with a track-bar maximum.
int32_t TrackPageSize(int32_t max);
// The new range for `trackSteps`: the maximum becomes the steps (capped), or stays when there are
// none; the position keeps its fraction of the old maximum.
TTrackRange UpdateTrackRange(int32_t trackSteps, int32_t oldMax, int32_t oldPosition);

// "hh:mm:ss.mmm" with hours unbounded, milliseconds truncated.
std::string FormatTime(int64_t timeUs);

struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// The largest rectangle of the source's proportions centred in the bounds, the same margin taken
// off both sides (so it may be a pixel larger than exact). An empty source or bounds gives an
// empty rectangle at the centre of the bounds.
TRect FitRect(const TRect& source, const TRect& bounds);

// Where the thumb goes for a shown frame: maximum × time ÷ duration, rounded, limited to
// 0 … maximum; nullopt when the duration is not positive (the thumb does not follow).
std::optional<int32_t> TrackPositionForTime(int32_t max, int64_t timeUs, int64_t durationUs);

// The time a track-bar position stands for: position ÷ maximum × duration, rounded. Positions map
// to the start (0) when the maximum or the duration is not positive.
int64_t SeekTargetForTrackPosition(int32_t position, int32_t max, int64_t durationUs);

}  // namespace clipmint
