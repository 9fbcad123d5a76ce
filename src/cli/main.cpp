// clipmint-cli: the window's GIF export from the command line, for scripts, batch work and
// benchmarks. The same engine, the same parameters and the same clip marks, so a file written
// here equals the window's for the same settings.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <memory>
#include <filesystem>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/terminal_host.h"
#include "export/clip_range.h"
#include "export/export_driver.h"
#include "export/export_settings.h"
#include "video/ff_decoder.h"
#include "video/video_rules.h"

namespace fs = std::filesystem;
using namespace clipmint;

namespace {

// Distinct exit codes, so that scripts can tell the failures apart.
enum TExitCode {
  kExitOk = 0,
  kExitFailure = 1,    // anything else (out of memory)
  kExitUsage = 2,      // bad arguments
  kExitInput = 3,      // the input cannot be opened or is not a video
  kExitLibraries = 4,  // the FFmpeg libraries cannot be loaded
  kExitEmptyClip = 5,  // no picture between start and end
  kExitOutput = 6,     // the output cannot be written
  kExitCancelled = 130,
};

const char* const kExitCodes =
    "\nexit status: 0 done, 1 other failure, 2 bad arguments, 3 input not a readable video,\n"
    "4 FFmpeg libraries not found, 5 no picture in the clip, 6 output not writable,\n"
    "130 cancelled (Ctrl-C; the GIF holds the frames written so far)\n";

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "clipmint-cli: %s\n", message.c_str());
  if (code == kExitUsage) std::fprintf(stderr, "Try 'clipmint-cli --help'.\n");
  return code;
}

// The folder of the executable: the codec libraries are looked for in its LibAV folder first.
fs::path ExecutableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

// Can the output be written? Tries it without harming an existing file; a file made for the test
// is removed again, so nothing appears until the first frame is written.
std::string OutputProblem(const std::string& path) {
  std::error_code ec;
  const bool existed = fs::exists(path, ec);
  const int fd = existed ? ::open(path.c_str(), O_WRONLY | O_CLOEXEC)
                         : ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  if (!existed) ::unlink(path.c_str());
  return {};
}

int PrintInfo(TVideoDecoder& decoder, const std::string& input) {
  const TVideoStreamInfo video = decoder.QueryVideoInfo();
  const TFileStreamInfo file = decoder.QueryFileInfo();
  const int64_t duration = file.DurationUs >= 0 ? file.DurationUs : video.DurationUs;
  // The pictures are counted by decoding them all: containers' own counts are often missing or
  // wrong.
  int64_t pictures = 0;
  decoder.SeekTo(kSeekDefault, 0);
  while (decoder.ReadNextFrame()) ++pictures;

  std::printf("File: %s\n", input.c_str());
  std::printf("Container: %s\n", decoder.ContainerName().c_str());
  std::printf("Frame size: %d x %d\n", video.FrameWidth, video.FrameHeight);
  if (video.FrameRateNum > 0 && video.FrameRateDen > 0)
    std::printf("Frame rate: %d/%d (%.3f fps)\n", video.FrameRateNum, video.FrameRateDen,
                static_cast<double>(video.FrameRateNum) / video.FrameRateDen);
  else
    std::printf("Frame rate: unknown\n");
  std::printf("Frame delay: %d (1/100 s)\n",
              FrameDelayFromRate(video.FrameRateNum, video.FrameRateDen));
  std::printf("Duration: %s\n", duration >= 0 ? FormatTime(duration).c_str() : "unknown");
  std::printf("Pictures: %lld\n", static_cast<long long>(pictures));
  return kExitOk;
}

