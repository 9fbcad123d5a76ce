// clipmint-cli's command line: flags to the window's GIF controls, times to microseconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/export_settings.h"

namespace clipmint::cli {

inline constexpr int32_t kMaxJobs = 256;

struct TCliOptions {
  std::vector<std::string> Inputs;  // in command-line order
  std::string Output;
  int32_t Jobs = 0;  // exports at once; 0: as many as the machine has cores
  bool Info = false;
  bool Help = false;
  bool Quiet = false;
  bool Estimate = false;                // print what the export would write, write nothing
  bool Json = false;                    // JSON lines for progress and the result
  std::optional<int64_t> MaxSizeBytes;  // the largest GIF allowed
  std::optional<int64_t> StartUs;
  std::optional<int64_t> EndUs;
  std::optional<TCropRect> Crop;  // in the shown picture's pixels
  TGifControls Controls;          // the window's design defaults until a flag says otherwise
};

// Parses the arguments after the program name. On a mistake returns nullopt with a one-line
// explanation in `error`.
std::optional<TCliOptions> ParseCliArgs(const std::vector<std::string>& args, std::string& error);

// The format an output name's extension names (".gif", ".webp", ".mp4", any case), as a
// kFormatChoice position; nullopt for other names, "-" and folders.
std::optional<int32_t> FormatOfName(const std::string& name);
// ".gif", ".webp" or ".mp4": the extension of a format's files.
std::string FormatExtension(int32_t formatIndex);

// "2.5", "90", "01:02:03.250" or "02:03.5" to microseconds; nullopt when malformed or negative.
std::optional<int64_t> ParseTimeUs(const std::string& text);

// "2000000", "500k", "2M", "1.5Mi" to bytes (k = 1000, M = 1,000,000, Ki = 1024, Mi = 1024 Ki;
// an optional final B), a fraction rounded down to whole bytes; nullopt when malformed or 0.
std::optional<int64_t> ParseByteSize(const std::string& text);

// The --help text: usage, options and exit codes, the one source of the manual page and the
// shell completion too. The GIF choices' spellings and defaults come from their description.
const std::string& UsageText();

}  // namespace clipmint::cli
