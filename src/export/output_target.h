// Where one GIF goes, and how it gets there without harming anything this export did not write.
// The window and clipmint-cli both save through it:
// - a name that does not exist yet is created exclusively and written in place, so a killed run
//   still leaves a readable GIF; a failed run removes it, and only while it is still that file;
// - an existing regular file is left alone while a temporary file beside it takes the frames, and
//   is replaced by it once the export has ended (finished, or cancelled with the frames so far);
// - a symbolic link is followed: its target is what is created or replaced;
// - a folder, device, FIFO or socket is refused without being opened, so nothing can block;
// - "-" collects the GIF in memory and copies it to standard output at the end.
// Failures are reported as a problem kind with the name and errno, worded by each front end.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace clipmint {

inline constexpr const char* kStandardOutputName = "-";

enum class TOutputProblem {
  Terminal,        // "-" while standard output is a terminal
  Folder,          // the name leads to a folder
  Fifo,            // ... to a FIFO
  Socket,          // ... to a socket
  Device,          // ... to a character or block device
  NotRegular,      // ... to anything else that is not a regular file
  System,          // a call on Name failed with Errno
  StandardOutput,  // copying to standard output failed with Errno
  Stopped,         // copying to standard output was stopped by the cancel request
};

struct TOutputError {
  TOutputProblem Problem = TOutputProblem::System;
  std::string Name;  // the name as given for the kinds Resolve finds, else the file it leads to
  int Errno = 0;     // System and StandardOutput
};

class TOutputTarget {
 public:
  enum class TKind { NewFile, Replace, StandardOutput };

  // Looks at `name` without changing anything: follows symbolic links and tells what is there.
  // nullopt with the problem when it cannot take a GIF.
  static std::optional<TOutputTarget> Resolve(const std::string& name, TOutputError& error);

  TOutputTarget(TOutputTarget&& other) noexcept;
  TOutputTarget& operator=(TOutputTarget&& other) noexcept;
  TOutputTarget(const TOutputTarget&) = delete;
  TOutputTarget& operator=(const TOutputTarget&) = delete;
  // Discards what Open made and Commit did not keep.
  ~TOutputTarget();

  TKind Kind() const { return kind_; }
  // The file the name leads to ("-" for standard output).
  const std::string& Path() const { return path_; }

  // Makes the file the frames are written to. False with the problem when it cannot be made.
  bool Open(TOutputError& error);
  // The name to hand to the GIF writer (valid after Open).
  const std::string& WritePath() const { return writePath_; }

  // The export has ended with at least one frame: puts the GIF where the output names. False
  // with the problem when that fails; the GIF is then discarded and an existing file kept.
  // `stopped` (may be empty) ends a copy to standard output that a stalled reader holds up.
  bool Commit(TOutputError& error, const std::function<bool()>& stopped = {});

 private:
  TOutputTarget(TKind kind, std::string path) : kind_(kind), path_(std::move(path)) {}
  void Discard();
  void Release();

  TKind kind_ = TKind::NewFile;
  std::string path_;
  std::string writePath_;
  int fd_ = -1;  // the file made by Open, kept open to know it again
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  mode_t replacedMode_ = 0;
  bool opened_ = false;
  bool committed_ = false;
};

}  // namespace clipmint
