// A text file written through one buffer: pieces of a line, then the line end
// of the build. The buffer is flushed when full and on Close, so a page costs
// few system calls.
#pragma once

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
  // is closed first. Stops the run with the "create" file error on failure.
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

  std::string lineEnd_;
  std::unique_ptr<File> file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace zrp
