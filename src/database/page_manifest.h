// The page record "DB\PAGES.MAN": what the pages of each stored game were
// made from, kept beside the games database so that a run rewrites only the
// pages whose bytes change and does not even make the pages of a game that
// is as it was.
//
// Why a record and not only the compare of the page writer: comparing means
// making every page of every stored game and reading its old bytes, which
// costs about as much as writing the site. The record lets a run skip a
// stored game outright when
//   - the settings that change its pages are the same (the key: the build
//     and its version, the output folder, LINKLEVELSHOTS),
//   - its block of the database is the same (the database file is the same
//     as when the record was written, or the block's digest is),
//   - its level shot is there or not, as before,
//   - no chat file waits to be moved into its folder, and
//   - each of its pages still has the size and the time stamps it was left
//     with (a page deleted, edited or replaced by hand fails this).
// Where anything of that does not hold, the game's pages are made again and
// the page writer compares them with what is there. A missing or damaged
// record only costs that compare; the record never decides what a page holds.
//
// All integers little-endian. A run that only adds games appends their
// entries behind the old ones, flushes them to disk and then writes the
// header in place (a kill between the two leaves entries that no header
// counts, which the next run cuts off); any other change writes the file
// whole to "DB\PAGES.TMP" and renames it over the record. Nothing is written
// when nothing changes.
//
//   file    := header entry{header.count}
//   header  := magic "ZRPM"  version:u16 (2)  settingsKey:u64
//              database:stamp  count:u32  endOffset:u64  totals:i32{59}
//              checkFrom:u32  digest:u64 (FNV-1a of the header's bytes before it)
//   stamp   := size:u64 mtimeNs:i64 ctimeNs:i64 inode:u64
//   entry   := digest:u64 blockSize:u32 flags:u8 (1 chat, 2 level shot)
//              server:u8 len + bytes  map:u8 len + bytes
//              fileCount:u8 file{fileCount}
//   file    := slot:u8 (0..48 for "<slot>D.HTM", 255 for "GLOBALS.HTM")
//              size:u64 mtimeNs:i64 ctimeNs:i64
//
// `totals` are the overall page's totals over games 1..count, in the order
// kills, suicides, flag takes, captures, saves, items 1..48, medals 1..6;
// `endOffset` is where game count's block ends in the database (a run that
// finds the database with the recorded stamp, count and size appends there
// without reading the blocks). `checkFrom` is where the next run's look at
// the pages' stamps begins (0 for game 1; see regenerate.cc).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/overall_page.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace zrp {

// The record's name in DB.
inline constexpr std::string_view kPageRecordName = "PAGES.MAN";
inline constexpr std::uint8_t kSummarySlot = 255;
inline constexpr std::size_t kManifestHeaderSize = 4 + 2 + 8 + 32 + 4 + 8 + 4 * 59 + 4 + 8;

struct ManifestHeader {
  std::uint64_t settingsKey = 0;
  FileStamp database;
  std::uint32_t count = 0;
  std::uint64_t endOffset = 0;
  OverallTotals totals;
  std::uint32_t checkFrom = 0;
};

struct ManifestPage {
  std::uint8_t slot = 0;
  FileStamp stamp;  // the inode is not kept (a replaced file has a new ctime)
};

struct ManifestEntry {
  std::uint64_t digest = 0;
  std::uint32_t blockSize = 0;
  bool hasChatLog = false;
  bool levelShot = false;
  ShortString<255> server;
  ShortString<255> map;
  std::vector<ManifestPage> pages;

  // The same bytes in the record.
  bool SameAs(const ManifestEntry& other) const;
};

// FNV-1a, 64 bits: a digest to tell blocks and settings apart, not a guard
// against a file made to collide (that costs no more than a stale page).
class Digest {
 public:
  void Add(const void* data, std::size_t n);
  void Add(std::string_view text) {
    Add(text.data(), text.size());
    Add("\0", 1);
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 14695981039346656037ull;
};

// Reads a record front to back. Any fault of the file (short, damaged, a
// read error) ends it: Next then returns false, as at its end.
class ManifestReader {
 public:
  // False when there is no record that can be read (the header is checked).
  bool Open(FileSystem& fs, std::string_view path);
  const ManifestHeader& header() const { return header_; }
  // The record's own stamp: a page stamp not older than it may have been
  // changed after it was taken, in the same tick of the clock.
  const FileStamp& stamp() const { return stamp_; }
  bool Next(ManifestEntry* entry);
  // Where the entry after the last one read whole begins in the file.
  std::uint64_t offset() const { return offset_; }
  // Every entry that the header counts has been read whole.
  bool AllRead() const { return headerRead_ && read_ == header_.count; }
  void Close();

 private:
  bool Bytes(void* out, std::size_t n);
  bool ReadEntry(ManifestEntry* entry);

  std::unique_ptr<File> file_;
  ManifestHeader header_;
  FileStamp stamp_;
  std::uint64_t offset_ = 0;
  std::uint32_t read_ = 0;
  bool headerRead_ = false;
};

// Writes a new record beside the old one and puts it in its place.
class ManifestWriter {
 public:
  // Creates `temporary`, then copies the old record's entries up to
  // `copyUpTo` (an offset of `old`, from the end of its header) into it.
  void Start(FileSystem& fs, std::string_view temporary, std::string_view old,
             std::uint64_t copyUpTo);
  // Opens the record `path` itself to add entries at `at` (the end of the
  // entries its header counts; anything behind them is cut off).
  void StartAppend(FileSystem& fs, std::string_view path, std::uint64_t at);
  bool started() const { return file_ != nullptr; }
  bool appending() const { return appending_; }
  void Put(const ManifestEntry& entry);
  // Writes the header, closes the file and renames it over `path` (an
  // appended record: flushes the entries to disk, then writes the header).
  void Finish(const ManifestHeader& header, std::string_view path);
  // Closes and removes a record that was started but is not finished.
  void Abandon();

 private:
  void Flush();

  FileSystem* fs_ = nullptr;
  std::string temporary_;
  std::unique_ptr<File> file_;
  std::string buffer_;
  bool appending_ = false;
};

}  // namespace zrp
