#include "export/output_target.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace clipmint {
namespace {

// As the kernel counts them before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;

// What marks a hidden temporary as ours: ".NAME" + kTempMark + six characters.
constexpr const char* kTempMark = ".clipmint-";
constexpr size_t kTempRandom = 6;

TOutputProblem NotAFile(mode_t mode) {
  if (S_ISDIR(mode)) return TOutputProblem::Folder;
  if (S_ISFIFO(mode)) return TOutputProblem::Fifo;
  if (S_ISSOCK(mode)) return TOutputProblem::Socket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return TOutputProblem::Device;
  return TOutputProblem::NotRegular;
}

// False, with `error` set to the failure of a call on `name`.
bool Failed(TOutputError& error, TOutputProblem problem, const std::string& name, int errnum) {
  error = {problem, name, errnum};
  return false;
}

bool SameFile(const std::string& path, dev_t dev, ino_t ino) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

bool WriteAll(int fd, const uint8_t* data, size_t size, const std::function<bool()>& stopped,
              TOutputError& error) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) {
      // A reader that stalls must not keep a cancel from ending the run.
      if (stopped && stopped())
        return Failed(error, TOutputProblem::Stopped, kStandardOutputName, 0);
      continue;
    }
    if (n <= 0)
      return Failed(error, TOutputProblem::StandardOutput, kStandardOutputName,
                    n == 0 ? EIO : errno);
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// The hidden name beside `path` with the marker and `random`.
std::string TempName(const std::string& path, const std::string& random) {
  const std::filesystem::path p(path);
  return (p.parent_path() / ("." + p.filename().string() + kTempMark + random)).string();
}

bool IsTempName(const std::string& name) {
  const size_t mark = name.rfind(kTempMark);
  return name.size() > 1 && name[0] == '.' && mark != std::string::npos && mark > 0 &&
         mark + std::strlen(kTempMark) + kTempRandom == name.size();
}

// Six characters for a temporary's name, from the kernel's random source.
std::string RandomSuffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[kTempRandom] = {};
  (void)::getrandom(bytes, sizeof bytes, 0);
  std::string suffix;
  for (const unsigned char b : bytes) suffix += kChars[b % (sizeof kChars - 1)];
  return suffix;
}

// Removes the temporaries of ours in `folder` whose run is gone: a run holds its temporary
// locked as long as it lives, so one that can be locked now was left by a killed run. Only this
// user's files, and only while the name still leads to the file that was locked.
void RemoveStaleTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir))
    if (IsTempName(entry->d_name)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  for (const std::string& name : names) {
    const std::string path = (std::filesystem::path(folder) / name).string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(path, st.st_dev, st.st_ino))
      ::unlink(path.c_str());
    ::close(fd);
  }
}

// Links the open, unnamed file `fd` to `name`; fails with EEXIST when the name exists.
bool LinkUnnamed(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

std::optional<TOutputTarget> TOutputTarget::Resolve(const std::string& name, TOutputError& error) {
  if (name == kStandardOutputName) {
    if (::isatty(STDOUT_FILENO)) {
      error = {TOutputProblem::Terminal, name, 0};
      return std::nullopt;
    }
    return TOutputTarget(TKind::StandardOutput, name);
  }
  std::string path = name;
  struct stat st {};
  for (int hops = 0;; ++hops) {
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return TOutputTarget(TKind::NewFile, path);
      error = {TOutputProblem::System, name, errno};
      return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode)) break;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec || hops == kMaxLinkHops) {
      error = {TOutputProblem::System, name, ec ? ec.value() : ELOOP};
      return std::nullopt;
    }
    path = (std::filesystem::path(path).parent_path() / target).string();
  }
  if (S_ISREG(st.st_mode)) return TOutputTarget(TKind::Replace, path);
  error = {NotAFile(st.st_mode), name, 0};
  return std::nullopt;
}

TOutputTarget::TOutputTarget(TOutputTarget&& other) noexcept { *this = std::move(other); }

TOutputTarget& TOutputTarget::operator=(TOutputTarget&& other) noexcept {
  if (this == &other) return *this;
  Release();
  kind_ = other.kind_;
  path_ = std::move(other.path_);
  writePath_ = std::move(other.writePath_);
  tempPath_ = std::move(other.tempPath_);
  fd_ = std::exchange(other.fd_, -1);
  dev_ = other.dev_;
  ino_ = other.ino_;
  replacedMode_ = other.replacedMode_;
  replacedOwner_ = other.replacedOwner_;
  replacedGroup_ = other.replacedGroup_;
  otherLinks_ = other.otherLinks_;
  opened_ = std::exchange(other.opened_, false);
  published_ = other.published_;
  committed_ = other.committed_;
  return *this;
}

TOutputTarget::~TOutputTarget() { Release(); }

void TOutputTarget::Release() {
  if (opened_ && !committed_) Discard();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  opened_ = false;
}

