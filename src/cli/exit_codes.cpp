#include "cli/exit_codes.h"

#include <cstdio>

namespace clipmint::cli {

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "clipmint-cli: %s\n", message.c_str());
  if (code == kExitUsage) std::fprintf(stderr, "Try 'clipmint-cli --help'.\n");
  return code;
}

std::string ExitMeaning(int code) {
  switch (code) {
    case kExitOk:
      return "done";
    case kExitFailure:
      return "failed";
    case kExitUsage:
      return "refused";
    case kExitInput:
      return "not a readable video";
    case kExitLibraries:
      return "no FFmpeg libraries";
    case kExitEmptyClip:
      return "no picture in the clip";
    case kExitOutput:
      return "output not written";
    case kExitTooLarge:
      return "too large for --max-size";
    case kExitCancelled:
      return "cancelled";
  }
  return code > 128 ? "ended by signal " + std::to_string(code - 128)
                    : "exit status " + std::to_string(code);
}

}  // namespace clipmint::cli
