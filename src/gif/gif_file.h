// Small file and memory-stream helpers for the GIF writers: a POSIX file handle whose failures
// throw std::system_error naming the file, and an std::ostream that appends to a byte vector.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace clipmint {

class TGifFile {
 public:
  enum class TMode { Read, ReadWrite, Write, Create };

  // Create replaces any file of that name by an empty one; Write opens an existing file.
  TGifFile(const std::string& name, TMode mode);
  ~TGifFile();
  TGifFile(const TGifFile&) = delete;
  TGifFile& operator=(const TGifFile&) = delete;

  std::vector<uint8_t> ReadAll();
  // Reads exactly `size` bytes at `offset`.
  void ReadAt(uint64_t offset, uint8_t* data, size_t size);
  void WriteAt(uint64_t offset, const uint8_t* data, size_t size);
  void WriteAt(uint64_t offset, const std::vector<uint8_t>& data) {
    WriteAt(offset, data.data(), data.size());
  }
  void Truncate(uint64_t size);
  struct stat Stat();
  // Closes and reports a failed close (the last chance to hear of a lost write).
  void Close();

 private:
  [[noreturn]] void Fail(const char* what);
  std::string name_;
  int fd_ = -1;
};

// An output stream collecting everything written to it in memory.
class TByteOStream : public std::ostream {
 public:
  TByteOStream() : std::ostream(&buf_) {}
  std::vector<uint8_t>& Bytes() { return buf_.bytes; }
  const std::vector<uint8_t>& Bytes() const { return buf_.bytes; }

 private:
  struct TBuf : std::streambuf {
    std::vector<uint8_t> bytes;
    std::streamsize xsputn(const char* s, std::streamsize n) override {
      bytes.insert(bytes.end(), s, s + n);
      return n;
    }
    int_type overflow(int_type c) override {
      if (!traits_type::eq_int_type(c, traits_type::eof()))
        bytes.push_back(static_cast<uint8_t>(c));
      return traits_type::not_eof(c);
    }
  };
  TBuf buf_;
};

}  // namespace clipmint
