// clipmint-cli: the window's GIF export from the command line, for scripts, batch work and
// benchmarks. The same engine, the same parameters and the same clip marks, so a file written
// here equals the window's for the same settings.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/cli_options.h"
#include "cli/exit_codes.h"
#include "cli/output_target.h"
#include "cli/terminal_host.h"
#include "export/clip_range.h"
#include "export/export_driver.h"
#include "export/export_limits.h"
#include "export/export_settings.h"
#include "video/ff_decoder.h"
#include "video/video_rules.h"

namespace fs = std::filesystem;
using namespace clipmint;
using namespace clipmint::cli;

namespace {

// The folder of the executable: the codec libraries are looked for in its LibAV folder first.
fs::path ExecutableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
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
  // The displayed size is what every size option works from; how it comes from the stored
  // pictures follows.
  std::printf("Frame size: %d x %d\n", video.FrameWidth, video.FrameHeight);
  if (video.StoredWidth != video.FrameWidth || video.StoredHeight != video.FrameHeight)
    std::printf("Stored size: %d x %d\n", video.StoredWidth, video.StoredHeight);
  if (video.AspectNum != video.AspectDen)
    std::printf("Pixel aspect: %d:%d\n", video.AspectNum, video.AspectDen);
  if (video.Rotation != 0 || video.Mirrored)
    std::printf("Rotation: %d degrees clockwise%s\n", video.Rotation,
                video.Mirrored ? ", then mirrored" : "");
  else
    std::printf("Rotation: none\n");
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

// The input as a video the decoder has open, or the exit code of why not.
int OpenVideo(TFFDecoder& decoder, const std::string& input) {
  std::error_code ec;
  if (!fs::is_regular_file(input, ec))
    return Fail(kExitInput, "cannot open '" + input + "': " +
                                (fs::exists(input, ec) ? "not a regular file" : "no such file"));
  switch (ClassifyMedia(decoder, input)) {
    case mkVideo:
      return kExitOk;
    case mkImage:
      decoder.CloseMedia();
      return Fail(kExitInput, "'" + input + "' is a still image, not a video");
    case mkAudio:
      decoder.CloseMedia();
      return Fail(kExitInput, "'" + input + "' holds no video");
    case mkNone:
      break;
  }
  decoder.CloseMedia();
  return Fail(kExitInput, "cannot open '" + input + "' as a video");
}

// Refuses a GIF size that cannot be written, or whose working memory would exceed what this
// machine should give, before any file is touched; warns about sizes few programs open.
int CheckGifSize(const TExportParams& params, int32_t videoWidth, int32_t videoHeight) {
  const std::string size =
      std::to_string(params.OutWidth) + " x " + std::to_string(params.OutHeight);
  if (!GifSizeFits(params))
    return Fail(kExitUsage, "a GIF of " + size + " pixels is impossible (each side 1 to " +
                                std::to_string(kGifMaxSide) + "); choose a smaller --size");
  const uint64_t need = ExportWorkingBytes(videoWidth, videoHeight, params);
  const uint64_t limit = ExportMemoryLimit();
  if (need > limit) {
    auto mib = [](uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); };
    return Fail(kExitUsage, "a GIF of " + size + " pixels needs about " + mib(need) +
                                " MiB of working memory, more than the " + mib(limit) +
                                " MiB allowed here (half the memory, at most 4 GiB); choose a "
                                "smaller --size");
  }
  if (params.OutWidth > kWidelyReadSide || params.OutHeight > kWidelyReadSide)
    std::fprintf(stderr,
                 "clipmint-cli: warning: a GIF of %s pixels will not open in many programs "
                 "(more than %d on a side)\n",
                 size.c_str(), kWidelyReadSide);
  return kExitOk;
}

// The FFmpeg libraries for `decoder`, or the exit code of why not.
int BindLibraries(TFFDecoder& decoder) {
  const fs::path libDir = ExecutableDir() / "LibAV";
  if (decoder.BindCodecLibraries(libDir.string())) return kExitOk;
  return Fail(kExitLibraries, "cannot load the FFmpeg libraries (looked in " + libDir.string() +
                                  " and on the system's library path)");
}

int Info(const std::string& input) {
  TFFDecoder decoder;
  int code = BindLibraries(decoder);
  if (code == kExitOk) code = OpenVideo(decoder, input);
  if (code == kExitOk) code = PrintInfo(decoder, input);
  decoder.CloseMedia();
  return code;
}

