// Starting clipmint-cli from the tests: the real executable, its output in files, its exit code.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

extern char** environ;

namespace clipmint::test {

inline const std::filesystem::path kCli = std::filesystem::path(CLIPMINT_BIN_DIR) / "clipmint-cli";

struct CliResult {
  int code = -1;
  std::string out, err;
};

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts `argv` (the program first), its stdout and stderr sent to the given files and its
// working folder `cwd` (empty: this one); -1 on failure.
inline pid_t Spawn(std::vector<std::string> argv, const std::string& outPath,
                   const std::string& errPath, const std::string& cwd = {}) {
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return started ? pid : -1;
}

// Starts clipmint-cli with `args`.
inline pid_t SpawnCli(const std::vector<std::string>& args, const std::string& outPath,
                      const std::string& errPath, const std::string& cwd = {}) {
  std::vector<std::string> argv = {kCli.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return Spawn(std::move(argv), outPath, errPath, cwd);
}

inline constexpr int kHung = -2;

// Waits for `pid`: its exit code, or 128 + the signal that ended it. A process still running
// after `limit` is killed and reported as kHung, so a hang fails a test instead of stalling it.
inline int WaitExit(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(300)) {
  if (pid <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return kHung;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs `argv` to its end; stdout and stderr go to files in `dir`.
inline CliResult RunProgram(const TempDir& dir, std::vector<std::string> argv,
                            const std::string& cwd = {},
                            std::chrono::seconds limit = std::chrono::seconds(300)) {
  const std::string outPath = (dir / "stdout.txt").string();
  const std::string errPath = (dir / "stderr.txt").string();
  CliResult r;
  r.code = WaitExit(Spawn(std::move(argv), outPath, errPath, cwd), limit);
  r.out = ReadText(outPath);
  r.err = ReadText(errPath);
  return r;
}

// The size of the largest file in `dir` that process `pid` has open for writing, named or not (an
// unnamed file shows as "DIR/#inode (deleted)"); nullopt while it has none there.
inline std::optional<uintmax_t> OpenFileSizeIn(pid_t pid, const std::filesystem::path& dir) {
  std::optional<uintmax_t> largest;
  std::error_code ec;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
    const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), ec);
    if (ec || target.parent_path() != dir) continue;
    // fdinfo's "flags:" in octal; the access mode is its lowest two bits (0: read only).
    const std::string info =
        ReadText("/proc/" + std::to_string(pid) + "/fdinfo/" + fd.path().filename().string());
    const size_t flags = info.find("flags:");
    if (flags == std::string::npos || (std::stoul(info.substr(flags + 6), nullptr, 8) & 3) == 0)
      continue;
    struct stat st {};
    if (::stat(fd.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
      largest = std::max<uintmax_t>(largest.value_or(0), static_cast<uintmax_t>(st.st_size));
  }
  return largest;
}

// Polls `ready` until it holds or `pid` has ended (then false); a safety limit of five minutes.
template <typename F>
bool WaitFor(pid_t pid, F ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    if (::kill(pid, 0) != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A video long enough that an export of it is still running when a test acts: 20 s of a moving
// pattern at 320 x 240, made at test time.
inline bool MakeLongVideo(const std::filesystem::path& video) {
  const std::string make =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
      "testsrc2=size=320x240:rate=25:duration=20 -c:v libx264 -preset ultrafast -g 25 " +
      video.string();
  return std::system(make.c_str()) == 0;
}

// Whether giflib reads the file as a GIF with at least one frame.
inline bool IsGif(const std::filesystem::path& path) {
  const auto gif = ReadGifWithGiflib(path);
  return gif && !gif->frames.empty();
}

// What ffprobe tells of `file` with the arguments `what`, one line per item, no headings.
inline std::string Probe(const std::filesystem::path& file, const std::string& what) {
  const std::vector<uint8_t> out = CommandOutput("ffprobe -v error " + what + " -of csv=p=0 '" +
                                                 file.string() + "' 2>/dev/null");
  return {out.begin(), out.end()};
}

// The video pictures ffprobe finds in `file` (0 where it reads none).
inline int ProbeFrames(const std::filesystem::path& file) {
  return std::atoi(
      Probe(file, "-select_streams v:0 -count_packets -show_entries stream=nb_read_packets")
          .c_str());
}

// Runs clipmint-cli with `args` to its end.
inline CliResult RunCli(const TempDir& dir, const std::vector<std::string>& args,
                        const std::string& cwd = {},
                        std::chrono::seconds limit = std::chrono::seconds(300)) {
  std::vector<std::string> argv = {kCli.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(dir, std::move(argv), cwd, limit);
}

}  // namespace clipmint::test
