/*
 * Serves reads from a window of the target, where buffer bytes from begin_ up to end_ are still
 * unread. Seek only adjusts the counters, and the next Read or Unbuffer moves the target if
 * needed. Write and Truncate call Unbuffer first.
 */
#include "database/buffered_file.h"

#include <cstring>

namespace zrp {

BufferedFile::BufferedFile(std::unique_ptr<File> target)
    : File(target->path()), target_(std::move(target)), buffer_(new std::uint8_t[kBufferSize]) {}

std::size_t BufferedFile::Read(void* buffer, std::size_t n) {
  if (n == 0) return 0;
  if (begin_ == end_) {
    std::uint64_t at = position();
    if (!targetAtEnd_) target_->Seek(at);
    bufferStart_ = at;
    begin_ = end_ = 0;
    targetAtEnd_ = true;
    // A request as large as the buffer gains nothing from copying through it.
    if (n >= kBufferSize) {
      std::size_t got = target_->Read(buffer, n);
      bufferStart_ += got;
      return got;
    }
    end_ = target_->Read(buffer_.get(), kBufferSize);
    if (end_ == 0) return 0;
  }
  // Never refills midway: with 100 bytes left, a request for 188 returns 100, so callers needing
  // all must read again.
  std::size_t take = end_ - begin_ < n ? end_ - begin_ : n;
  std::memcpy(buffer, buffer_.get() + begin_, take);
  begin_ += take;
  return take;
}

void BufferedFile::Seek(std::uint64_t offset) {
  // The end counts as inside: it leaves an empty window, and the next Read refills from there.
  if (offset >= bufferStart_ && offset <= bufferStart_ + end_) {
    begin_ = static_cast<std::size_t>(offset - bufferStart_);
    return;
  }
  // The target is moved lazily, by the next read or write.
  bufferStart_ = offset;
  begin_ = end_ = 0;
  targetAtEnd_ = false;
}

void BufferedFile::Unbuffer() {
  std::uint64_t at = position();
  if (!targetAtEnd_ || begin_ != end_) target_->Seek(at);
  bufferStart_ = at;
  begin_ = end_ = 0;
  targetAtEnd_ = true;
}

void BufferedFile::Write(const void* data, std::size_t n) {
  Unbuffer();
  target_->Write(data, n);
  // The target advanced by n too, so targetAtEnd_ stays true.
  bufferStart_ += n;
}

std::uint64_t BufferedFile::Size() { return target_->Size(); }

void BufferedFile::Truncate(std::uint64_t size) {
  Unbuffer();
  target_->Truncate(size);
}

void BufferedFile::Sync() { target_->Sync(); }

void BufferedFile::Close() {
  begin_ = end_ = 0;
  target_->Close();
}

}  // namespace zrp
