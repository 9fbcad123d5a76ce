// clipmint-cli: the window's GIF export from the command line, for scripts, batch work and
// benchmarks. The same engine, the same parameters and the same clip marks, so a file written
// here equals the window's for the same settings.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

#include "base/byte_size.h"
#include "cli/batch.h"
#include "cli/cli_options.h"
#include "cli/exit_codes.h"
#include "cli/json_output.h"
#include "cli/terminal_host.h"
#include "export/caption_stage.h"
#include "export/clip_range.h"
#include "export/export_driver.h"
#include "export/export_limits.h"
#include "export/export_settings.h"
#include "export/frame_road.h"
#include "export/output_target.h"
#include "export/size_estimate.h"
#include "export/size_limit.h"
#include "gif/gif_summary.h"
#include "video/caption_renderer.h"
#include "video/ff_decoder.h"
#include "video/mp4_encoder.h"
#include "video/video_rules.h"

namespace fs = std::filesystem;
using namespace clipmint;
using namespace clipmint::cli;

namespace {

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
int CheckGifSize(const TExportPreparation& prepared) {
  const TExportParams& params = prepared.Params;
  const std::string size =
      std::to_string(params.OutWidth) + " x " + std::to_string(params.OutHeight);
  switch (prepared.Refusal) {
    case TSizeRefusal::Impossible:
      return Fail(kExitUsage, "a GIF of " + size + " pixels is impossible (each side 1 to " +
                                  std::to_string(kGifMaxSide) + "); choose a smaller --size");
    case TSizeRefusal::Memory:
      return Fail(kExitUsage,
                  "a GIF of " + size + " pixels needs about " + std::to_string(prepared.NeedMiB) +
                      " MiB of working memory, more than the " + std::to_string(prepared.LimitMiB) +
                      " MiB allowed here (half the memory, at most 4 GiB); choose a "
                      "smaller --size");
    case TSizeRefusal::None:
      break;
  }
  if (prepared.RarelyRead)
    std::fprintf(stderr,
                 "clipmint-cli: warning: a GIF of %s pixels will not open in many programs "
                 "(more than %d on a side)\n",
                 size.c_str(), kWidelyReadSide);
  return kExitOk;
}

// An MP4 needs an H.264 encoder, which not every FFmpeg build has; asked before any file is
// touched, once the libraries are loaded.
int CheckEncoder(const TExportParams& params) {
  if (params.Format != TOutputFormat::Mp4 || TMp4Encoder::H264EncoderName()) return kExitOk;
  return Fail(kExitLibraries,
              "the FFmpeg libraries have no H.264 encoder, so no MP4 can be written (GIF and "
              "WebP can)");
}

// The checked parameters of `controls` for the open video, its clip told by --start and --end
// and the stated duration (a GIF going backward holds the clip's pictures).
TExportPreparation PrepareFor(TFFDecoder& decoder, const TCliOptions& options,
                              const TGifControls& controls) {
  const TVideoStreamInfo video = decoder.QueryVideoInfo();
  const TFileStreamInfo file = decoder.QueryFileInfo();
  const int64_t duration = file.DurationUs > 0 ? file.DurationUs : video.DurationUs;
  const TEstimateClip clip{options.StartUs.value_or(0), options.EndUs.value_or(duration),
                           FrameDuration(video), !options.EndUs};
  return PrepareExport(controls, video.FrameWidth, video.FrameHeight, ClipPictureCount(clip),
                       options.Crop);
}

// A crop is refused unless it lies wholly inside the shown picture: never clamped, as a cut-off
// rectangle would be a different one than asked for.
int CheckCrop(TFFDecoder& decoder, const TCliOptions& options) {
  if (!options.Crop) return kExitOk;
  const TVideoStreamInfo video = decoder.QueryVideoInfo();
  if (CropInside(*options.Crop, video.FrameWidth, video.FrameHeight)) return kExitOk;
  return Fail(kExitUsage, "--crop " + CropGeometryText(*options.Crop) +
                              " is not wholly inside the picture of " +
                              std::to_string(video.FrameWidth) + " x " +
                              std::to_string(video.FrameHeight) + " pixels");
}

// A caption needs libavfilter's subtitle renderer: missing, it is a library failure of its own,
// told before anything is written.
int CheckCaption(const TCliOptions& options) {
  if (options.Controls.CaptionText.empty()) return kExitOk;
  try {
    TCaptionRenderer probe(ProgramCodecLibraryDir());
  } catch (const std::runtime_error& e) {
    return Fail(kExitLibraries, e.what());
  }
  return kExitOk;
}

std::string OutputErrorText(const TOutputError& error) {
  const std::string prefix = "cannot write '" + error.Name + "': ";
  switch (error.Problem) {
    case TOutputProblem::Terminal:
      return "standard output is a terminal; send the GIF into a pipe or a file";
    case TOutputProblem::Folder:
      return prefix + "a folder";
    case TOutputProblem::Fifo:
      return prefix + "a FIFO, not a file";
    case TOutputProblem::Socket:
      return prefix + "a socket, not a file";
    case TOutputProblem::Device:
      return prefix + "a device, not a file";
    case TOutputProblem::NotRegular:
      return prefix + "not a regular file, not a file";
    case TOutputProblem::System:
      break;
    case TOutputProblem::FolderRefused:
      return "cannot write into the folder '" + error.Name + "': " + std::strerror(error.Errno);
    case TOutputProblem::StandardOutput:
      return std::string("cannot write to standard output: ") + std::strerror(error.Errno);
    case TOutputProblem::Stopped:
      return "cannot write to standard output: stopped while the GIF was being written";
  }
  return prefix + std::strerror(error.Errno);
}

// The FFmpeg libraries for `decoder`, or the exit code of why not.
int BindLibraries(TFFDecoder& decoder) {
  const std::string libDir = ProgramCodecLibraryDir();
  if (decoder.BindCodecLibraries(libDir)) return kExitOk;
  return Fail(kExitLibraries, "cannot load the FFmpeg libraries (looked in " + libDir +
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

// The JSON lines go where the GIF does not.
std::FILE* JsonStream(const std::string& output) {
  return output == kStandardOutputName ? stderr : stdout;
}

std::string ResizeName(TResizeRule rule) {
  switch (rule) {
    case rrStretch:
      return "stretch";
    case rrFit:
      return "fit";
    case rrCut:
      return "cut";
    case rrNone:
      break;
  }
  return "none";
}

// The size limit of --fit-for and --max-size, the smaller holding.
std::optional<TSizeLimit> LimitOf(const TCliOptions& options) {
  return ChosenSizeLimit(options.Controls, options.MaxSizeBytes);
}

// The option whose limit holds, as messages name it.
const char* LimitOption(const TCliOptions& options) {
  const std::optional<TSizeLimit> fitFor = ChosenSizeLimit(options.Controls);
  return fitFor && (!options.MaxSizeBytes || fitFor->Bytes <= *options.MaxSizeBytes) ? "--fit-for"
                                                                                     : "--max-size";
}

// The settings an export ran with, as the result line reports them.
TJsonObject SettingsJson(const TCliOptions& options, const TGifControls& controls,
                         const TExportParams& params, const TClipMarks& marks, bool endIsDuration) {
  TJsonObject o;
  o.Add("start_us", marks.ClipStart);
  // A clip that runs to the end of the video has no end mark.
  if (!endIsDuration && marks.ClipEnd != std::numeric_limits<int64_t>::max())
    o.Add("end_us", marks.ClipEnd);
  if (params.Crop) o.Add("crop", CropGeometryText(*params.Crop));
  o.Add("width", params.OutWidth).Add("height", params.OutHeight);
  o.Add("resize", ResizeName(params.ResizeRule));
  o.Add("speed", kSpeedChoice.Numbers[kSpeedChoice.Clamp(controls.SpeedIndex)]);
  o.Add("keep_every", params.KeepEvery);
  o.Add("colors", int32_t{1} << params.OutColorBits);
  o.Add("loop", params.Loop);
  o.Add("quality", controls.BestQuality ? "best" : "standard");
  o.Add("format", kFormatChoice.Words[static_cast<size_t>(params.Format)]);
  if (params.Format == TOutputFormat::Webp) o.Add("lossless", params.Lossless);
  if (const TFitTarget* target = FitTargetAt(options.Controls.FitForIndex))
    o.Add("fit_for", target->Word);
  if (const std::optional<TSizeLimit> limit = LimitOf(options)) o.Add("max_size", limit->Bytes);
  if (params.Format == TOutputFormat::Gif) o.Add("lossy", params.Lossy);
  if (params.Direction != TDirection::Forward)
    o.Add("direction", kDirectionChoice.Words[static_cast<size_t>(params.Direction)]);
  if (params.Format == TOutputFormat::Mp4)
    o.Add("crf", params.Crf).Add("rounded_to_even", params.RoundedToEven);
  if (HasCaption(params)) {
    o.Add("caption", params.CaptionText);
    o.Add("caption_position", kCaptionPositionChoice.Words[params.CaptionTop ? 0 : 1]);
    o.Add("caption_size", params.CaptionSizePercent);
    o.Add("caption_color", ColorText(params.CaptionColor));
  }
  return o;
}

// Centiseconds as seconds with two decimals.
std::string DurationText(int64_t cs) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(cs / 100),
                static_cast<long long>(cs % 100));
  return text;
}

// "2.5 MB (2,516,582 bytes)": the SI size, and the exact count a limit is given in.
std::string SizeText(int64_t bytes) {
  std::string digits = std::to_string(bytes);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
  return FormatByteSize(bytes) + " (" + digits + " bytes)";
}

// The clip marks for the options: the first and last picture between --start and --end. Without
// --end the stated duration stands in for the last picture's time (`endIsDuration`), sparing a
// decode of the video's last key-frame interval; `exactEnd` asks for that decode all the same
// when the video states no duration.
std::optional<TClipMarks> ClipMarksFor(TFFDecoder& decoder, const TCliOptions& options,
                                       bool exactEnd, bool& endIsDuration) {
  const TVideoStreamInfo video = decoder.QueryVideoInfo();
  const TFileStreamInfo file = decoder.QueryFileInfo();
  const int64_t duration = file.DurationUs > 0 ? file.DurationUs : video.DurationUs;
  endIsDuration = false;
  if (options.EndUs) return FindClipMarks(decoder, options.StartUs, options.EndUs, duration);
  const std::optional<int64_t> start = FindClipStart(decoder, options.StartUs);
  if (!start) return std::nullopt;
  endIsDuration = duration > *start;
  if (endIsDuration) return TClipMarks{*start, duration};
  if (exactEnd) return FindClipMarks(decoder, options.StartUs, std::nullopt, -1);
  return TClipMarks{*start, std::numeric_limits<int64_t>::max()};
}

// A decoder for the estimate: slice threads only, since frame threads hold a picture each and
// make every short run from a key frame wait for them to fill.
void ForEstimate(TFFDecoder& decoder) { decoder.SetDecoderThreads(0, false); }

// A second decoder on the open video for the estimate's second thread; null where it does not
// pay or the video does not open again.
std::unique_ptr<TVideoDecoder> EstimateHelper(TFFDecoder& decoder, const std::string& input) {
  if (!EstimateHelperPays(decoder.QueryVideoInfo())) return nullptr;
  auto helper = std::make_unique<TFFDecoder>();
  ForEstimate(*helper);
  if (!helper->BindCodecLibraries(ProgramCodecLibraryDir()) || !helper->OpenMedia(input))
    return nullptr;
  return helper;
}

// The start of exit 7's message: `gif` could not be kept within `limit`.
std::string TooLargeText(const std::string& gif, int64_t limit) {
  return "cannot keep " + gif + " within " + SizeText(limit) + ": with the smallest choice (" +
         kSizeLimitFloor + ")";
}

// Exit 7 for `input`, whose smallest choice would still take about `bytes`.
int FailTooLarge(const std::string& input, int64_t limit, int64_t bytes) {
  return Fail(kExitTooLarge, TooLargeText("the GIF of '" + input + "'", limit) +
                                 " it would still take about " + SizeText(bytes));
}

// What a size limit's step chose: "320x240, 64 colours, 1 in 2, lossy 60".
std::string ChoiceText(const TExportParams& params) {
  return std::to_string(params.OutWidth) + "x" + std::to_string(params.OutHeight) + ", " +
         std::to_string(1 << params.OutColorBits) + " colours, 1 in " +
         std::to_string(params.KeepEvery) + ", lossy " + std::to_string(params.Lossy);
}

TEstimateClip EstimateClipOf(TFFDecoder& decoder, const TClipMarks& marks, bool endIsDuration) {
  return {marks.ClipStart, marks.ClipEnd, FrameDuration(decoder.QueryVideoInfo()), endIsDuration};
}

// Under `limit`, the search on the open video, aimed by estimates alone at the first step that
// fits with a margin: exit 7 where even the smallest choice's estimate is clearly above it.
int AimSearch(TFFDecoder& decoder, const TCliOptions& options, const std::string& input,
              const TEstimateClip& clip, const TSizeLimit& limit,
              std::optional<TSizeLimitSearch>& search) {
  const TVideoStreamInfo video = decoder.QueryVideoInfo();
  const auto cancelled = [] { return InterruptRequested(); };
  search.emplace(
      options.Controls, ShownSize(video.FrameWidth, video.FrameHeight, options.Crop), limit,
      [&decoder, &options](const TGifControls& c) {
        return PrepareFor(decoder, options, c).Params;
      },
      EstimatesOf(decoder, clip, cancelled, EstimateHelper(decoder, input)), cancelled);
  switch (search->Aim()) {
    case TSizeLimitSearch::TOutcome::Stopped:
      return Fail(kExitCancelled, "cancelled; nothing written");
    case TSizeLimitSearch::TOutcome::TooLarge:
      return FailTooLarge(input, limit.Bytes, search->SmallestEstimate());
    default:
      return kExitOk;
  }
}

// What the export of one input would write, printed without writing it. Under a size limit it
// is the step the search aims at by estimates alone; the export checks that step's real size and
// may take another.
int Estimate(const TCliOptions& options, const std::string& input) {
  TFFDecoder decoder;
  ForEstimate(decoder);
  int code = BindLibraries(decoder);
  if (code == kExitOk) code = OpenVideo(decoder, input);
  if (code != kExitOk) return code;
  if (code = CheckCrop(decoder, options); code != kExitOk) return code;
  if (code = CheckCaption(options); code != kExitOk) return code;
  const TExportPreparation prepared = PrepareFor(decoder, options, options.Controls);
  if (code = CheckGifSize(prepared); code != kExitOk) return code;
  const TExportParams& params = prepared.Params;
  if (code = CheckEncoder(params); code != kExitOk) return code;
  bool endIsDuration = false;
  const std::optional<TClipMarks> marks = ClipMarksFor(decoder, options, true, endIsDuration);
  if (!marks) return Fail(kExitEmptyClip, "no picture between the start and the end of the clip");
  const TEstimateClip clip = EstimateClipOf(decoder, *marks, endIsDuration);
  const std::optional<TSizeLimit> limit = LimitOf(options);
  std::optional<TSizeLimitSearch> search;
  std::optional<TGifEstimate> e;
  if (limit) {
    if (code = AimSearch(decoder, options, input, clip, *limit, search); code != kExitOk)
      return code;
    e = search->StepEstimate();
  } else {
    const std::unique_ptr<TVideoDecoder> helper = EstimateHelper(decoder, input);
    e = EstimateGifSize(decoder, clip, params, [] { return InterruptRequested(); },
                        {.Helper = helper.get()});
  }
  if (InterruptRequested()) return Fail(kExitCancelled, "cancelled");
  if (!e) return Fail(kExitFailure, "cannot estimate the GIF of '" + input + "'");
  // The search still tries the smallest choice when its estimate lies a little above the limit,
  // leaving the real size to decide; with no whole export to decide, the estimate answers.
  if (limit && e->Bytes > limit->Bytes) return FailTooLarge(input, limit->Bytes, e->Bytes);
  const TExportParams chosen = search ? search->Params() : params;
  if (options.Json) {
    TJsonObject line;
    line.Add("event", "estimate")
        .AddName("input", input)
        .Add("format", kFormatChoice.Words[static_cast<size_t>(chosen.Format)])
        .Add("bytes", e->Bytes)
        .Add("frames", e->Frames)
        .Add("width", e->Width)
        .Add("height", e->Height)
        .Add("duration_cs", e->DurationCs)
        .Add("exact", e->Exact);
    if (search)
      line.Add("chosen_by", "estimates")
          .Add("settings",
               SettingsJson(options, search->Controls(), chosen, *marks, endIsDuration));
    line.WriteLine(stdout);
  } else {
    std::printf("%s%s, %d %s of %d x %d, %s s\n", e->Exact ? "" : "about ",
                SizeText(e->Bytes).c_str(), e->Frames, e->Frames == 1 ? "frame" : "frames",
                e->Width, e->Height, DurationText(e->DurationCs).c_str());
    if (search)
      std::printf("%s %s: would try %s (chosen by estimates; the export checks the real size)\n",
                  LimitOption(options), SizeText(limit->Bytes).c_str(), ChoiceText(chosen).c_str());
  }
  decoder.CloseMedia();
  return kExitOk;
}

// Resolve the output: where the GIF of `job` goes, looked at without changing anything.
int ResolveOutput(const TJob& job, std::optional<TOutputTarget>& target) {
  TOutputError error;
  target = TOutputTarget::Resolve(job.Output, error);
  return target ? kExitOk : Fail(kExitOutput, OutputErrorText(error));
}

// What one input's export runs with: the chosen controls, or under a size limit the search that
// picks them, and the clip.
struct TExportChoice {
  std::optional<TSizeLimitSearch> Search;
  TClipMarks Marks;
  // The clip ends at the stated duration rather than at a found picture (ClipMarksFor).
  bool EndIsDuration = false;
};

// The controls of the step to write.
const TGifControls& ChosenControls(const TCliOptions& options, const TExportChoice& choice) {
  return choice.Search ? choice.Search->Controls() : options.Controls;
}

// Choose the settings: the size checked, the clip found and, under a size limit, the first step
// whose estimate fits with a margin. Nothing is written.
int ChooseSettings(TFFDecoder& decoder, const TCliOptions& options, const std::string& input,
                   TExportChoice& choice) {
  if (const int code = CheckCrop(decoder, options); code != kExitOk) return code;
  if (const int code = CheckCaption(options); code != kExitOk) return code;
  const TExportPreparation prepared = PrepareFor(decoder, options, options.Controls);
  if (const int code = CheckGifSize(prepared); code != kExitOk) return code;
  if (const int code = CheckEncoder(prepared.Params); code != kExitOk) return code;

  // Should a picture lie beyond the stated duration after all, the export is run again with the
  // exact end. A size limit needs the clip's length in advance.
  const std::optional<TClipMarks> marks =
      ClipMarksFor(decoder, options, LimitOf(options).has_value(), choice.EndIsDuration);
  if (!marks) return Fail(kExitEmptyClip, "no picture between the start and the end of the clip");
  choice.Marks = *marks;
  if (InterruptRequested()) return Fail(kExitCancelled, "cancelled; nothing written");
  const std::optional<TSizeLimit> limit = LimitOf(options);
  if (!limit) return kExitOk;
  return AimSearch(decoder, options, input, EstimateClipOf(decoder, *marks, choice.EndIsDuration),
                   *limit, choice.Search);
}

// What the export wrote.
struct TWrittenGif {
  TExportParams Params;  // of the step written last
  int32_t Frames = 0;
  std::optional<TGifSummary> Summary;
  int64_t Bytes = 0;
  bool Kept = false;  // the output holds it (finished, or cancelled with the frames so far)
};

// Export: writes the GIF into the opened target, under a size limit step by step until it fits,
// and puts it in place. A failure leaves no trace: the target discards a file it made, and an
// existing file stays.
int WriteGif(TFFDecoder& decoder, const TCliOptions& options, TExportChoice& choice,
             TOutputTarget& target, TExportHost& host, TWrittenGif& gif) {
  const bool toStdout = target.Kind() == TOutputTarget::TKind::StandardOutput;
  const std::string outputName = toStdout ? "standard output" : "'" + target.Path() + "'";
  TExportView view;
  TFrameBitmap frameBitmap;
  TClipMarks& marks = choice.Marks;
  // A new output gets its name once its first frame is in: a kill from then on leaves a GIF.
  TPublishingHost publishing(host, target);
  try {
    for (;;) {
      gif.Params = choice.Search ? choice.Search->Params()
                                 : PrepareFor(decoder, options, options.Controls).Params;
      gif.Params.FileName = target.WritePath();
      const TExportParams& params = gif.Params;
      if (choice.Search)
        std::fprintf(stderr, "clipmint-cli: %s: trying %s\n", LimitOption(options),
                     ChoiceText(params).c_str());
      gif.Frames =
          ExportGif(decoder, publishing, view, frameBitmap, marks.ClipStart, marks.ClipEnd, params);
      if (choice.EndIsDuration && !InterruptRequested() && decoder.FrameTime() != NoTime &&
          decoder.FrameTime() > marks.ClipEnd) {
        if (const auto exact = FindClipMarks(decoder, options.StartUs, std::nullopt, -1)) {
          marks = *exact;
          choice.EndIsDuration = false;
          gif.Frames = ExportGif(decoder, publishing, view, frameBitmap, marks.ClipStart,
                                 marks.ClipEnd, params);
        }
      }
      if (gif.Frames == 0 || InterruptRequested()) break;
      gif.Summary = SummarizeExportFile(params);
      if (!choice.Search || !gif.Summary) break;
      std::error_code ec;
      const auto bytes = static_cast<int64_t>(fs::file_size(params.FileName, ec));
      if (ec) break;
      const TSizeLimitSearch::TOutcome outcome = choice.Search->Written(bytes);
      if (outcome == TSizeLimitSearch::TOutcome::Fits) break;
      if (outcome == TSizeLimitSearch::TOutcome::Stopped)
        return Fail(kExitCancelled, "cancelled; nothing written");
      if (outcome == TSizeLimitSearch::TOutcome::TooLarge)
        return Fail(kExitTooLarge, TooLargeText("the GIF", choice.Search->Limit()) + " it takes " +
                                       SizeText(bytes) + "; nothing written to " + outputName);
    }
  } catch (const std::bad_alloc&) {
    return Fail(kExitFailure, "out of memory; nothing written to " + outputName);
  } catch (const TNoH264Encoder& e) {
    return Fail(kExitLibraries, std::string(e.what()) + "; nothing written to " + outputName);
  } catch (const std::exception& e) {
    return Fail(kExitOutput, "cannot write " + outputName + ": " + e.what());
  }
  if (gif.Frames == 0)
    return InterruptRequested()
               ? Fail(kExitCancelled, "cancelled; nothing written")
               : Fail(kExitEmptyClip, "no picture between the start and the end of the clip");
  // A cancelled attempt under a size limit may be too large: it is not kept.
  if (InterruptRequested() && choice.Search)
    return Fail(kExitCancelled, "cancelled; nothing written");
  // A cancelled export's file is complete too, with the frames written so far.
  if (!gif.Summary) gif.Summary = SummarizeExportFile(gif.Params);
  if (!gif.Summary && !InterruptRequested())
    return Fail(kExitOutput, "the GIF for " + outputName + " does not read back");
  std::error_code ec;
  gif.Bytes = static_cast<int64_t>(fs::file_size(gif.Params.FileName, ec));
  if (TOutputError error; !target.Commit(error, [] { return InterruptRequested(); }))
    return Fail(kExitOutput, OutputErrorText(error));
  gif.Kept = true;
  if (const uint64_t links = target.OtherLinks())
    std::fprintf(stderr,
                 "clipmint-cli: warning: '%s' had %llu other name(s) (hard links); they keep the "
                 "old content\n",
                 target.Path().c_str(), static_cast<unsigned long long>(links));
  if (InterruptRequested())
    return Fail(kExitCancelled, "cancelled; " + outputName + " holds the " +
                                    std::to_string(gif.Frames) + " frame(s) written so far");
  return kExitOk;
}

// Report: the finished bar, the size limit's outcome and the result line, also for an export
// cancelled with the frames written so far.
void Report(const TCliOptions& options, const TJob& job, const TExportChoice& choice,
            const TOutputTarget& target, const TWrittenGif& gif, TExportHost& host, std::FILE* json,
            bool cancelled) {
  const TExportParams& params = gif.Params;
  // The last picture's time lies a frame short of a stated duration: the bar ends full.
  if (!cancelled) host.SetProgress(1, 1);
  if (choice.Search)
    std::fprintf(stderr, "clipmint-cli: %s: wrote %s, %s, within %s\n", LimitOption(options),
                 ChoiceText(params).c_str(), SizeText(gif.Bytes).c_str(),
                 SizeText(choice.Search->Limit()).c_str());
  if (params.RoundedToEven && !options.Quiet)
    std::fprintf(stderr, "clipmint-cli: MP4: the size is rounded down to even sides: %dx%d\n",
                 params.OutWidth, params.OutHeight);
  if (!json) return;
  TJsonObject result;
  result.Add("event", "result")
      .AddName("input", job.Input)
      .AddName("file", target.Path())
      .Add("bytes", gif.Bytes);
  if (const std::optional<TGifSummary>& summary = gif.Summary) {
    result.Add("frames", summary->Frames)
        .Add("width", summary->Width)
        .Add("height", summary->Height)
        .Add("duration_cs", summary->DurationCs);
    // What the file says: the delays vary with the pictures' times. A single held picture has
    // none.
    if (summary->MinDelayCs >= 0)
      result.Add("delay_min_cs", summary->MinDelayCs).Add("delay_max_cs", summary->MaxDelayCs);
  } else {
    result.Add("frames", gif.Frames);
  }
  if (cancelled) result.Add("cancelled", true);
  result
      .Add("settings", SettingsJson(options, ChosenControls(options, choice), params, choice.Marks,
                                    choice.EndIsDuration))
      .WriteLine(json);
}

// One input's GIF. `decoderThreads`: 0 lets FFmpeg choose.
int Export(TFFDecoder& decoder, const TCliOptions& options, const TJob& job, bool showBar,
           int decoderThreads) {
  if (const int code = BindLibraries(decoder); code != kExitOk) return code;
  // The export decodes straight through after one seek, so frame threading only adds speed.
  decoder.SetDecoderThreads(decoderThreads, true);
  if (const int code = OpenVideo(decoder, job.Input); code != kExitOk) return code;
  std::optional<TOutputTarget> target;
  if (const int code = ResolveOutput(job, target); code != kExitOk) return code;
  TExportChoice choice;
  if (const int code = ChooseSettings(decoder, options, job.Input, choice); code != kExitOk)
    return code;
  if (TOutputError error; !target->Open(error)) return Fail(kExitOutput, OutputErrorText(error));

  std::FILE* const json = options.Json ? JsonStream(job.Output) : nullptr;
  TTerminalHost terminal(showBar && !json, stderr);
  TJsonProgressHost jsonProgress(json, job.Input);
  TSilentHost quiet([] { return InterruptRequested(); });
  TExportHost& host = !json           ? static_cast<TExportHost&>(terminal)
                      : options.Quiet ? static_cast<TExportHost&>(quiet)
                                      : static_cast<TExportHost&>(jsonProgress);
  TWrittenGif gif;
  const int code = WriteGif(decoder, options, choice, *target, host, gif);
  if (gif.Kept) Report(options, job, choice, *target, gif, host, json, code == kExitCancelled);
  return code;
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
  ReportFailuresAsJson(options.Json ? JsonStream(job.Output) : nullptr, job.Input);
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
  if (options.Info || options.Estimate) {
    int first = kExitOk;
    for (size_t i = 0; i < options.Inputs.size(); ++i) {
      if (i > 0 && options.Info) std::printf("\n");
      ReportFailuresAsJson(options.Json ? stdout : nullptr, options.Inputs[i]);
      const int code = Guarded([&] {
        return options.Info ? Info(options.Inputs[i]) : Estimate(options, options.Inputs[i]);
      });
      if (first == kExitOk) first = code;
    }
    return first;
  }
  ReportFailuresAsJson(options.Json ? JsonStream(options.Output) : nullptr, {});
  int code = kExitOk;
  std::string error;
  const std::optional<std::vector<TJob>> jobs = PlanJobs(
      options.Inputs, options.Output, FormatExtension(options.Controls.FormatIndex), code, error);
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
      [&](const TJob& job) {
        return CheckStandardOutput(ExportGuarded(options, job, false, decoderThreads));
      },
      [&](size_t index, int result) {
        if (terminal)
          std::fprintf(stderr, "clipmint-cli: [%zu/%zu] %s: %s\n", ++ended, jobs->size(),
                       (*jobs)[index].Input.c_str(), ExitMeaning(result).c_str());
        // A job ended by a signal, or never started, could not say so itself.
        const bool silent = result == kJobNotStarted || (result > 128 && result != kExitCancelled);
        if (options.Json && silent)
          WriteJsonFailure(stdout, result == kJobNotStarted ? kExitCancelled : result,
                           result == kJobNotStarted ? "not started" : ExitMeaning(result),
                           (*jobs)[index].Input);
      });
  // JSON lines keep standard output to themselves.
  std::fputs(Summary(*jobs, codes).c_str(), options.Json ? stderr : stdout);
  for (const int result : codes)
    if (result != kExitOk) return result == kJobNotStarted ? kExitCancelled : result;
  return kExitOk;
}

// A standard descriptor the caller closed gets a stand-in, so that no file this run opens can
// take its number (and the GIF receive the messages); standard output's stand-in is read-only,
// so a write there still fails and is reported.
void CoverClosedStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

// Under --json a mistake on the command line is an event too, on the stream the JSON lines
// would have taken (standard error when "-o -" sends the GIF to standard output).
void ReportUsageFailureAsJson(const std::vector<std::string>& args) {
  const auto end = std::find(args.begin(), args.end(), "--");
  if (std::find(args.begin(), end, "--json") == end) return;
  const bool gifToStdout = std::find(args.begin(), end, kStandardOutputName) != end;
  ReportFailuresAsJson(gifToStdout ? stderr : stdout, {});
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that Ctrl-C at any moment takes the orderly way out.
  InstallInterruptHandler();
  CoverClosedStandardDescriptors();
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const std::optional<TCliOptions> options = ParseCliArgs(args, error);
  if (!options) {
    ReportUsageFailureAsJson(args);
    return CheckStandardOutput(Fail(kExitUsage, error));
  }
  if (options->Help) {
    std::fputs(UsageText().c_str(), stdout);
    return CheckStandardOutput(kExitOk);
  }
  return CheckStandardOutput(Run(*options));
}
