#include "platform/text_writer.h"

#include <cerrno>

#include "platform/run_stop.h"
#include "platform/text.h"

namespace zrp {

namespace {
constexpr int kNotOpenErrno = EBADF;
}  // namespace

TextWriter::TextWriter(std::string_view lineEnd)
    : lineEnd_(lineEnd), buffer_(new char[kBufferSize]) {}

TextWriter::~TextWriter() {
  try {
    Close();
  } catch (const RunStop&) {
  }
}

void TextWriter::Create(FileSystem& fs, std::string_view path) {
  Close();
  file_ = OpenOrStop(fs, path, OpenMode::kCreate);
}

const std::string& TextWriter::path() const {
  static const std::string kNone;
  return file_ ? file_->path() : kNone;
}

TextWriter& TextWriter::WriteSlow(std::string_view piece) {
  // Bytes kept for no file would land in the next file created.
  if (!file_) throw RunStop::FileError(kNotOpenErrno, "write", "");
  // The piece does not fit behind what the buffer holds.
  Flush();
  if (piece.size() > kBufferSize) {
    file_->Write(piece.data(), piece.size());
    return *this;
  }
  std::memcpy(buffer_.get(), piece.data(), piece.size());
  used_ = piece.size();
  return *this;
}

TextWriter& TextWriter::Num(long long value) { return Write(Dec(value).view()); }

void TextWriter::Flush() {
  if (used_ == 0 || !file_) return;
  // The buffer is emptied even when the write fails, so that no byte is
  // written twice when the destructor closes the file after an error stop.
  std::size_t n = used_;
  used_ = 0;
  file_->Write(buffer_.get(), n);
}

void TextWriter::Sync() {
  if (!file_) return;
  Flush();
  file_->Sync();
}

void TextWriter::Close() {
  if (!file_) return;
  Flush();
  std::unique_ptr<File> file = std::move(file_);
  file->Close();
}

}  // namespace zrp
