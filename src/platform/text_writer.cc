#include "platform/text_writer.h"

#include <algorithm>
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

void TextWriter::Create(FileSystem& fs, std::string_view path, bool knownNew) {
  Close();
  fs_ = &fs;
  position_ = 0;
  rewriting_ = false;
  if (updating_ && !knownNew) {
    // What cannot be read (no file, a folder, a file that may be written
    // but not read) is left to the plain create and its error.
    int error = 0;
    old_ = fs.Open(path, OpenMode::kRead, &error);
    if (old_) return;
  }
  file_ = OpenOrStop(fs, path, OpenMode::kCreate);
}

const std::string& TextWriter::path() const {
  static const std::string kNone;
  if (file_) return file_->path();
  return old_ ? old_->path() : kNone;
}

TextWriter& TextWriter::WriteSlow(std::string_view piece) {
  // Bytes kept for no file would land in the next file created.
  if (!IsOpen()) throw RunStop::FileError(kNotOpenErrno, "write", "");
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

std::size_t TextWriter::SameAsOld(const char* data, std::size_t n) {
  if (!oldBytes_) oldBytes_.reset(new char[kBufferSize]);
  std::size_t same = 0;
  while (same < n) {
    std::size_t want = std::min(n - same, kBufferSize);
    std::size_t got = 0;
    while (got < want) {
      std::size_t more = old_->Read(oldBytes_.get() + got, want - got);
      if (more == 0) break;
      got += more;
    }
    const char* mine = data + same;
    std::size_t equal =
        static_cast<std::size_t>(std::mismatch(mine, mine + got, oldBytes_.get()).first - mine);
    same += equal;
    if (equal < want) break;
  }
  return same;
}

void TextWriter::StartWriting() {
  std::unique_ptr<File> old = std::move(old_);
  std::string path = old->path();
  old->Close();
  int error = 0;
  file_ = fs_->Open(path, OpenMode::kReadWrite, &error);
  // The same error as a create of the file would give.
  if (!file_) throw RunStop::FileError(error, "create", path);
  rewriting_ = true;
  file_->Seek(position_);
}

void TextWriter::Emit(const char* data, std::size_t n) {
  if (old_) {
    std::size_t same = SameAsOld(data, n);
    position_ += same;
    data += same;
    n -= same;
    if (n == 0) return;
    StartWriting();
  }
  file_->Write(data, n);
  position_ += n;
}

void TextWriter::Flush() {
  if (used_ == 0 || !IsOpen()) return;
  // The buffer is emptied even when the write fails, so that no byte is
  // written twice when the destructor closes the file after an error stop.
  std::size_t n = used_;
  used_ = 0;
  Emit(buffer_.get(), n);
}

void TextWriter::Sync() {
  if (!IsOpen()) return;
  Flush();
  if (file_) file_->Sync();
}

void TextWriter::Record(File& file, bool written) {
  if (!journal_) return;
  WrittenFile entry{file.path(), {}, false, written};
  entry.stamped = file.Stamp(&entry.stamp);
  journal_->push_back(std::move(entry));
}

void TextWriter::Close() {
  if (!IsOpen()) return;
  Flush();
  if (old_) {
    // Every byte was the same: the file is left alone unless it goes on
    // past them.
    char probe;
    if (old_->Read(&probe, 1) == 0) {
      std::unique_ptr<File> old = std::move(old_);
      Record(*old, false);
      old->Close();
      return;
    }
    StartWriting();
  }
  // A file written over keeps nothing of its old bytes past the new ones.
  if (rewriting_) file_->Truncate(position_);
  Record(*file_, true);
  std::unique_ptr<File> file = std::move(file_);
  file->Close();
}

}  // namespace zrp
