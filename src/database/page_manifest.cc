/*
 * Encodes, checks and decodes the page record: a fixed header followed by one entry of varying
 * length per game. ManifestReader checks the header, then hands out entries in order and ends at
 * the first fault. ManifestWriter either builds a new file and renames it into place or adds
 * entries to the existing one; in both cases Start or StartAppend comes first, then Put for each
 * entry, then Finish, or Abandon after a failure. Reader and writer share the field order, so a
 * change on one side needs the same change on the other.
 */
#include "database/page_manifest.h"

#include <array>
#include <cstring>

#include "database/buffered_file.h"
#include "platform/run_stop.h"

namespace zrp {

namespace {

constexpr char kMagic[4] = {'Z', 'R', 'P', 'M'};
// Open refuses a record with another number, so a changed layout needs a new one; otherwise old
// files would be read with their fields shifted.
constexpr std::uint16_t kVersion = 2;
constexpr std::size_t kTotalsCount = 5 + kItemCount + kMedalCount;
// The header's size is fixed by a literal count of 59 totals, which is 5 + 48 + 6. If the number
// of items or medals changes, this stops the build before the fields move.
static_assert(kManifestHeaderSize == 4 + 2 + 8 + 32 + 4 + 8 + 4 * kTotalsCount + 4 + 8);

// Writes the low byte first and drops what lies above `bytes`: 0x1234 in two bytes becomes 34 12.
void PutU(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
std::uint64_t GetU(const std::uint8_t* p, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// A stamp takes 32 bytes with the inode, as in the header, and 24 without it, as for a page.
void PutStamp(std::string& out, const FileStamp& stamp, bool withInode) {
  PutU(out, stamp.size, 8);
  PutU(out, static_cast<std::uint64_t>(stamp.mtimeNs), 8);
  PutU(out, static_cast<std::uint64_t>(stamp.ctimeNs), 8);
  if (withInode) PutU(out, stamp.inode, 8);
}
FileStamp GetStamp(const std::uint8_t* p, bool withInode) {
  FileStamp stamp;
  stamp.size = GetU(p, 8);
  stamp.mtimeNs = static_cast<std::int64_t>(GetU(p + 8, 8));
  stamp.ctimeNs = static_cast<std::int64_t>(GetU(p + 16, 8));
  if (withInode) stamp.inode = GetU(p + 24, 8);
  return stamp;
}

// The totals in the record's order.
template <typename F>
void EachTotal(OverallTotals& t, F f) {
  // EncodeHeader and ManifestReader::Open both walk the totals through this function, which keeps
  // the written and the read order the same.
  f(t.kills);
  f(t.suicides);
  f(t.flagTakes);
  f(t.flagCaptures);
  f(t.flagSaves);
  for (int k = 1; k <= kItemCount; ++k) f(t.items[k]);
  for (int k = 1; k <= kMedalCount; ++k) f(t.medals[k]);
}

std::string EncodeHeader(const ManifestHeader& header) {
  std::string out(kMagic, sizeof kMagic);
  PutU(out, kVersion, 2);
  PutU(out, header.settingsKey, 8);
  PutStamp(out, header.database, true);
  PutU(out, header.count, 4);
  PutU(out, header.endOffset, 8);
  // EachTotal hands out references that can be written to, so it works on a copy of the const
  // header's totals.
  OverallTotals totals = header.totals;
  EachTotal(totals, [&](std::int32_t& v) { PutU(out, static_cast<std::uint32_t>(v), 4); });
  PutU(out, header.checkFrom, 4);
  // The header is written in place: a torn one must not pass for a record.
  Digest digest;
  digest.Add(out.data(), out.size());
  PutU(out, digest.value(), 8);
  return out;
}

}  // namespace

// The order of the pages counts too: the same pages listed in another order make a different
// entry. The inode is left out because the record does not hold it for pages.
bool ManifestEntry::SameAs(const ManifestEntry& other) const {
  if (digest != other.digest || blockSize != other.blockSize || hasChatLog != other.hasChatLog ||
      levelShot != other.levelShot || server.view() != other.server.view() ||
      map.view() != other.map.view() || pages.size() != other.pages.size()) {
    return false;
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const FileStamp& a = pages[i].stamp;
    const FileStamp& b = other.pages[i].stamp;
    if (pages[i].slot != other.pages[i].slot || a.size != b.size || a.mtimeNs != b.mtimeNs ||
        a.ctimeNs != b.ctimeNs) {
      return false;
    }
  }
  return true;
}

// The state carries over between calls, so feeding the data in pieces gives the same digest as
// feeding it at once. The multiplication wraps at 64 bits, as FNV-1a intends.
void Digest::Add(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    value_ ^= p[i];
    value_ *= 1099511628211ull;
  }
}

bool ManifestReader::Open(FileSystem& fs, std::string_view path) {
  Close();
  headerRead_ = false;
  int error = 0;
  std::unique_ptr<File> file = fs.Open(path, OpenMode::kRead, &error);
  if (!file) return false;
  try {
    // The stamp is taken from the opened file itself, so it belongs to the very file that is read
    // next.
    if (!file->Stamp(&stamp_)) return false;
    file_ = std::make_unique<BufferedFile>(std::move(file));
    std::array<std::uint8_t, kManifestHeaderSize> bytes;
    if (!Bytes(bytes.data(), bytes.size()) || std::memcmp(bytes.data(), kMagic, 4) != 0 ||
        GetU(bytes.data() + 4, 2) != kVersion) {
      Close();
      return false;
    }
    Digest digest;
    // The digest covers the first 298 of the header's 306 bytes; the last 8 hold the digest. No
    // field reaches header_ before this check has passed.
    digest.Add(bytes.data(), kManifestHeaderSize - 8);
    if (GetU(bytes.data() + kManifestHeaderSize - 8, 8) != digest.value()) {
      Close();
      return false;
    }
    // From here offsets count from behind the magic and version: key at 0, stamp at 8, count at
    // 40, end offset at 44, totals at 52.
    const std::uint8_t* p = bytes.data() + 6;
    header_.settingsKey = GetU(p, 8);
    header_.database = GetStamp(p + 8, true);
    header_.count = static_cast<std::uint32_t>(GetU(p + 40, 4));
    header_.endOffset = GetU(p + 44, 8);
    p += 52;
    EachTotal(header_.totals, [&](std::int32_t& v) {
      v = static_cast<std::int32_t>(static_cast<std::uint32_t>(GetU(p, 4)));
      p += 4;
    });
    header_.checkFrom = static_cast<std::uint32_t>(GetU(p, 4));
    read_ = 0;
    headerRead_ = true;
    return true;
  } catch (const RunStop&) {
    Close();
    return false;
  }
}

// Read may return less than was asked for, so it is called until n bytes are there or the file
// ends. offset_ moves only when all n have arrived; n = 0, as for an empty name, succeeds at once.
bool ManifestReader::Bytes(void* out, std::size_t n) {
  auto* p = static_cast<std::uint8_t*>(out);
  std::size_t got = 0;
  while (got < n) {
    std::size_t more = file_->Read(p + got, n - got);
    if (more == 0) return false;
    got += more;
  }
  offset_ += n;
  return true;
}

// On false the entry may be partly filled and must not be used. The fixed part ends with the
// server name's length; a length is one byte, so `text` holds the longest name.
bool ManifestReader::ReadEntry(ManifestEntry* entry) {
  std::uint8_t fixed[14];
  std::uint8_t length = 0;
  char text[255];
  if (!Bytes(fixed, sizeof fixed)) return false;
  entry->digest = GetU(fixed, 8);
  entry->blockSize = static_cast<std::uint32_t>(GetU(fixed + 8, 4));
  entry->hasChatLog = (fixed[12] & 1) != 0;
  entry->levelShot = (fixed[12] & 2) != 0;
  length = fixed[13];
  if (!Bytes(text, length)) return false;
  entry->server.assign(std::string_view(text, length));
  if (!Bytes(&length, 1) || !Bytes(text, length)) return false;
  entry->map.assign(std::string_view(text, length));
  std::uint8_t pages = 0;
  if (!Bytes(&pages, 1)) return false;
  entry->pages.clear();
  for (unsigned i = 0; i < pages; ++i) {
    std::uint8_t page[25];
    if (!Bytes(page, sizeof page)) return false;
    entry->pages.push_back(ManifestPage{page[0], GetStamp(page + 1, false)});
  }
  return true;
}

// After a fault read_ does not grow, so AllRead stays false. If the third of three entries is cut
// short, offset() still gives the end of the second, up to where entries can be copied.
bool ManifestReader::Next(ManifestEntry* entry) {
  if (!file_ || read_ >= header_.count) return false;
  const std::uint64_t start = offset_;
  bool ok = false;
  try {
    ok = ReadEntry(entry);
  } catch (const RunStop&) {
  }
  if (!ok) {
    // What was read of a damaged entry is no part of the record.
    offset_ = start;
    Close();
    return false;
  }
  ++read_;
  return true;
}

void ManifestReader::Close() {
  if (!file_) return;
  // The member is emptied before closing, so the reader counts as closed even if Close throws.
  std::unique_ptr<File> file = std::move(file_);
  try {
    file->Close();
  } catch (const RunStop&) {
  }
}

void ManifestWriter::Start(FileSystem& fs, std::string_view temporary, std::string_view old,
                           std::uint64_t copyUpTo) {
  fs_ = &fs;
  temporary_ = temporary;
  appending_ = false;
  file_ = OpenOrStop(fs, temporary, OpenMode::kCreate);
  // Zeros hold the header's place until Finish, since its values are known only at the end. They
  // lack the magic, so an unfinished file is refused by Open.
  buffer_.assign(kManifestHeaderSize, '\0');
  if (copyUpTo <= kManifestHeaderSize) return;
  std::unique_ptr<File> in = OpenOrStop(fs, old, OpenMode::kRead);
  in->Seek(kManifestHeaderSize);
  std::uint64_t left = copyUpTo - kManifestHeaderSize;
  std::unique_ptr<char[]> block(new char[BufferedFile::kBufferSize]);
  while (left > 0) {
    std::size_t want = left < BufferedFile::kBufferSize ? static_cast<std::size_t>(left)
                                                        : BufferedFile::kBufferSize;
    in->ReadExactly(block.get(), want);
    // The first round writes the header's place ahead of the copied entries; in later rounds the
    // buffer is empty and this does nothing.
    Flush();
    file_->Write(block.get(), want);
    left -= want;
  }
  in->Close();
}

void ManifestWriter::StartAppend(FileSystem& fs, std::string_view path, std::uint64_t at) {
  fs_ = &fs;
  temporary_.clear();
  appending_ = true;
  file_ = OpenOrStop(fs, path, OpenMode::kReadWrite);
  if (file_->Size() > at) file_->Truncate(at);
  file_->Seek(at);
  buffer_.clear();
}

// Must match ReadEntry byte for byte. The flags add up, so an entry with both chat log and level
// shot stores 3. The page count is one byte, so an entry may hold at most 255 pages.
void ManifestWriter::Put(const ManifestEntry& entry) {
  PutU(buffer_, entry.digest, 8);
  PutU(buffer_, entry.blockSize, 4);
  PutU(buffer_, (entry.hasChatLog ? 1u : 0u) | (entry.levelShot ? 2u : 0u), 1);
  PutU(buffer_, entry.server.size(), 1);
  buffer_ += entry.server.view();
  PutU(buffer_, entry.map.size(), 1);
  buffer_ += entry.map.view();
  PutU(buffer_, entry.pages.size(), 1);
  for (const ManifestPage& page : entry.pages) {
    PutU(buffer_, page.slot, 1);
    PutStamp(buffer_, page.stamp, false);
  }
  if (buffer_.size() >= BufferedFile::kBufferSize) Flush();
}

void ManifestWriter::Flush() {
  if (buffer_.empty()) return;
  // The buffer is emptied before the write, so bytes of a failed write are not written again by a
  // later Flush.
  std::string bytes = std::move(buffer_);
  buffer_.clear();
  file_->Write(bytes.data(), bytes.size());
}

void ManifestWriter::Finish(const ManifestHeader& header, std::string_view path) {
  Flush();
  // The entries reach the disk before the header that counts them.
  if (appending_) file_->Sync();
  std::string bytes = EncodeHeader(header);
  // The header goes over the zeros of a new file or over the old header of an appended one.
  file_->Seek(0);
  file_->Write(bytes.data(), bytes.size());
  std::unique_ptr<File> file = std::move(file_);
  file->Close();
  if (appending_) return;
  if (int error = fs_->Rename(temporary_, path); error != 0) {
    // The temporary file is still there at this point; Abandon can remove it, as it needs only fs_
    // and the name.
    throw RunStop::FileError(error, "rename", temporary_);
  }
}

void ManifestWriter::Abandon() {
  // Without a Start or StartAppend there is nothing to undo.
  if (!fs_) return;
  std::unique_ptr<File> file = std::move(file_);
  // The file is let go before it is removed, because some systems do not delete a file that is
  // open.
  file.reset();
  buffer_.clear();
  // An appended record keeps its old header: the entries added are a tail
  // that it does not count.
  if (appending_) return;
  (void)fs_->Remove(temporary_);
}

}  // namespace zrp
