#include "platform/line_reader.h"

namespace zrp {

LineReader::LineReader(File& file, LineRules rules)
    : file_(file), rules_(rules), buffer_(new char[kBufferSize]) {}

bool LineReader::Fill() {
  if (eof_) return false;
  begin_ = 0;
  end_ = file_.Read(buffer_.get(), kBufferSize);
  if (end_ == 0) {
    eof_ = true;
    return false;
  }
  filled_ += end_;
  eofMark_ = end_;
  if (rules_ == LineRules::kDos) {
    if (const void* z = std::memchr(buffer_.get(), 26, end_)) {
      eofMark_ = static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.get());
    }
  }
  return true;
}

}  // namespace zrp
