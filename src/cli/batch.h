// Several inputs in one run: one GIF per input, named after it in the output folder, exported by
// up to N jobs at once. Each job is a child process with its own decoder, so one input's failure
// (even a crash) cannot touch another's; Ctrl-C stops the running jobs cleanly, as it stops one
// export, and starts no more. A run that is killed takes its jobs with it: they stop as after
// Ctrl-C, each leaving a complete GIF of the frames so far, instead of running on as orphans.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace clipmint::cli {

struct TJob {
  std::string Input;
  std::string Output;  // a file name, or "-" for standard output
};

// Where each input's file goes. One input writes `output` itself (a file or "-"); an existing
// folder, the only output several inputs can share, takes INPUT-NAME`extension` for each. Refused,
// with nullopt, an exit code and a message: several inputs without a folder, a name ending in "/"
// that is no folder, two inputs that would write the same file, a GIF that would replace an input.
std::optional<std::vector<TJob>> PlanJobs(const std::vector<std::string>& inputs,
                                          const std::string& output, const std::string& extension,
                                          int& code, std::string& error);

// The code of a job that Ctrl-C kept from starting.
inline constexpr int kJobNotStarted = -1;

// Runs `run` for every job, at most `parallel` at once, each in a child process, and returns the
// exit codes in the jobs' order. `finished` hears of each job as it ends. After Ctrl-C the
// running jobs are asked to stop (they keep the frames written so far) and the jobs not yet
// started get kJobNotStarted.
std::vector<int> RunJobs(const std::vector<TJob>& jobs, int parallel,
                         const std::function<int(const TJob&)>& run,
                         const std::function<void(size_t index, int code)>& finished);

// The lines of the summary: one per job with its result, then the count of each.
std::string Summary(const std::vector<TJob>& jobs, const std::vector<int>& codes);

}  // namespace clipmint::cli
