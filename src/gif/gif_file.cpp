/*
 * Wraps a POSIX file descriptor for whole-file reads and positioned reads and writes, retrying any
 * call interrupted by a signal (EINTR). Every other failure goes through Fail, which throws
 * std::system_error carrying errno and the file's name. Reads and writes use pread and pwrite at
 * explicit offsets, so calls never depend on a shared file position.
 */
#include "gif/gif_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace clipmint {

TGifFile::TGifFile(const std::string& name, TMode mode) : name_(name) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case TMode::Read:
      flags |= O_RDONLY;
      break;
    case TMode::ReadWrite:
      flags |= O_RDWR;
      break;
    case TMode::Write:
      flags |= O_WRONLY;
      break;
    case TMode::Create:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
  }
  do {
    // The 0666 mode only matters when O_CREAT creates the file, and the process umask still
    // applies to it.
    fd_ = ::open(name.c_str(), flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) Fail(mode == TMode::Create ? "cannot create" : "cannot open");
}

TGifFile::~TGifFile() {
  if (fd_ >= 0) ::close(fd_);
}

void TGifFile::Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), std::string(what) + " " + name_);
}

std::vector<uint8_t> TGifFile::ReadAll() {
  std::vector<uint8_t> bytes;
  const struct stat st = Stat();
  // The fstat size only reserves space; reading goes on until pread returns 0, so the vector holds
  // whatever the file holds at read time.
  if (st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  uint8_t chunk[65536];
  uint64_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd_, chunk, sizeof chunk, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot read");
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    offset += static_cast<uint64_t>(n);
  }
  return bytes;
}

void TGifFile::ReadAt(uint64_t offset, uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::pread(fd_, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("cannot read");
    // A zero return before `size` bytes means the file ended early; errno is set to EIO so the
    // exception still has a meaningful code.
    if (n == 0) {
      errno = EIO;
      Fail("unexpected end of");
    }
    data += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
}

void TGifFile::WriteAt(uint64_t offset, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // pwrite returning 0 sets no errno, so ENOSPC is supplied before throwing.
      if (n == 0) errno = ENOSPC;
      Fail("cannot write");
    }
    data += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
}

void TGifFile::Truncate(uint64_t size) {
  int r;
  do {
    r = ::ftruncate(fd_, static_cast<off_t>(size));
  } while (r < 0 && errno == EINTR);
  if (r < 0) Fail("cannot resize");
}

struct stat TGifFile::Stat() {
  struct stat st {};
  if (::fstat(fd_, &st) < 0) Fail("cannot query");
  return st;
}

void TGifFile::Close() {
  const int fd = fd_;
  // fd_ is cleared before close so the destructor never closes the descriptor again, even when
  // Fail throws; a close interrupted by EINTR is not reported.
  fd_ = -1;
  if (fd >= 0 && ::close(fd) < 0 && errno != EINTR) Fail("cannot close");
}

}  // namespace clipmint
