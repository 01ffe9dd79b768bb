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
  oldSize_ = 0;
  written_ = 0;
  existed_ = false;
  comparing_ = false;
  modified_ = false;
  int error = 0;
  file_ = fs.Open(path, OpenMode::kCreateNew, &error);
  if (file_) return;
  if (error != EEXIST) throw RunStop::FileError(error, "create", path);
  // The name is taken: a file to compare with, opened under the name a
  // create gives. What cannot be opened so (a folder, a file that may be
  // written but not read) is left to the plain create and its error.
  file_ = fs.Open(path, OpenMode::kUpdate, &error);
  if (!file_) {
    file_ = OpenOrStop(fs, path, OpenMode::kCreate);
    return;
  }
  existed_ = true;
  oldSize_ = file_->Size();
  comparing_ = oldSize_ > 0;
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
    Emit(piece.data(), piece.size());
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
  Emit(buffer_.get(), n);
}

bool TextWriter::SameAsOld(const char* data, std::size_t n) {
  if (!old_) old_.reset(new char[kBufferSize]);
  std::size_t got = 0;
  while (got < n) {
    std::size_t more = file_->Read(old_.get() + got, n - got);
    if (more == 0) return false;
    got += more;
  }
  return std::memcmp(old_.get(), data, n) == 0;
}

void TextWriter::Emit(const char* data, std::size_t n) {
  while (comparing_ && n > 0) {
    std::size_t piece = n < kBufferSize ? n : kBufferSize;
    if (written_ + piece > oldSize_ || !SameAsOld(data, piece)) {
      // From here on the file gets the new bytes.
      comparing_ = false;
      file_->Seek(written_);
      break;
    }
    written_ += piece;
    data += piece;
    n -= piece;
  }
  if (n == 0) return;
  file_->Write(data, n);
  written_ += n;
  modified_ = true;
}

void TextWriter::Sync() {
  if (!file_) return;
  Flush();
  file_->Sync();
}

void TextWriter::Close() {
  if (!file_) return;
  Flush();
  if (existed_) {
    // What is left of the old bytes goes; a file that came out the same
    // gets the time stamp of a rewrite.
    if (oldSize_ > written_) {
      file_->Truncate(written_);
      modified_ = true;
    }
    if (!modified_) file_->MarkModified();
    existed_ = false;
  }
  std::unique_ptr<File> file = std::move(file_);
  file->Close();
}

}  // namespace zrp