// One input's GIF. `decoderThreads`: 0 lets FFmpeg choose.
int Export(TFFDecoder& decoder, const TCliOptions& options, const TJob& job, bool showBar,
           int decoderThreads) {
  if (const int code = BindLibraries(decoder); code != kExitOk) return code;
  // The export decodes straight through after one seek, so frame threading only adds speed.
  decoder.SetDecoderThreads(decoderThreads, true);
  if (const int code = OpenVideo(decoder, job.Input); code != kExitOk) return code;

  std::string error;
  std::optional<TOutputTarget> target = TOutputTarget::Resolve(job.Output, error);
  if (!target) return Fail(kExitOutput, error);
  if (target->Kind() == TOutputTarget::TKind::Folder)
    return Fail(kExitOutput, "cannot write '" + job.Output + "': a folder");
  const bool toStdout = target->Kind() == TOutputTarget::TKind::StandardOutput;
  const std::string outputName = toStdout ? "standard output" : "'" + target->Path() + "'";

  const TVideoStreamInfo video = decoder.QueryVideoInfo();
  TExportParams params =
      ExportParamsFromControls(options.Controls, video.FrameWidth, video.FrameHeight,
                               FrameDelayFromRate(video.FrameRateNum, video.FrameRateDen));
  if (const int code = CheckGifSize(params, video.FrameWidth, video.FrameHeight); code != kExitOk)
    return code;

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
  if (InterruptRequested()) return Fail(kExitCancelled, "cancelled; nothing written");

  if (!target->Open(error)) return Fail(kExitOutput, error);
  params.FileName = target->WritePath();

  TExportView view;
  TFrameBitmap frameBitmap;
  TTerminalHost host(showBar, stderr);
  int32_t frames = 0;
  // A failure leaves no trace: the target discards a file it made, and an existing file stays.
  try {
    frames = ExportGif(decoder, host, view, frameBitmap, marks->ClipStart, marks->ClipEnd, params);
    if (endIsDuration && !InterruptRequested() && decoder.FrameTime() != NoTime &&
        decoder.FrameTime() > marks->ClipEnd) {
      marks = FindClipMarks(decoder, options.StartUs, std::nullopt, -1);
      if (marks)
        frames =
            ExportGif(decoder, host, view, frameBitmap, marks->ClipStart, marks->ClipEnd, params);
    }
  } catch (const std::bad_alloc&) {
    return Fail(kExitFailure, "out of memory; nothing written to " + outputName);
  } catch (const std::exception& e) {
    return Fail(kExitOutput, "cannot write " + outputName + ": " + e.what());
  }
  if (frames == 0)
    return InterruptRequested()
               ? Fail(kExitCancelled, "cancelled; nothing written")
               : Fail(kExitEmptyClip, "no picture between the start and the end of the clip");
  if (!target->Commit(error)) return Fail(kExitOutput, error);
  if (InterruptRequested())
    return Fail(kExitCancelled, "cancelled; " + outputName + " holds the " +
                                    std::to_string(frames) + " frame(s) written so far");
  return kExitOk;
}

// Runs `run`, turning what escapes it into exit codes.
template <typename F>
int Guarded(F run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    return Fail(kExitFailure, "out of memory");
  } catch (const std::exception& e) {
    return Fail(kExitFailure, e.what());
  }
}

int ExportGuarded(const TCliOptions& options, const TJob& job, bool showBar, int decoderThreads) {
  return Guarded([&] {
    TFFDecoder decoder;
    const int code = Export(decoder, options, job, showBar, decoderThreads);
    decoder.CloseMedia();
    return code;
  });
}

int Cores() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

int Run(const TCliOptions& options) {
  if (options.Info) {
    int first = kExitOk;
    for (size_t i = 0; i < options.Inputs.size(); ++i) {
      if (i > 0) std::printf("\n");
      const int code = Guarded([&] { return Info(options.Inputs[i]); });
      if (first == kExitOk) first = code;
    }
    return first;
  }
  int code = kExitOk;
  std::string error;
  const std::optional<std::vector<TJob>> jobs =
      PlanJobs(options.Inputs, options.Output, code, error);
  if (!jobs) return Fail(code, error);
  const bool terminal = !options.Quiet && ::isatty(STDERR_FILENO);
  if (jobs->size() == 1) return ExportGuarded(options, jobs->front(), terminal, 0);

  // One decoder per job, the cores shared among them.
  const int parallel =
      std::min<int>(options.Jobs > 0 ? options.Jobs : Cores(), static_cast<int>(jobs->size()));
  const int decoderThreads = std::max(1, Cores() / parallel);
  size_t ended = 0;
  const std::vector<int> codes = RunJobs(
      *jobs, parallel,
      [&](const TJob& job) { return ExportGuarded(options, job, false, decoderThreads); },
      [&](size_t index, int result) {
        if (terminal)
          std::fprintf(stderr, "clipmint-cli: [%zu/%zu] %s: %s\n", ++ended, jobs->size(),
                       (*jobs)[index].Input.c_str(), ExitMeaning(result).c_str());
      });
  std::fputs(Summary(*jobs, codes).c_str(), stdout);
  for (const int result : codes)
    if (result != kExitOk) return result == kJobNotStarted ? kExitCancelled : result;
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that Ctrl-C at any moment takes the orderly way out.
  InstallInterruptHandler();
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const std::optional<TCliOptions> options = ParseCliArgs(args, error);
  if (!options) return Fail(kExitUsage, error);
  if (options->Help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  return Run(*options);
}
