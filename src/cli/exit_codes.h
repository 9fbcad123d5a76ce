// The exit codes of clipmint-cli, distinct so that scripts can tell the failures apart, and the
// one way a failure is reported.
#pragma once

#include <cstdio>
#include <string>

namespace clipmint::cli {

enum TExitCode {
  kExitOk = 0,
  kExitFailure = 1,    // anything else (out of memory)
  kExitUsage = 2,      // bad arguments, or a GIF size that cannot be made
  kExitInput = 3,      // the input cannot be opened or is not a video
  kExitLibraries = 4,  // the FFmpeg libraries cannot be loaded
  kExitEmptyClip = 5,  // no picture between start and end
  kExitOutput = 6,     // the output (or standard output) cannot be written
  kExitTooLarge = 7,   // even the smallest step of --max-size gives a larger GIF
  kExitCancelled = 130,
};

// Prints "clipmint-cli: <message>" on standard error (with a pointer to --help for kExitUsage)
// and returns `code`. Under --json the failure is also one event on the JSON stream (see
// ReportFailuresAsJson).
int Fail(int code, const std::string& message);

// From here on, every Fail of this process also writes
// {"event":"error","code":N,"message":...,"input":...} to `stream` (nullptr: no longer), `input`
// naming the input being worked on (empty: none, the key is left out). A script reading the JSON
// lines learns of every failure there, not only from the exit status.
void ReportFailuresAsJson(std::FILE* stream, const std::string& input);

// The same event for a failure nobody called Fail for (a batch job ended by a signal).
void WriteJsonFailure(std::FILE* stream, int code, const std::string& message,
                      const std::string& input);

// Standard output flushed and checked: returns `code`, or kExitOutput (with the message) when
// something written there was lost (a full disk, a closed descriptor) and `code` was a success.
int CheckStandardOutput(int code);

// A few words for an exit code, as the summary of several inputs shows them.
std::string ExitMeaning(int code);

}  // namespace clipmint::cli
