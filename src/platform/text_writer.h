// A text file written through one buffer: pieces of a line, then the line end
// of the build. The buffer is flushed when full and on Close, so a page costs
// few system calls.
//
// A file that is there already (a page of the site written by an earlier
// run) is not truncated and written again, but compared with what is written:
// its bytes are rewritten from the first one that differs, and it is cut to
// the new length on Close. A page that comes out the same costs reads instead
// of freeing, allocating and writing its blocks again; its modification time
// is set as a rewrite would set it. The file ends up the same either way.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace zrp {

class TextWriter {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  explicit TextWriter(std::string_view lineEnd);
  // Flushes and closes an open file, without reporting errors (an error stop
  // leaves on disk what was written before it).
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Creates (or replaces) `path` and makes it the open file; a file still open
  // is closed first. Stops the run with the "create" file error on failure
  // (the one that creating or replacing the file gives).
  void Create(FileSystem& fs, std::string_view path);
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& path() const;

  // Writing needs an open file: without one, Write (and so Num, EndLine and
  // Line) stops the run with "Runtime error 9: write " (EBADF, no path).
  TextWriter& Write(std::string_view piece) {
    // Pages are written piece by piece: the common case stays inline.
    if (file_ && piece.size() <= kBufferSize - used_) {
      if (!piece.empty()) std::memcpy(buffer_.get() + used_, piece.data(), piece.size());
      used_ += piece.size();
      return *this;
    }
    return WriteSlow(piece);
  }
  TextWriter& Num(long long value);  // in decimal
  TextWriter& EndLine() { return Write(lineEnd_); }
  TextWriter& Line(std::string_view text) { return Write(text).EndLine(); }

  // Writes out the buffer, then flushes the file to the disk.
  void Sync();
  // Writes out the buffer and closes the file.
  void Close();

 private:
  TextWriter& WriteSlow(std::string_view piece);
  void Flush();
  // Puts `n` bytes at the file's end of what was written: compared with the
  // old bytes there while they are the same, written from the first change.
  void Emit(const char* data, std::size_t n);
  // True when the file's next `n` bytes (n <= kBufferSize) equal `data`.
  bool SameAsOld(const char* data, std::size_t n);

  std::string lineEnd_;
  std::unique_ptr<File> file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  // The file as it was found: its size, whether it was there, whether its
  // bytes are still being compared, and whether a byte of it was changed.
  std::uint64_t oldSize_ = 0;
  std::uint64_t written_ = 0;
  bool existed_ = false;
  bool comparing_ = false;
  bool modified_ = false;
  std::unique_ptr<char[]> old_;  // the old bytes read for a comparison
};

}  // namespace zrp
