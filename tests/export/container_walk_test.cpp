// One clip in every container the Open dialog offers, walked as the window's keys walk it (the
// decoder calls those keys make): picture by picture to the end and back, key frame by key frame,
// and jumps to where the track bar's Home, End, page keys and a drag's release put the thumb.
// Every picture shown must be the one the ffmpeg tool decodes at that place, at that picture's
// time; the clip marks set on shown pictures and the GIF exported between them must start and end
// on those pictures. The tool's pictures are made here at test time: the colour conversion on the
// way picks its code by CPU.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/export_setup.h"
#include "support/gif_composite.h"
#include "support/test_support.h"
#include "video/picture_seek.h"
#include "video/picture_time.h"
#include "video/video_rules.h"

namespace clipmint {
namespace {

namespace fs = std::filesystem;
using Picture = std::vector<uint8_t>;  // BGRA, as the decoder renders

// What the ffmpeg tool decodes from a file: every picture, and each one's time in µs from the
// stream's first time stamp. A raw elementary stream carries no time stamps of its own (start_pts
// N/A): its pictures are timed by their number at the nominal rate.
struct Reference {
  std::vector<Picture> pictures;
  std::vector<int64_t> times;
};

std::string ProbeText(const fs::path& file, const std::string& entries) {
  const std::vector<uint8_t> out =
      test::CommandOutput("ffprobe -v error -select_streams v:0 -show_entries " + entries +
                          " -of default=nw=1:nk=1 '" + file.string() + "'");
  return std::string(out.begin(), out.end());
}

Reference ToolReference(const fs::path& file, const TVideoStreamInfo& info) {
  Reference ref;
  const std::vector<uint8_t> all = test::FfmpegPictures(file, "", "bgra");
  const size_t bytes = static_cast<size_t>(info.StoredWidth) * info.StoredHeight * 4;
  for (size_t at = 0; bytes > 0 && at + bytes <= all.size(); at += bytes)
    ref.pictures.emplace_back(all.begin() + static_cast<ptrdiff_t>(at),
                              all.begin() + static_cast<ptrdiff_t>(at + bytes));
  std::istringstream stream(ProbeText(file, "stream=time_base,start_pts"));
  std::string base, start;
  stream >> base >> start;
  const int64_t num = std::stoll(base.substr(0, base.find('/')));
  const int64_t den = std::stoll(base.substr(base.find('/') + 1));
  std::istringstream frames(ProbeText(file, "frame=best_effort_timestamp"));
  std::string ts;
  for (int64_t k = 0; frames >> ts; ++k) {
    if (start == "N/A") {
      ref.times.push_back(PictureIndexTime(info, k));
      continue;
    }
    // Not every picture of a program stream is stamped: the next follows by a frame.
    if (ts == "N/A") {
      ref.times.push_back(ref.times.empty() ? 0 : ref.times.back() + FrameDuration(info));
      continue;
    }
    // Rounded to the nearest microsecond, as FFmpeg rescales.
    const __int128 scaled =
        static_cast<__int128>(std::stoll(ts) - std::stoll(start)) * num * 1000000;
    const __int128 half = den / 2;
    ref.times.push_back(
        static_cast<int64_t>(scaled >= 0 ? (scaled + half) / den : -((-scaled + half) / den)));
  }
  return ref;
}

// BGRA from the GIF's RGBA.
Picture AsBgra(const test::ShownPicture& shown) {
  Picture bgra(shown.rgba.size());
  for (size_t i = 0; i + 3 < shown.rgba.size(); i += 4) {
    bgra[i] = shown.rgba[i + 2];
    bgra[i + 1] = shown.rgba[i + 1];
    bgra[i + 2] = shown.rgba[i];
    bgra[i + 3] = 255;
  }
  return bgra;
}

// "Equal" to the tool's picture k: at least `minPsnr` dB, and closer to it than to the three
// pictures on either side of it. An empty string when it is.
std::string Mismatch(const Picture& shown, const Reference& ref, int k, double minPsnr) {
  const int n = static_cast<int>(ref.pictures.size());
  if (k < 0 || k >= n) return "no picture " + std::to_string(k);
  const double own = test::RgbaPsnr(shown, ref.pictures[k]);
  if (shown.size() != ref.pictures[k].size() || own < minPsnr)
    return "picture " + std::to_string(k) + " only " + std::to_string(own) + " dB";
  for (int j = std::max(0, k - 3); j <= std::min(n - 1, k + 3); ++j)
    if (j != k && test::RgbaPsnr(shown, ref.pictures[j]) >= own)
      return "closer to picture " + std::to_string(j) + " than to " + std::to_string(k);
  return {};
}

// The decoder as the window shows it: the picture on screen is the one of the tool at `k`, and
// the time box says that picture's time.
struct Walker {
  TFFDecoder& decoder;
  const Reference& ref;
  int Count() const { return static_cast<int>(ref.times.size()); }

