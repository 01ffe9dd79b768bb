// Reads a text file line by line through one fixed buffer, by either build's
// line rules, whatever the file's size.
//
// DOS rules: a CR ends a line, and an LF that directly follows the CR belongs
// to that line end; a lone LF is an ordinary character; a byte 26 ends the
// file when nothing but bytes 26, CR and LF follows it (the old end-of-file
// mark after the last line), and anywhere else is an ordinary character.
// Linux rules: an LF ends a line; CR and byte 26 are ordinary characters.
// Either way a line keeps at most the capacity of the text it is read into,
// and the rest of a longer line is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/file_system.h"
#include "platform/text.h"

namespace zrp {

enum class LineRules { kDos, kLinux };

class LineReader {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // Reads from `file`, which must outlive the reader and stand at offset
  // `start`. By DOS rules a byte 26 near the end may make the reader look
  // ahead and Seek back.
  LineReader(File& file, LineRules rules, std::uint64_t start = 0);

  // How many bytes of the file the lines read so far have taken. After a CR
  // by DOS rules an LF that directly follows it still belongs to that line
  // end, but is only taken with the next line: LfPending() is then true.
  std::uint64_t Consumed() const { return filled_ - (end_ - begin_); }
  bool LfPending() const { return skipLf_; }

  // Reads the next line into `line` (cleared first). Returns false when the
  // file holds no more bytes (or, by DOS rules, only the end mark: a byte
  // 26 and what follows it). *terminated tells whether a line end closed the
  // line (false for a final piece that ends at the end of the file).
  // *length, when given, receives the line's full length before the cut.
  template <std::size_t N>
  bool Next(ShortString<N>& line, bool* terminated, std::size_t* length = nullptr) {
    line.clear();
    return ReadInto([&](std::string_view chunk) { line.append(chunk); }, terminated, length);
  }

 private:
  template <typename Sink>
  bool ReadInto(Sink sink, bool* terminated, std::size_t* length);
  bool Fill();
  // DOS: where the end mark of the file stands in the buffer, end_ when not there.
  std::size_t FindEndMark();
  // DOS: true when the file holds nothing but bytes 26, CR and LF after the buffer.
  bool RestIsEndMark();

  File& file_;
  LineRules rules_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t filled_ = 0;  // bytes read from the file since the reader began
  bool eof_ = false;          // the file (or a byte 26) has been reached
  bool skipLf_ = false;       // DOS: an LF at the start of the next data ends the previous CR
  // DOS: where the byte 26 that ends the file stands in the buffer (end_
  // when the buffer holds none), found once per fill rather than once per line.
  std::size_t eofMark_ = 0;
  std::uint64_t position_ = 0;  // the file's offset at the buffer's end
};

template <typename Sink>
bool LineReader::ReadInto(Sink sink, bool* terminated, std::size_t* length) {
  std::size_t total = 0;
  bool any = false;
  *terminated = false;
  for (;;) {
    if (begin_ == end_ && !Fill()) break;
    if (skipLf_) {
      skipLf_ = false;
      if (buffer_[begin_] == '\n') {
        ++begin_;
        continue;
      }
    }
    const char* start = buffer_.get() + begin_;
    std::size_t avail = end_ - begin_;
    const char* stop;
    if (rules_ == LineRules::kLinux) {
      stop = static_cast<const char*>(std::memchr(start, '\n', avail));
    } else {
      stop = static_cast<const char*>(std::memchr(start, '\r', avail));
      std::size_t scan = stop ? static_cast<std::size_t>(stop - start) : avail;
      if (eofMark_ < begin_ + scan) {
        // The end mark ends the file: what stands before it is a final
        // piece, and nothing at all before it is no piece.
        std::size_t n = eofMark_ - begin_;
        if (n > 0) {
          sink(std::string_view(start, n));
          any = true;
        }
        total += n;
        begin_ = end_ = 0;
        eof_ = true;
        break;
      }
    }
    any = true;
    if (stop) {
      std::size_t n = static_cast<std::size_t>(stop - start);
      if (n > 0) sink(std::string_view(start, n));
      total += n;
      begin_ += n + 1;
      if (rules_ == LineRules::kDos) skipLf_ = true;
      *terminated = true;
      break;
    }
    sink(std::string_view(start, avail));
    total += avail;
    begin_ = end_;
  }
  if (length) *length = total;
  return any;
}

}  // namespace zrp
