#include "platform/text_writer.h"

#include <algorithm>
#include <cerrno>

#include "platform/run_stop.h"
#include "platform/text.h"

namespace zrp {

namespace {
constexpr int kNotOpenErrno = EBADF;

// The new file that replaces `path`: its last character made "~" (one that
// is "~" already made "$"), so that a name of the DOS build stays one.
std::string ReplacementOf(std::string_view path) {
  std::string temporary(path);
  if (!temporary.empty()) temporary.back() = temporary.back() == '~' ? '$' : '~';
  return temporary;
}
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
  replaced_.clear();
  if (!knownNew) {
    // What cannot be read (no file, a folder, a file that may be written
    // but not read) is left to the plain create and its error.
    int error = 0;
    std::unique_ptr<File> old = fs.Open(path, OpenMode::kRead, &error);
    if (old && updating_) {
      old_ = std::move(old);
      return;
    }
    // A create would empty the file under every one of its names.
    if (old && old->LinkCount() > 1) {
      old->Close();
      StartReplacing(std::string(path), nullptr);
      return;
    }
    if (old) old->Close();
  }
  file_ = OpenOrStop(fs, path, OpenMode::kCreate);
}

const std::string& TextWriter::path() const {
  static const std::string kNone;
  if (!replaced_.empty()) return replaced_;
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

void TextWriter::StartReplacing(const std::string& path, File* old) {
  const std::string temporary = ReplacementOf(path);
  // Whatever has the new file's name (a stopped run's, or a link) goes first.
  (void)fs_->Remove(temporary);
  int error = 0;
  file_ = fs_->Open(temporary, OpenMode::kCreate, &error);
  if (!file_) throw RunStop::FileError(error, "create", path);
  replaced_ = path;
  if (position_ == 0) return;
  // The bytes that were the same so far, from the old file.
  if (!oldBytes_) oldBytes_.reset(new char[kBufferSize]);
  old->Seek(0);
  for (std::uint64_t left = position_; left > 0;) {
    const std::size_t n = left < kBufferSize ? static_cast<std::size_t>(left) : kBufferSize;
    old->ReadExactly(oldBytes_.get(), n);
    file_->Write(oldBytes_.get(), n);
    left -= n;
  }
}

void TextWriter::StartWriting() {
  std::unique_ptr<File> old = std::move(old_);
  std::string path = old->path();
  if (old->LinkCount() > 1) {
    StartReplacing(path, old.get());
    old->Close();
    return;
  }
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
  std::unique_ptr<File> file = std::move(file_);
  if (replaced_.empty()) {
    Record(*file, true);
    file->Close();
    return;
  }
  const std::string path = std::move(replaced_);
  replaced_.clear();
  const std::string temporary = file->path();
  file->Close();
  if (int error = fs_->Rename(temporary, path)) throw RunStop::FileError(error, "create", path);
  if (journal_) {
    // The stamp of the file under its new name (a rename may change it).
    WrittenFile entry{path, {}, false, true};
    entry.stamped = fs_->Stat(path, &entry.stamp) == 0;
    journal_->push_back(std::move(entry));
  }
}

}  // namespace zrp
