// A text file written through one buffer: pieces of a line, then the line end
// of the build. The buffer is flushed when full and on Close, so a page costs
// few system calls.
//
// Writing only what changes. A writer that is updating (SetUpdating) leaves a
// file whose bytes come out the same untouched: Create opens a file that is
// there already for reading only, and each flush of the buffer is compared
// with the file's bytes at the same place. At the first byte that differs the
// file is opened for writing (not truncated), and from that byte on the new
// bytes are written over the old ones; Close cuts off what is left of the old
// bytes. A file that comes out the same is never opened for writing, so its
// modification time stays; a changed one is rewritten only from its first
// changed byte (with no truncation to zero, which some file systems answer
// with a flush to the disk at the close). A run stopped half way leaves a
// file that the next updating write compares and mends like any other.
//
// A file of more than one name (a hard link: the name below the site may be
// one of a file anywhere else) is never written through: its new bytes go to
// a new file beside it (the name with its last character made "~", "$" for
// a name that ends in "~"), which is renamed over it at Close, so that the
// other names keep the old bytes. (Such a new file that a stopped run left
// is made again by the next one.)
//
// This is where the site's rule "a file is written only when its bytes
// change" lives: every page of every site goes through a TextWriter.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace zrp {

// A file that a writer closed, and its stamp as it was left (for the records
// that later runs check a file against; see SetJournal).
struct WrittenFile {
  std::string path;
  FileStamp stamp;
  bool stamped = false;  // false: the stamp could not be had
  bool written = false;  // false: the file came out the same and was not touched
};

class TextWriter {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  explicit TextWriter(std::string_view lineEnd);
  // Flushes and closes an open file, without reporting errors (an error stop
  // leaves on disk what was written before it).
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Whether Create compares with a file that is there already (see above).
  // Off by default: every Create replaces the file.
  void SetUpdating(bool updating) { updating_ = updating; }
  bool updating() const { return updating_; }
  // When set, every Close of a file appends it with its stamp to `journal`.
  // Null: no journal.
  void SetJournal(std::vector<WrittenFile>* journal) { journal_ = journal; }

  // Creates (or replaces) `path` and makes it the open file; a file still open
  // is closed first. Stops the run with the "create" file error on failure.
  // `knownNew`: the caller knows that no file of that name exists (its folder
  // was just made), so an updating writer need not look for one.
  void Create(FileSystem& fs, std::string_view path, bool knownNew = false);
  bool IsOpen() const { return file_ != nullptr || old_ != nullptr; }
  const std::string& path() const;

  // Writing needs an open file: without one, Write (and so Num, EndLine and
  // Line) stops the run with "Runtime error 9: write " (EBADF, no path).
  TextWriter& Write(std::string_view piece) {
    // Pages are written piece by piece: the common case stays inline.
    if (IsOpen() && piece.size() <= kBufferSize - used_) {
      if (!piece.empty()) std::memcpy(buffer_.get() + used_, piece.data(), piece.size());
      used_ += piece.size();
      return *this;
    }
    return WriteSlow(piece);
  }
  TextWriter& Num(long long value);  // in decimal
  TextWriter& EndLine() { return Write(lineEnd_); }
  TextWriter& Line(std::string_view text) { return Write(text).EndLine(); }

  // Writes out the buffer, then flushes the file to the disk.
  void Sync();
  // Writes out the buffer and closes the file.
  void Close();

 private:
  TextWriter& WriteSlow(std::string_view piece);
  void Flush();
  // Puts `n` bytes at the current position: compared while the old file is
  // the same, written from the first byte that differs.
  void Emit(const char* data, std::size_t n);
  // How many of the `n` bytes equal the old file's next bytes (reads them).
  std::size_t SameAsOld(const char* data, std::size_t n);
  // Opens the old file for writing at the current position.
  void StartWriting();
  // Makes file_ the new file that replaces `path` at Close, with the first
  // position_ bytes of `old` (null when position_ is 0).
  void StartReplacing(const std::string& path, File* old);
  void Record(File& file, bool written);

  std::string lineEnd_;
  bool updating_ = false;
  std::vector<WrittenFile>* journal_ = nullptr;
  FileSystem* fs_ = nullptr;
  std::unique_ptr<File> file_;  // open for writing
  std::unique_ptr<File> old_;   // the file as it was, open for reading while it is the same
  bool rewriting_ = false;      // file_ is the old file, written over
  std::string replaced_;        // the path that file_ replaces at Close; empty: none
  std::uint64_t position_ = 0;  // bytes put so far
  std::unique_ptr<char[]> buffer_;
  std::unique_ptr<char[]> oldBytes_;
  std::size_t used_ = 0;
};

}  // namespace zrp
