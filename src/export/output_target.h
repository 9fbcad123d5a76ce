// Where one GIF goes, and how it gets there without harming anything this export did not write.
// The window and clipmint-cli both save through it. The frames go into a file without a name
// (O_TMPFILE) in the output's folder, so a run killed at any moment leaves nothing behind but
// what it meant to leave:
// - a name that does not exist yet gets the file once its first frame is complete (Publish, at
//   the latest Commit), exclusively, and the GIF is written on in place, valid after every frame;
//   a failed run removes it, and only while the name still leads to it;
// - an existing regular file is left alone until the export has ended (finished, or cancelled
//   with the frames so far); then the new file, with the old one's owner and group where this
//   process may set them and its permissions without setuid/setgid, takes its place in one
//   rename. Other hard links of the old file keep the old content (OtherLinks tells);
// - where the file system has no O_TMPFILE, a hidden named temporary ".NAME.clipmint-XXXXXX"
//   beside the output stands in for it. Such a temporary is locked while its run lives; one that
//   a killed run left (also between the link and the rename above) is removed by the next Open
//   into that folder;
// - a symbolic link is followed: its target is what is created or replaced;
// - a folder, device, FIFO or socket is refused without being opened, so nothing can block;
// - "-" collects the GIF in memory and copies it to standard output at the end.
// Failures are reported as a problem kind with the name and errno, worded by each front end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "export/export_host.h"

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
  FolderRefused,   // the output's folder (Name) refused a new file with Errno
  StandardOutput,  // copying to standard output failed with Errno
  Stopped,         // copying to standard output was stopped by the cancel request
};

struct TOutputError {
  TOutputProblem Problem = TOutputProblem::System;
  std::string Name;  // the name as given for the kinds Resolve finds, else the file it leads to
                     // (the folder for FolderRefused)
  int Errno = 0;     // System, FolderRefused and StandardOutput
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
  // How many other names (hard links) the file to be replaced has; they keep its old content.
  uint64_t OtherLinks() const { return otherLinks_; }

  // Makes the file the frames are written to, first removing the temporaries killed runs left
  // in the folder. False with the problem when it cannot be made.
  bool Open(TOutputError& error);
  // The name to hand to the writer (valid after Open; it names the open file, not a place).
  const std::string& WritePath() const { return writePath_; }

  // A new output's file holds a complete first frame: the output's name now leads to it (true
  // at once for the other kinds and when done before). False with the problem when the name
  // cannot be taken, e.g. another program created it meanwhile.
  bool Publish(TOutputError& error);

  // The export has ended with at least one frame: puts the GIF where the output names. False
  // with the problem when that fails; the GIF is then discarded and an existing file kept.
  // `stopped` (may be empty) ends a copy to standard output that a stalled reader holds up.
  bool Commit(TOutputError& error, const std::function<bool()>& stopped = {});

 private:
  TOutputTarget(TKind kind, std::string path) : kind_(kind), path_(std::move(path)) {}
  bool OpenInFolder(TOutputError& error);
  // Gives the file the output's name (new files).
  bool TakeName(TOutputError& error);
  void Discard();
  void Release();

  TKind kind_ = TKind::NewFile;
  std::string path_;
  std::string writePath_;
  std::string tempPath_;  // the hidden name of the file while it has one
  int fd_ = -1;           // the file made by Open, kept open (and locked) to know it again
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  mode_t replacedMode_ = 0;
  uid_t replacedOwner_ = 0;
  gid_t replacedGroup_ = 0;
  uint64_t otherLinks_ = 0;
  bool opened_ = false;
  bool published_ = false;  // path_ leads to the file (NewFile)
  bool committed_ = false;
};

// An export host that passes everything on to `inner` and publishes the target's file as soon
// as it is complete (a GIF with its first frame; a WebP or an MP4, which are valid only once
// assembled, at their end), so that a run killed from then on leaves a valid file under the
// output's name and never a partial one. A failed Publish ends the export with
// std::system_error.
class TPublishingHost final : public TExportHost {
 public:
  TPublishingHost(TExportHost& inner, TOutputTarget& target) : inner_(inner), target_(target) {}
  void BeginExport() override { inner_.BeginExport(); }
  void ShowProgressBox(bool visible) override { inner_.ShowProgressBox(visible); }
  void SetProgress(int32_t done, int32_t total) override { inner_.SetProgress(done, total); }
  void ProcessPendingEvents() override { inner_.ProcessPendingEvents(); }
  bool CancelRequested() override { return inner_.CancelRequested(); }
  void ShowCurrentFrame() override { inner_.ShowCurrentFrame(); }
  void FramesWritten(int32_t frames) override { inner_.FramesWritten(frames); }
  void FileComplete() override;
  void PicturesKept(int32_t pictures) override { inner_.PicturesKept(pictures); }
  void EndExport() override { inner_.EndExport(); }

 private:
  TExportHost& inner_;
  TOutputTarget& target_;
};

}  // namespace clipmint
