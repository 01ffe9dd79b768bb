// The log being generated: lines built in a large buffer and written with few
// system calls. A write failure ends the generator with a message.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace zrp::bench {

class LogOut {
 public:
  explicit LogOut(std::FILE* file) : file_(file), buffer_(kCapacity) {}
  ~LogOut() { Flush(); }

  // The time stamp of a line: minutes right-aligned in three characters, a
  // colon, two digits of seconds and a blank.
  void Stamp(int seconds) {
    int minutes = seconds / 60;  // below 1000: the generator keeps its clocks there
    int secs = seconds % 60;
    char text[7] = {
        ' ', ' ', ' ', ':', static_cast<char>('0' + secs / 10), static_cast<char>('0' + secs % 10),
        ' '};
    int i = 2;
    do {
      text[i--] = static_cast<char>('0' + minutes % 10);
      minutes /= 10;
    } while (minutes != 0 && i >= 0);
    Put(std::string_view(text, sizeof text));
  }
  void Put(std::string_view text) {
    if (length_ + text.size() > buffer_.size()) Flush();
    std::memcpy(buffer_.data() + length_, text.data(), text.size());
    length_ += text.size();
  }
  void Put(char c) {
    if (length_ == buffer_.size()) Flush();
    buffer_[length_++] = c;
  }
  void Num(long value) {
    char text[24];
    char* end = text + sizeof text;
    char* p = end;
    unsigned long v =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    if (value < 0) *--p = '-';
    Put(std::string_view(p, static_cast<std::size_t>(end - p)));
  }
  void EndLine() { Put('\n'); }
  // One whole line: stamp, text, line end.
  void Line(int seconds, std::string_view text) {
    Stamp(seconds);
    Put(text);
    EndLine();
  }

  std::uint64_t written() const { return flushed_ + length_; }

  void Flush() {
    if (length_ == 0) return;
    if (std::fwrite(buffer_.data(), 1, length_, file_) != length_) {
      std::fprintf(stderr, "zrp-loggen: write failed: %s\n", std::strerror(errno));
      std::exit(1);
    }
    flushed_ += length_;
    length_ = 0;
  }

 private:
  static constexpr std::size_t kCapacity = 1 << 20;
  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t length_ = 0;
  std::uint64_t flushed_ = 0;
};

}  // namespace zrp::bench
