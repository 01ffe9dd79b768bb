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
  return true;
}

}  // namespace zrp
