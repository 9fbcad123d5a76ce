#include "cli/exit_codes.h"

#include <cerrno>
#include <cstring>

#include "cli/json_output.h"

namespace clipmint::cli {
namespace {

// Where Fail reports under --json; set once per input by the run, never from a signal handler.
struct TJsonFailures {
  std::FILE* Stream = nullptr;
  std::string Input;
};
TJsonFailures jsonFailures;

}  // namespace

void ReportFailuresAsJson(std::FILE* stream, const std::string& input) {
  jsonFailures = {stream, input};
}

void WriteJsonFailure(std::FILE* stream, int code, const std::string& message,
                      const std::string& input) {
  TJsonObject event;
  event.Add("event", "error").Add("code", int64_t{code}).Add("message", message);
  if (!input.empty()) event.AddName("input", input);
  event.WriteLine(stream);
}

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "clipmint-cli: %s\n", message.c_str());
  if (code == kExitUsage) std::fprintf(stderr, "Try 'clipmint-cli --help'.\n");
  if (jsonFailures.Stream) WriteJsonFailure(jsonFailures.Stream, code, message, jsonFailures.Input);
  return code;
}

int CheckStandardOutput(int code) {
  // An error met earlier (a JSON line's flush) leaves only the stream's flag behind; a flush
  // that fails now says why.
  const bool lost = std::ferror(stdout) != 0;
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  if (!lost && flushed) return code;
  const int why = errno;
  // Not onto the stream that has just failed.
  if (jsonFailures.Stream == stdout) ReportFailuresAsJson(nullptr, {});
  const std::string message = std::string("cannot write to standard output") +
                              (why ? ": " + std::string(std::strerror(why)) : "");
  const int failed = Fail(kExitOutput, message);
  return code == kExitOk ? failed : code;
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
