// A File that reads its target through one large buffer, so that the games
// database, read record by record (188 and 703 bytes at a time), costs one
// system call per buffer rather than one per record.
//
// It owns the target. Reads, seeks and the position are its own; a seek that
// lands inside the buffered bytes moves in the buffer without a system call.
// Writes, truncation and size go straight to the target at the current
// position (the buffer is dropped first). Errors are the target's
// (RunStop::FileError); the path is the target's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/file_system.h"

namespace zrp {

class BufferedFile : public File {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  explicit BufferedFile(std::unique_ptr<File> target);

  std::size_t Read(void* buffer, std::size_t n) override;
  void Write(const void* data, std::size_t n) override;
  void Seek(std::uint64_t offset) override;
  std::uint64_t Size() override;
  void Truncate(std::uint64_t size) override;
  void Sync() override;
  void Close() override;
  FileIdentity Identity() override { return target_->Identity(); }

  // The offset of the next byte that Read returns.
  std::uint64_t position() const { return bufferStart_ + begin_; }

 private:
  // Drops the buffer and puts the target at position().
  void Unbuffer();

  std::unique_ptr<File> target_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
  std::size_t begin_ = 0;          // next byte to read
  std::size_t end_ = 0;            // bytes held
  bool targetAtEnd_ = true;        // the target stands at bufferStart_ + end_
};

}  // namespace zrp