  // The tool's picture with the decoder's current time, -1 for none.
  int IndexOfTime() const {
    const auto at = std::find(ref.times.begin(), ref.times.end(), decoder.FrameTime());
    return at == ref.times.end() ? -1 : static_cast<int>(at - ref.times.begin());
  }
  std::string Shows(int k) {
    if (k < 0 || k >= Count()) return "no picture " + std::to_string(k);
    if (decoder.FrameTime() != ref.times[k])
      return "time " + std::to_string(decoder.FrameTime()) + " instead of " +
             std::to_string(ref.times[k]) + " (picture " + std::to_string(k) + ")";
    TFrameBitmap bitmap;
    if (!decoder.RenderFrameTo(bitmap)) return "nothing to render";
    return Mismatch(bitmap.Pixels, ref, k, 40);
  }
  // Where the thumb's seek goes: the key frame at or before the time, then on to the first
  // picture at or after it, or the last picture of the video.
  void SeekLikeTheThumb(int64_t timeUs) {
    if (SeekKeyFrameAtOrBefore(decoder, timeUs) && decoder.ReadNextFrame())
      AdvanceTo(decoder, timeUs);
  }
};

// Walks `file` as the keys do, marks two clips on shown pictures and exports them.
void WalkAndExport(const fs::path& file) {
  TFFDecoder decoder;
  ASSERT_TRUE(test::OpenVideo(decoder, file));
  const TVideoStreamInfo info = decoder.QueryVideoInfo();
  const Reference ref = ToolReference(file, info);
  ASSERT_GE(ref.pictures.size(), 20u);
  ASSERT_EQ(ref.pictures.size(), ref.times.size());
  Walker walk{decoder, ref};
  const int n = walk.Count();
  auto expectShows = [&walk](int k, const std::string& how) {
    if (const std::string fault = walk.Shows(k); !fault.empty())
      ADD_FAILURE() << how << ": " << fault;
  };

  // Opening shows the first picture; Up and Shift+Right read on to the end and stay there.
  ASSERT_TRUE(decoder.ReadNextFrame());
  expectShows(0, "opened");
  for (int k = 1; k < n; ++k) {
    if (!decoder.ReadNextFrame()) {
      ADD_FAILURE() << "forward: the video ended after " << k << " of " << n << " pictures";
      break;
    }
    expectShows(k, "forward");
  }
  EXPECT_FALSE(decoder.ReadNextFrame());
  expectShows(n - 1, "past the end");

  // Down and Shift+Left step back to the first picture and stay there.
  for (int k = n - 2; k >= -1; --k) {
    if (!decoder.StepBackOneFrame()) {
      ADD_FAILURE() << "back: the step to " << k << " failed";
      break;
    }
    const int want = std::max(k, 0);
    if (const std::string fault = walk.Shows(want); !fault.empty()) {
      ADD_FAILURE() << "back to " << want << ": " << fault << " (at picture " << walk.IndexOfTime()
                    << ")";
      break;
    }
  }

  // Right and Left go from key frame to key frame: each stop shows the picture of its time.
  std::vector<int> keys{0};
  while (static_cast<int>(keys.size()) < n && decoder.JumpToNextKeyFrame()) {
    keys.push_back(walk.IndexOfTime());
    EXPECT_GT(keys.back(), keys[keys.size() - 2]) << "a jump to the next key frame";
    expectShows(keys.back(), "next key frame");
  }
  EXPECT_GE(keys.size(), 2u);
  for (size_t i = keys.size() - 1; i-- > 0;) {
    ASSERT_TRUE(decoder.JumpToPreviousKeyFrame());
    expectShows(keys[i], "previous key frame");
  }

  // Home, End, page keys and released drags: the first picture at or after the thumb's time.
  const TFileStreamInfo fileInfo = decoder.QueryFileInfo();
  const int64_t duration = fileInfo.DurationUs > 0 ? fileInfo.DurationUs : 0;
  const TTrackRange track =
      UpdateTrackRange(ComputeTrackSteps(info, fileInfo), kInitialTrackMax, 0);
  EXPECT_GT(duration, ref.times[n - 2]);
  auto thumbTo = [&](int32_t position) {
    const int64_t target = SeekTargetForTrackPosition(position, track.Max, duration);
    walk.SeekLikeTheThumb(target);
    const auto at = std::lower_bound(ref.times.begin(), ref.times.end(), target);
    return at == ref.times.end() ? n - 1 : static_cast<int>(at - ref.times.begin());
  };
  for (int32_t position : {track.Max, 0, track.PageSize, track.Max / 3, track.Max / 2 + 1,
                           track.Max - track.PageSize, track.Max}) {
    const int k = thumbTo(position);
    expectShows(k, "thumb at " + std::to_string(position) + " of " + std::to_string(track.Max));
  }
  // From the last picture, one back and one on.
  ASSERT_TRUE(decoder.StepBackOneFrame());
  expectShows(n - 2, "one back from the end");
  ASSERT_TRUE(decoder.ReadNextFrame());
  expectShows(n - 1, "on to the end again");

  // The pictures counted for --info and the frames of the GIF of the whole video.
  decoder.SeekTo(kSeekDefault, 0);
  int counted = 0;
  while (decoder.ReadNextFrame()) ++counted;
  EXPECT_EQ(counted, n) << "pictures counted";

  // Marks set on shown pictures: Home and End, then a clip from inside to inside; the GIF
  // starts and ends on the marked pictures.
  test::TempDir dir;
  struct Clip {
    int start, end;
  };
  const Clip clips[] = {{0, n - 1}, {n / 4 + 1, n - n / 4 - 2}};
  for (const Clip& clip : clips) {
    SCOPED_TRACE("clip " + std::to_string(clip.start) + " to " + std::to_string(clip.end));
    thumbTo(0);
    for (int k = 0; k < clip.start; ++k) decoder.ReadNextFrame();
    expectShows(clip.start, "start mark");
    const int64_t clipStart = decoder.FrameTime();
    thumbTo(track.Max);
    for (int k = n - 1; k > clip.end; --k) decoder.StepBackOneFrame();
    expectShows(clip.end, "end mark");
    const int64_t clipEnd = decoder.FrameTime();

    const fs::path gifFile = dir / "clip.gif";
    TExportParams params = test::SmallGif(gifFile, info.FrameWidth, info.FrameHeight, 8);
    const int frames = clip.end - clip.start + 1;
    EXPECT_EQ(test::ExportRun().Run(decoder, params, clipStart, clipEnd), frames);
    const std::optional<test::GifFile> gif = test::ReadGifWithGiflib(gifFile);
    ASSERT_TRUE(gif);
    const std::vector<test::ShownPicture> shown = test::CompositeGif(*gif);
    ASSERT_EQ(static_cast<int>(shown.size()), frames);
    // 256 colours of a palette: far from 40 dB, but still nearest the right picture.
    EXPECT_EQ(Mismatch(AsBgra(shown.front()), ref, clip.start, 20), "") << "first frame";
    EXPECT_EQ(Mismatch(AsBgra(shown.back()), ref, clip.end, 20), "") << "last frame";
  }
}

struct ContainerFixture {
  const char* name;
  const char* what;
};

void PrintTo(const ContainerFixture& fixture, std::ostream* out) { *out << fixture.name; }

// One test per container, so that each has its own time limit and they run side by side.
class ContainerWalk : public testing::TestWithParam<ContainerFixture> {};

TEST_P(ContainerWalk, EveryPictureShownIsTheTruePictureAtItsTime) {
  SCOPED_TRACE(std::string(GetParam().name) + " (" + GetParam().what + ")");
  WalkAndExport(test::FixturePath(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(
    Containers, ContainerWalk,
    testing::Values(ContainerFixture{"h264_gop10.mp4", "MP4"},
                    ContainerFixture{"h264_bframes.mov", "QuickTime, B-frames"},
                    ContainerFixture{"h264_audio.mkv", "Matroska with audio"},
                    ContainerFixture{"vp8.webm", "WebM VP8, hidden frames"},
                    ContainerFixture{"vp9.webm", "WebM VP9"},
                    ContainerFixture{"vp9_altref.webm", "WebM VP9, superframes"},
                    ContainerFixture{"mpeg4.avi", "AVI"},
                    ContainerFixture{"h264_bframes.flv", "Flash Video, B-frames"},
                    ContainerFixture{"h263.3gp", "3GP"},
                    ContainerFixture{"mpeg2_dvd.mpg", "MPEG program stream"},
                    ContainerFixture{"h264.ts", "MPEG transport stream"},
                    ContainerFixture{"raw.h264", "raw H.264"},
                    ContainerFixture{"hevc_opengop.hevc", "raw HEVC, open GOPs"},
                    ContainerFixture{"mpeg2_opengop.m2v", "MPEG-2 elementary stream, open GOPs"}),
    [](const testing::TestParamInfo<ContainerFixture>& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

}  // namespace
}  // namespace clipmint
