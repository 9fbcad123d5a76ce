// The exit codes of clipmint-cli, distinct so that scripts can tell the failures apart, and the
// one way a failure is reported.
#pragma once

#include <string>

namespace clipmint::cli {

enum TExitCode {
  kExitOk = 0,
  kExitFailure = 1,    // anything else (out of memory)
  kExitUsage = 2,      // bad arguments, or a GIF size that cannot be made
  kExitInput = 3,      // the input cannot be opened or is not a video
  kExitLibraries = 4,  // the FFmpeg libraries cannot be loaded
  kExitEmptyClip = 5,  // no picture between start and end
  kExitOutput = 6,     // the output cannot be written
  kExitTooLarge = 7,   // even the smallest step of --max-size gives a larger GIF
  kExitCancelled = 130,
};

// Prints "clipmint-cli: <message>" on standard error (with a pointer to --help for kExitUsage)
// and returns `code`.
int Fail(int code, const std::string& message);

// A few words for an exit code, as the summary of several inputs shows them.
std::string ExitMeaning(int code);

}  // namespace clipmint::cli
