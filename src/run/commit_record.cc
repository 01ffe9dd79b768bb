/*
 * Turns a commit record into checksummed bytes and back, and keeps those bytes in one file in the
 * DB folder. Writing runs the Encoder over the fields, appends a hash and replaces the file by way
 * of a temporary one. Reading runs the Decoder in the same field order and hands out a record only
 * if every check passes. The two directions share no layout table, so a change to one needs the
 * same change in the other.
 */
#include "run/commit_record.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/run_stop.h"

namespace zrp {

namespace {

constexpr std::string_view kMagic = "ZRPC";
// The only version written. When it is raised, the old number must join those DecodeCommitRecord
// accepts, or a record already on disk stops the run as damaged.
constexpr std::uint8_t kVersion = 3;
// Version 2 had no full times (they are read as the 16-bit ones), version 1
// no working folder either.
constexpr std::uint8_t kVersionWithoutFullTimes = 2;
constexpr std::uint8_t kVersionWithoutFolder = 1;
constexpr std::string_view kRecordName = "COMMIT.REC";
constexpr std::string_view kTempName = "COMMIT.TMP";
// A record is a few hundred bytes at most (six texts of up to 255).
constexpr std::size_t kLargestRecord = 16 * 1024;

std::string InDb(const RunContext& ctx, std::string_view name) {
  std::string path = "DB";
  path += ctx.sep();
  path += name;
  return path;
}

std::uint64_t Fnv(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : bytes) {
    // The cast keeps a byte such as 0xFF from being sign-extended where char is signed, which
    // would flip the upper bits and give another hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

class Encoder {
 public:
  void U8(std::uint8_t v) { out_ += static_cast<char>(v); }
  void U16(std::uint16_t v) { Fixed(v, 2); }
  void U32(std::uint32_t v) { Fixed(v, 4); }
  void U64(std::uint64_t v) { Fixed(v, 8); }
  void Bytes(std::string_view text) { out_ += text; }
  // The length byte holds up to 255; a longer text would have its length cut while all its bytes
  // are still written.
  void Short(std::string_view text) {
    U8(static_cast<std::uint8_t>(text.size()));
    out_ += text;
  }
  std::string& out() { return out_; }

 private:
  void Fixed(std::uint64_t v, int n) {
    // Lowest byte first whatever the host's byte order: 0x0102 in two bytes becomes 02 01.
    for (int i = 0; i < n; ++i) out_ += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  std::string out_;
};

// Reads fields in order; any read past the end marks the input bad.
class Decoder {
 public:
  explicit Decoder(std::string_view in) : in_(in) {}
  std::uint8_t U8() { return static_cast<std::uint8_t>(Fixed(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Fixed(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Fixed(4)); }
  std::uint64_t U64() { return Fixed(8); }
  std::string_view Bytes(std::size_t n) {
    // Compares with what is left instead of adding to at_, so a huge n cannot wrap; at_ never
    // passes the end.
    if (n > in_.size() - at_) {
      bad_ = true;
      // Jumping to the end makes later non-empty reads fail too, and bad_ is never reset, so
      // callers may read many fields and check once.
      at_ = in_.size();
      return {};
    }
    std::string_view part = in_.substr(at_, n);
    at_ += n;
    return part;
  }
  void Short(Text& text) { text.assign(Bytes(U8())); }
  bool bad() const { return bad_; }
  std::size_t at() const { return at_; }

 private:
  // A failed read yields 0, which looks like a real value until bad() is checked.
  std::uint64_t Fixed(int n) {
    std::string_view part = Bytes(static_cast<std::size_t>(n));
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(part[i])) << (8 * i);
    }
    return v;
  }
  std::string_view in_;
  std::size_t at_ = 0;
  bool bad_ = false;
};

void EncodeMark(Encoder& e, const LogMark& mark) {
  e.U8(mark.present ? 1 : 0);
  e.U8(mark.log.file.known ? 1 : 0);
  e.U64(mark.log.file.device);
  e.U64(mark.log.file.inode);
  e.U64(mark.log.size);
  e.U64(mark.log.position);
  e.U64(mark.log.hash);
  // A negative number survives the trip: -1 is stored as 0xFFFFFFFF and cast back to -1 by
  // DecodeMark.
  e.U32(static_cast<std::uint32_t>(mark.lineNumber));
  ForEachCarriedField(
      mark.carry, [&](std::uint16_t time) { e.U16(time); },
      [&](std::uint32_t time) { e.U32(time); }, [&](const Text& text) { e.Short(text.view()); });
}

bool DecodeMark(Decoder& d, LogMark& mark, std::uint8_t version) {
  std::uint8_t present = d.U8();
  std::uint8_t known = d.U8();
  // Other flag values are refused instead of being taken as true.
  if (present > 1 || known > 1) return false;
  mark.present = present == 1;
  mark.log.file.known = known == 1;
  mark.log.file.device = d.U64();
  mark.log.file.inode = d.U64();
  mark.log.size = d.U64();
  mark.log.position = d.U64();
  mark.log.hash = d.U64();
  mark.lineNumber = static_cast<std::int32_t>(d.U32());
  // Versions 1 and 2 hold no bytes for the full times, so reading them there would shift every
  // text that follows.
  const bool full = version > kVersionWithoutFullTimes;
  ForEachCarriedField(
      mark.carry, [&](std::uint16_t& time) { time = d.U16(); },
      [&](std::uint32_t& time) { time = full ? d.U32() : 0; }, [&](Text& text) { d.Short(text); });
  // An older record kept the 16-bit times alone: they are the full ones.
  if (!full) {
    mark.carry.fullStartTime = mark.carry.startTime;
    mark.carry.fullEndTime = mark.carry.endTime;
  }
  return !d.bad();
}

[[noreturn]] void Damaged(const RunContext& ctx) {
  throw RunStop::InternalError("The commit record is damaged: " + CommitRecordPath(ctx));
}

}  // namespace

std::string CommitRecordPath(const RunContext& ctx) { return InDb(ctx, kRecordName); }

std::string EncodeCommitRecord(const CommitRecord& record) {
  Encoder e;
  e.Bytes(kMagic);
  e.U8(kVersion);
  e.U8(static_cast<std::uint8_t>(record.kind));
  e.U16(record.countBefore);
  e.U16(record.countAfter);
  EncodeMark(e, record.before);
  EncodeMark(e, record.after);
  // The cut keeps the length within its 16-bit field; a 5000-byte path reads back as its first
  // 4096 bytes.
  const std::string_view folder =
      std::string_view(record.folder).substr(0, std::min<std::size_t>(record.folder.size(), 4096));
  e.U16(static_cast<std::uint16_t>(folder.size()));
  e.Bytes(folder);
  // The hash is computed before U64 appends it, so it covers everything except itself.
  e.U64(Fnv(e.out()));
  return e.out();
}

std::optional<CommitRecord> DecodeCommitRecord(std::string_view bytes) {
  Decoder d(bytes);
  CommitRecord record;
  if (d.Bytes(kMagic.size()) != kMagic) return std::nullopt;
  const std::uint8_t version = d.U8();
  if (version != kVersion && version != kVersionWithoutFullTimes &&
      version != kVersionWithoutFolder)
    return std::nullopt;
  std::uint8_t kind = d.U8();
  // Checked before the cast, so no Kind outside the enum gets into a record.
  if (kind != 1 && kind != 2) return std::nullopt;
  record.kind = static_cast<CommitRecord::Kind>(kind);
  record.countBefore = d.U16();
  record.countAfter = d.U16();
  if (!DecodeMark(d, record.before, version) || !DecodeMark(d, record.after, version))
    return std::nullopt;
  // The length is read first, as the argument; the assignment then copies the bytes, so the record
  // does not depend on the input buffer.
  if (version != kVersionWithoutFolder) record.folder = d.Bytes(d.U16());
  // Taken before the sum is read, so it marks where the hashed part ends.
  const std::size_t body = d.at();
  const std::uint64_t sum = d.U64();
  // The position must be exactly the end: one extra byte after a valid sum is refused.
  if (d.bad() || d.at() != bytes.size() || sum != Fnv(bytes.substr(0, body))) return std::nullopt;
  return record;
}

std::optional<CommitRecord> ReadCommitRecord(RunContext& ctx) {
  const std::string path = CommitRecordPath(ctx);
  int error = 0;
  std::unique_ptr<File> file = ctx.fs.Open(path, OpenMode::kRead, &error);
  if (!file) {
    // Only a missing file counts as no record; any other open error stops the run.
    if (error == ENOENT) return std::nullopt;
    throw RunStop::FileError(error, "open", path);
  }
  const std::uint64_t size = file->Size();
  // Checked before the buffer is allocated, so a wrong file of great size costs no memory.
  if (size > kLargestRecord) Damaged(ctx);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  file->ReadExactly(bytes.data(), bytes.size());
  file->Close();
  std::optional<CommitRecord> record = DecodeCommitRecord(bytes);
  if (!record) Damaged(ctx);
  return record;
}

void WriteCommitRecord(RunContext& ctx, const CommitRecord& record) {
  const std::string path = CommitRecordPath(ctx);
  const std::string temp = InDb(ctx, kTempName);
  const std::string bytes = EncodeCommitRecord(record);
  {
    std::unique_ptr<File> file = OpenOrStop(ctx.fs, temp, OpenMode::kCreate);
    file->Write(bytes.data(), bytes.size());
    // Synced before the rename; otherwise a crash could leave the final name on incomplete
    // contents.
    file->Sync();
    file->Close();
  }
  if (int error = ctx.fs.Rename(temp, path)) throw RunStop::FileError(error, "rename", temp);
  ctx.fs.SyncDir("DB");
}

void RemoveCommitRecord(RunContext& ctx) {
  const std::string path = CommitRecordPath(ctx);
  int error = ctx.fs.Remove(path);
  // Nothing changed, so there is no folder entry to sync.
  if (error == ENOENT) return;
  if (error != 0) throw RunStop::FileError(error, "erase", path);
  // Without this a crash could bring the removed record back for the next run to find.
  ctx.fs.SyncDir("DB");
}

}  // namespace zrp