int Export(TFFDecoder& decoder, const cli::TCliOptions& options) {
  const fs::path libDir = ExecutableDir() / "LibAV";
  if (!decoder.BindCodecLibraries(libDir.string()))
    return Fail(kExitLibraries, "cannot load the FFmpeg libraries (looked in " + libDir.string() +
                                    " and on the system's library path)");

  // The export decodes straight through after one seek, so frame threading only adds speed.
  decoder.SetDecoderThreads(0, true);

  std::error_code ec;
  if (!fs::is_regular_file(options.Input, ec))
    return Fail(kExitInput, "cannot open '" + options.Input + "': " +
                                (fs::exists(options.Input, ec) ? "not a regular file"
                                                               : "no such file"));
  switch (ClassifyMedia(decoder, options.Input)) {
    case mkVideo: break;
    case mkImage:
      decoder.CloseMedia();
      return Fail(kExitInput, "'" + options.Input + "' is a still image, not a video");
    case mkAudio:
      decoder.CloseMedia();
      return Fail(kExitInput, "'" + options.Input + "' holds no video");
    case mkNone:
      decoder.CloseMedia();
      return Fail(kExitInput, "cannot open '" + options.Input + "' as a video");
  }
  if (options.Info) return PrintInfo(decoder, options.Input);

  if (fs::exists(options.Output, ec) && fs::equivalent(options.Input, options.Output, ec))
    return Fail(kExitUsage, "the output would overwrite the input");
  if (const std::string problem = OutputProblem(options.Output); !problem.empty())
    return Fail(kExitOutput, "cannot write '" + options.Output + "': " + problem);

  cli::InstallInterruptHandler();
  const TVideoStreamInfo video = decoder.QueryVideoInfo();
  const TFileStreamInfo file = decoder.QueryFileInfo();
  const int64_t duration = file.DurationUs > 0 ? file.DurationUs : video.DurationUs;
  std::optional<TClipMarks> marks;
  // Without --end the clip runs to the last picture. Finding that picture's time would decode
  // the video's last key-frame interval once more; any end at or after it selects the same
  // pictures, so the stated duration stands in (it also gives the progress its total). Should a
  // picture lie beyond it after all, the export is run again with the exact end.
  bool endIsDuration = false;
  if (options.EndUs) {
    marks = FindClipMarks(decoder, options.StartUs, options.EndUs, duration);
  } else if (const std::optional<int64_t> start = FindClipStart(decoder, options.StartUs)) {
    endIsDuration = duration > *start;
    marks = TClipMarks{*start, endIsDuration ? duration : std::numeric_limits<int64_t>::max()};
  }
  if (!marks) return Fail(kExitEmptyClip, "no picture between the start and the end of the clip");
  if (cli::InterruptRequested()) return Fail(kExitCancelled, "cancelled; nothing written");

  TExportParams params =
      ExportParamsFromControls(options.Controls, video.FrameWidth, video.FrameHeight,
                               FrameDelayFromRate(video.FrameRateNum, video.FrameRateDen));
  params.FileName = options.Output;

  TExportView view;
  TFrameBitmap frameBitmap;
  cli::TTerminalHost host(!options.Quiet && ::isatty(STDERR_FILENO), stderr);
  int32_t frames = 0;
  try {
    frames = ExportGif(decoder, host, view, frameBitmap, marks->ClipStart, marks->ClipEnd, params);
    if (endIsDuration && !cli::InterruptRequested() && decoder.FrameTime() != NoTime &&
        decoder.FrameTime() > marks->ClipEnd) {
      marks = FindClipMarks(decoder, options.StartUs, std::nullopt, -1);
      if (marks)
        frames = ExportGif(decoder, host, view, frameBitmap, marks->ClipStart, marks->ClipEnd,
                           params);
    }
  } catch (const std::bad_alloc&) {
    fs::remove(options.Output, ec);
    return Fail(kExitFailure, "out of memory; '" + options.Output + "' removed");
  } catch (const std::exception& e) {
    // A file cut short by a failed write is no GIF: leave nothing rather than a broken file.
    fs::remove(options.Output, ec);
    return Fail(kExitOutput, "cannot write '" + options.Output + "': " + e.what());
  }
  if (frames == 0 && !cli::InterruptRequested())
    return Fail(kExitEmptyClip, "no picture between the start and the end of the clip");
  if (cli::InterruptRequested() && frames == 0) return Fail(kExitCancelled, "cancelled; nothing written");
  if (cli::InterruptRequested())
    return Fail(kExitCancelled, "cancelled; '" + options.Output + "' holds the " +
                                    std::to_string(frames) + " frame(s) written so far");
  return kExitOk;
}

int Run(const cli::TCliOptions& options) {
  TFFDecoder decoder;
  const int code = Export(decoder, options);
  decoder.CloseMedia();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const std::optional<cli::TCliOptions> options = cli::ParseCliArgs(args, error);
  if (!options) return Fail(kExitUsage, error);
  if (options->Help) {
    std::fputs(cli::kUsage, stdout);
    std::fputs(kExitCodes, stdout);
    return kExitOk;
  }
  try {
    return Run(*options);
  } catch (const std::bad_alloc&) {
    return Fail(kExitFailure, "out of memory");
  } catch (const std::exception& e) {
    return Fail(kExitFailure, e.what());
  }
}
