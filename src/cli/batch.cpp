/*
 * Plans one output name per input, runs each job in a forked child with at most `parallel` alive,
 * and turns the exit codes into a summary. PlanJobs refuses bad plans before anything runs.
 * RunJobs polls children without blocking, so an interrupt seen by this process can be passed on
 * to them, and it records each code at the job's own index. Summary reads those codes back in the
 * same order.
 */
#include "cli/batch.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "cli/exit_codes.h"
#include "cli/terminal_host.h"
#include "export/output_target.h"

namespace fs = std::filesystem;

namespace clipmint::cli {
namespace {

// A normal exit gives its own status; death by a signal gives 128 plus the signal number, so
// SIGTERM (15) gives 143, as shells report it.
int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::optional<std::vector<TJob>> PlanJobs(const std::vector<std::string>& inputs,
                                          const std::string& output, const std::string& extension,
                                          int& code, std::string& error) {
  auto refuse = [&](int c, std::string message) {
    code = c;
    error = std::move(message);
    return std::nullopt;
  };
  std::error_code ec;
  // "-" is never taken as a folder; an error from is_directory counts as no folder.
  const bool folder = output != kStandardOutputName && fs::is_directory(output, ec);
  if (!folder && !output.empty() && output.back() == '/')
    return refuse(kExitOutput, "cannot write into '" + output + "': no such folder");
  if (!folder && inputs.size() > 1)
    return refuse(kExitUsage, output == kStandardOutputName
                                  ? "standard output takes the GIF of one input only"
                                  : "several inputs need an existing folder as output (-o "
                                    "FOLDER/)");
  std::vector<TJob> jobs;
  // Output "gifs", input "clips/a.mp4" and extension ".gif" give "gifs/a.gif"; stem drops only the
  // last extension.
  for (const std::string& input : inputs)
    jobs.push_back({input, folder ? (fs::path(output) / fs::path(input).stem()).string() + extension
                                  : output});
  // Compared as files, so that no link or second name can lead a GIF over a video.
  for (const TJob& job : jobs)
    for (const std::string& input : inputs)
      if (fs::equivalent(input, job.Output, ec))
        return refuse(kExitUsage, "'" + job.Output + "' would overwrite the input '" + input + "'");
  // Names are compared as strings, so inputs "a/x.mp4" and "b/x.mov" into one folder both want
  // "x.gif" and are refused.
  for (size_t i = 0; i < jobs.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (jobs[j].Output == jobs[i].Output)
        return refuse(kExitUsage, "'" + jobs[j].Input + "' and '" + jobs[i].Input +
                                      "' would both write '" + jobs[i].Output + "'");
  return jobs;
}

std::vector<int> RunJobs(const std::vector<TJob>& jobs, int parallel,
                         const std::function<int(const TJob&)>& run,
                         const std::function<void(size_t index, int code)>& finished) {
  std::vector<int> codes(jobs.size(), kJobNotStarted);
  std::map<pid_t, size_t> running;
  size_t next = 0;
  bool passedOn = false;
  // Taken before fork, so that a child can tell whether this process is already gone.
  const pid_t parent = ::getpid();
  for (;;) {
    while (!InterruptRequested() && next < jobs.size() &&
           running.size() < static_cast<size_t>(parallel)) {
      const size_t index = next++;
      std::fflush(nullptr);  // nothing buffered may be written twice
      const pid_t pid = ::fork();
      if (pid == 0) {
        InstallInterruptHandler(false);
        // A job ends with the run that started it, as after Ctrl-C (the frames so far kept),
        // also when that run was killed before this line.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent died between fork and prctl, so the death signal would never come; the child
        // sends it to itself.
        if (::getppid() != parent) ::raise(SIGTERM);
        const int code = run(jobs[index]);
        std::fflush(nullptr);
        ::_exit(code);
      }
      if (pid > 0) {
        running[pid] = index;
        continue;
      }
      // No process to spare: this job runs here, before the next one starts.
      codes[index] = run(jobs[index]);
      finished(index, codes[index]);
    }
    if (running.empty()) break;
    // A press may have reached only this process (a script's kill); the jobs hear it from here.
    if (InterruptRequested() && !passedOn) {
      for (const auto& [pid, index] : running) ::kill(pid, SIGINT);
      passedOn = true;
    }
    int status = 0;
    // WNOHANG keeps the loop checking InterruptRequested about every 20 ms instead of blocking.
    const pid_t pid = ::waitpid(-1, &status, WNOHANG);
    if (pid == 0 || (pid < 0 && errno == EINTR)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    // Any other error, such as no children left, ends the loop; jobs still listed as running keep
    // kJobNotStarted.
    if (pid < 0) break;
    const auto it = running.find(pid);
    if (it == running.end()) continue;
    codes[it->second] = ExitCodeOf(status);
    finished(it->second, codes[it->second]);
    running.erase(it);
  }
  return codes;
}

std::string Summary(const std::vector<TJob>& jobs, const std::vector<int>& codes) {
  std::string text;
  size_t done = 0;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const bool ok = codes[i] == kExitOk;
    done += ok;
    char meaning[64];
    // The meaning is padded to 22 characters so the input names line up.
    std::snprintf(meaning, sizeof meaning, "  %-22s ",
                  codes[i] == kJobNotStarted ? "not started" : ExitMeaning(codes[i]).c_str());
    text += meaning + jobs[i].Input + (ok ? " -> " + jobs[i].Output : std::string()) + "\n";
  }
  return std::to_string(jobs.size()) + " inputs: " + std::to_string(done) + " done, " +
         std::to_string(jobs.size() - done) + " not done\n" + text;
}

}  // namespace clipmint::cli