bool TOutputTarget::OpenInFolder(TOutputError& error) {
  const std::string folder = FolderOf(path_);
  RemoveStaleTemporaries(folder);
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  // Not every file system has unnamed files; a hidden named one stands in there.
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string name = TempName(path_, std::string(kTempRandom, 'X'));
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0) tempPath_ = std::move(name);
  }
  if (fd_ < 0) return Failed(error, TOutputProblem::FolderRefused, folder, errno);
  // Locked for as long as this process lives: the next run's clean-up leaves it alone.
  ::flock(fd_, LOCK_EX | LOCK_NB);
  return true;
}

bool TOutputTarget::Open(TOutputError& error) {
  switch (kind_) {
    case TKind::NewFile:
      if (!OpenInFolder(error)) return false;
      break;
    case TKind::Replace: {
      struct stat st {};
      if (::stat(path_.c_str(), &st) != 0 || ::access(path_.c_str(), W_OK) != 0)
        return Failed(error, TOutputProblem::System, path_, errno);
      // The GIF is no program: setuid, setgid and sticky bits stay behind.
      replacedMode_ = st.st_mode & 0777;
      replacedOwner_ = st.st_uid;
      replacedGroup_ = st.st_gid;
      otherLinks_ = st.st_nlink > 1 ? st.st_nlink - 1 : 0;
      if (!OpenInFolder(error)) return false;
      break;
    }
    case TKind::StandardOutput:
      fd_ = ::memfd_create("clipmint", MFD_CLOEXEC);
      break;
  }
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return Failed(error, TOutputProblem::System, path_, errno);
  // The writers open the file again by this name, which leads to it with or without a name of
  // its own.
  writePath_ = "/proc/self/fd/" + std::to_string(fd_);
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  opened_ = true;
  return true;
}

bool TOutputTarget::Publish(TOutputError& error) {
  if (kind_ != TKind::NewFile || published_ || !opened_) return true;
  // Nothing to show yet (a writer that writes at the end): not before there is.
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && st.st_size == 0) return true;
  return TakeName(error);
}

bool TOutputTarget::TakeName(TOutputError& error) {
  // A link fails where the name exists: the output is still created exclusively.
  const bool linked =
      tempPath_.empty() ? LinkUnnamed(fd_, path_) : ::link(tempPath_.c_str(), path_.c_str()) == 0;
  if (!linked) return Failed(error, TOutputProblem::System, path_, errno);
  published_ = true;
  if (!tempPath_.empty() && SameFile(tempPath_, dev_, ino_)) ::unlink(tempPath_.c_str());
  tempPath_.clear();
  return true;
}

bool TOutputTarget::Commit(TOutputError& error, const std::function<bool()>& stopped) {
  switch (kind_) {
    case TKind::NewFile:
      if (!published_ && !TakeName(error)) return false;
      break;
    case TKind::Replace: {
      // The old file's owner and group where this process may set them (as root: always); the
      // mode after them, as a change of owner may clear bits.
      if (::fchown(fd_, replacedOwner_, replacedGroup_) != 0)
        (void)::fchown(fd_, static_cast<uid_t>(-1), replacedGroup_);
      // On disk before it takes the old file's place, so a crash leaves one or the other whole.
      if (::fchmod(fd_, replacedMode_) != 0 || ::fsync(fd_) != 0)
        return Failed(error, TOutputProblem::System, path_, errno);
      // An unnamed file gets a hidden name first: rename moves names, not open files.
      for (int tries = 0; tempPath_.empty(); ++tries) {
        const std::string name = TempName(path_, RandomSuffix());
        if (LinkUnnamed(fd_, name))
          tempPath_ = name;
        else if (errno != EEXIST || tries == 100)
          return Failed(error, TOutputProblem::System, path_, errno);
      }
      if (::rename(tempPath_.c_str(), path_.c_str()) != 0)
        return Failed(error, TOutputProblem::System, path_, errno);
      tempPath_.clear();
      break;
    }
    case TKind::StandardOutput: {
      std::vector<uint8_t> chunk(1 << 16);
      for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd_, chunk.data(), chunk.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Failed(error, TOutputProblem::System, path_, errno);
        if (n == 0) break;
        if (!WriteAll(STDOUT_FILENO, chunk.data(), static_cast<size_t>(n), stopped, error))
          return false;
        offset += n;
      }
      break;
    }
  }
  committed_ = true;
  return true;
}

void TOutputTarget::Discard() {
  // Only what this run made, and only while the name still leads to it.
  if (!tempPath_.empty() && SameFile(tempPath_, dev_, ino_)) ::unlink(tempPath_.c_str());
  if (kind_ == TKind::NewFile && published_ && SameFile(path_, dev_, ino_)) ::unlink(path_.c_str());
}

void TPublishingHost::FileComplete() {
  TOutputError error;
  if (!target_.Publish(error))
    throw std::system_error(error.Errno, std::generic_category(), error.Name);
  inner_.FileComplete();
}

}  // namespace clipmint
