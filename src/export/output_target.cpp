#include "export/output_target.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace clipmint {
namespace {

// As the kernel counts them before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;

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
  fd_ = std::exchange(other.fd_, -1);
  dev_ = other.dev_;
  ino_ = other.ino_;
  replacedMode_ = other.replacedMode_;
  opened_ = std::exchange(other.opened_, false);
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

bool TOutputTarget::Open(TOutputError& error) {
  switch (kind_) {
    case TKind::NewFile:
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
      writePath_ = path_;
      break;
    case TKind::Replace: {
      struct stat st {};
      if (::stat(path_.c_str(), &st) != 0 || ::access(path_.c_str(), W_OK) != 0)
        return Failed(error, TOutputProblem::System, path_, errno);
      replacedMode_ = st.st_mode & 07777;
      const std::filesystem::path path(path_);
      writePath_ = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
      fd_ = ::mkostemp(writePath_.data(), O_CLOEXEC);
      break;
    }
    case TKind::StandardOutput:
      fd_ = ::memfd_create("clipmint", MFD_CLOEXEC);
      writePath_ = "/proc/self/fd/" + std::to_string(fd_);
      break;
  }
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return Failed(error, TOutputProblem::System, path_, errno);
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  opened_ = true;
  return true;
}

bool TOutputTarget::Commit(TOutputError& error, const std::function<bool()>& stopped) {
  switch (kind_) {
    case TKind::NewFile:
      break;
    case TKind::Replace:
      // On disk before it takes the old file's place, so a crash leaves one or the other whole.
      if (::fchmod(fd_, replacedMode_) != 0 || ::fsync(fd_) != 0 ||
          ::rename(writePath_.c_str(), path_.c_str()) != 0)
        return Failed(error, TOutputProblem::System, path_, errno);
      break;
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
  if ((kind_ == TKind::NewFile || kind_ == TKind::Replace) && SameFile(writePath_, dev_, ino_))
    ::unlink(writePath_.c_str());
}

}  // namespace clipmint
