// Play on a 1080p H.264 clip: pictures shown against pictures due, with the real clock, the
// decoder's default threads and a 5 ms poll as the window's timer does. The clip is made with
// the ffmpeg tool unless one is given: play_bench [video.mp4 [seconds]].
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "export/player.h"
#include "video/ff_decoder.h"

using namespace clipmint;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const fs::path dir = fs::temp_directory_path() / "clipmint-play-bench";
  fs::create_directories(dir);
  // Without arguments the clip is the cached one in the temp folder. The second argument is parsed
  // with atof, which gives 0 for text that is not a number, so the play loop would then not run at
  // all.
  std::string video = argc > 1 ? argv[1] : (dir / "1080p.mp4").string();
  const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
  // The clip is only made when no path was given and the cached one is absent. A given path that
  // does not exist fails later at OpenMedia.
  if (argc <= 1 && !fs::exists(video)) {
    const std::string make =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=1920x1080:rate=25:duration=12 -vf noise=alls=8:allf=t -c:v libx264 "
        "-preset fast -crf 23 -g 50 -pix_fmt yuv420p " +
        video;
    if (std::system(make.c_str()) != 0) return 1;
  }
  std::printf(
      "| clip | frame rate kept | delay | seconds played | pictures due | shown | skipped |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  // Each rate gets a fresh decoder and player, so the due and shown counts of one row never carry
  // into the next.
  for (const int keepEvery : {1, 2, 4}) {
    TFFDecoder decoder;
    if (!decoder.BindCodecLibraries((fs::path(CLIPMINT_BIN_DIR) / "LibAV").string()) ||
        !decoder.OpenMedia(video) || !decoder.ReadNextFrame())
      return 1;
    const TVideoStreamInfo info = decoder.QueryVideoInfo();
    TExportParams params;
    params.KeepEvery = keepEvery;
    const TPlayRange range = PlayRangeFor(info, params);
    TPlayer player;
    player.Start(decoder, range);
    const auto start = std::chrono::steady_clock::now();
    // TakeDue's result is dropped; only the player's own due and shown counts are reported.
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
      (void)player.TakeDue();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    player.Stop();
    // The delay is the kept frame duration in centiseconds, truncated. For example, at 40000 µs
    // per frame, keeping 1 in 4 gives 160000 / 10000 = 16 cs. Skipped is due minus shown.
    std::printf("| %dx%d H.264 | 1/%d | %d cs | %.0f | %lld | %lld | %lld |\n", info.FrameWidth,
                info.FrameHeight, keepEvery,
                static_cast<int>(range.FrameDurationUs * keepEvery / 10000), seconds,
                static_cast<long long>(player.DueCount()),
                static_cast<long long>(player.ShownCount()),
                static_cast<long long>(player.DueCount() - player.ShownCount()));
    decoder.CloseMedia();
  }
  return 0;
}
