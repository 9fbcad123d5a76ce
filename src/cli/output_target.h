// Where one GIF of clipmint-cli goes, and how it gets there without harming anything this run
// did not write:
// - a name that does not exist yet is created exclusively and written in place, so a killed run
//   still leaves a readable GIF; a failed run removes it, and only while it is still that file;
// - an existing regular file is left alone while a temporary file beside it takes the frames, and
//   is replaced by it once the export has ended (finished, or stopped by Ctrl-C);
// - a symbolic link is followed: its target is what is created or replaced;
// - a device, FIFO or socket is refused without being opened, so nothing can block;
// - "-" collects the GIF in memory and copies it to standard output at the end.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace clipmint::cli {

inline constexpr const char* kStandardOutputName = "-";

class TOutputTarget {
 public:
  enum class TKind { NewFile, Replace, StandardOutput, Folder };

  // Looks at `name` without changing anything: follows symbolic links and tells what is there.
  // nullopt with a one-line reason when it cannot take a GIF.
  static std::optional<TOutputTarget> Resolve(const std::string& name, std::string& error);

  TOutputTarget(TOutputTarget&& other) noexcept;
  TOutputTarget& operator=(TOutputTarget&& other) noexcept;
  TOutputTarget(const TOutputTarget&) = delete;
  TOutputTarget& operator=(const TOutputTarget&) = delete;
  // Discards what Open made and Commit did not keep.
  ~TOutputTarget();

  TKind Kind() const { return kind_; }
  // The file the name leads to ("-" for standard output).
  const std::string& Path() const { return path_; }

  // Makes the file the frames are written to. False with a reason when it cannot be made.
  bool Open(std::string& error);
  // The name to hand to the GIF writer (valid after Open).
  const std::string& WritePath() const { return writePath_; }

  // The export has ended with at least one frame: puts the GIF where the output names. False
  // with a reason when that fails; the GIF is then discarded and an existing file kept.
  bool Commit(std::string& error);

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

}  // namespace clipmint::cli
