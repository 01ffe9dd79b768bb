#include "platform/line_reader.h"

namespace zrp {

namespace {

bool IsEndMarkByte(char c) { return c == 26 || c == '\r' || c == '\n'; }

}  // namespace

LineReader::LineReader(File& file, LineRules rules, std::uint64_t start)
    : file_(file), rules_(rules), buffer_(new char[kBufferSize]), position_(start) {}

bool LineReader::Fill() {
  if (eof_) return false;
  begin_ = 0;
  end_ = file_.Read(buffer_.get(), kBufferSize);
  if (end_ == 0) {
    eof_ = true;
    return false;
  }
  filled_ += end_;
  position_ += end_;
  eofMark_ = rules_ == LineRules::kDos ? FindEndMark() : end_;
  return true;
}

std::size_t LineReader::FindEndMark() {
  // A byte 26 before the buffer's last other byte is a character of its line.
  std::size_t tail = end_;
  while (tail > 0 && IsEndMarkByte(buffer_[tail - 1])) --tail;
  const void* z = std::memchr(buffer_.get() + tail, 26, end_ - tail);
  if (!z) return end_;
  // The first 26 of the buffer's tail is the end mark when the rest of the
  // file is part of it too. That is only looked at here, near a 26, so a
  // log without one costs no extra read.
  return RestIsEndMark() ? static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.get())
                         : end_;
}

bool LineReader::RestIsEndMark() {
  char ahead[4096];
  bool onlyMark = true;
  bool moved = false;
  for (;;) {
    std::size_t got = file_.Read(ahead, sizeof ahead);
    if (got == 0) break;
    moved = true;
    for (std::size_t i = 0; i < got && onlyMark; ++i) onlyMark = IsEndMarkByte(ahead[i]);
    if (!onlyMark) break;
  }
  if (moved) file_.Seek(position_);
  return onlyMark;
}

}  // namespace zrp
