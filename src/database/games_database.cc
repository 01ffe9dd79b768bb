#include "database/games_database.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "database/buffered_file.h"
#include "database/games_format.h"
#include "database/page_manifest.h"
#include "platform/run_stop.h"
#include "platform/text.h"

namespace zrp {

namespace {

// The same text in both builds, backslash included.
constexpr std::string_view kStructureChanged =
    "The internal Database structure has changed! - please delete \"DB\\GAMES.QDB\"...";
constexpr std::string_view kDatabaseFull = "Games database is full (65535 games).";
constexpr std::string_view kCreating = "Creating Game Database....";
// The creation is written here first, so that a killed creation never leaves
// a short file under the database's name.
constexpr std::string_view kTempName = "GAMES.TMP";
constexpr std::string_view kWideCountName = "GAMES.CNT";
constexpr std::string_view kWideCountTemp = "COUNT.TMP";
constexpr std::string_view kWideCountMagic = "ZRPN";
constexpr std::size_t kWideCountSize = 16;

std::uint16_t limitForTests = 0;
std::uint16_t warnFromForTests = 0;

std::string DbDir() { return "DB"; }

std::string TempPath(const DatabaseContext& ctx) {
  std::string path = DbDir();
  path += ctx.sep();
  path += kTempName;
  return path;
}

[[noreturn]] void Damaged(std::uint32_t position) {
  std::string message = "Games database is damaged: game ";
  message += Dec(position).view();
  message += '.';
  throw RunStop::InternalError(message);
}

// Reads the 4-byte file header at the file's position and tests the magic.
FileHeader ReadFileHeader(File& file) {
  std::array<std::uint8_t, kFileHeaderSize> bytes;
  file.ReadExactly(bytes.data(), bytes.size());
  FileHeader header = DecodeFileHeader(bytes);
  if (header.magic != kDatabaseMagic) throw RunStop::InternalError(kStructureChanged);
  return header;
}

std::uint64_t Fnv(const std::uint8_t* bytes, std::size_t n) {
  Digest digest;
  digest.Add(bytes, n);
  return digest.value();
}

void PutLittle(std::uint8_t* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetLittle(const std::uint8_t* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t{at[i]} << (8 * i);
  return value;
}

std::string InDb(const DatabaseContext& ctx, std::string_view name) {
  std::string path = DbDir();
  path += ctx.sep();
  path += name;
  return path;
}

// The count of DB/GAMES.CNT; `fallback` when there is none.
std::uint32_t ReadWideCount(const DatabaseContext& ctx, std::uint32_t fallback) {
  const std::string path = WideCountPath(ctx);
  int error = 0;
  std::unique_ptr<File> file = ctx.fs.Open(path, OpenMode::kRead, &error);
  if (!file) {
    if (error == ENOENT) return fallback;
    throw OpenError(ctx.fs, error, "open", path);
  }
  std::array<std::uint8_t, kWideCountSize + 1> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::size_t n = file->Read(bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    got += n;
  }
  file->Close();
  const bool magic = std::memcmp(bytes.data(), kWideCountMagic.data(), 4) == 0;
  const auto count = static_cast<std::uint32_t>(GetLittle(bytes.data() + 4, 4));
  if (got != kWideCountSize || !magic || GetLittle(bytes.data() + 8, 8) != Fnv(bytes.data(), 8)) {
    // It may be all that tells which games of the store are committed.
    throw RunStop::InternalError("The games count is damaged: " + path);
  }
  return count;
}

// Writes DB/GAMES.CNT atomically (a temporary file, synced, renamed over it).
void WriteWideCount(const DatabaseContext& ctx, std::uint32_t count) {
  std::array<std::uint8_t, kWideCountSize> bytes{};
  std::memcpy(bytes.data(), kWideCountMagic.data(), 4);
  PutLittle(bytes.data() + 4, count, 4);
  PutLittle(bytes.data() + 8, Fnv(bytes.data(), 8), 8);
  const std::string path = WideCountPath(ctx);
  const std::string temp = InDb(ctx, kWideCountTemp);
  {
    std::unique_ptr<File> file = OpenOrStop(ctx.fs, temp, OpenMode::kCreate);
    file->Write(bytes.data(), bytes.size());
    file->Sync();
    file->Close();
  }
  if (int error = ctx.fs.Rename(temp, path)) throw RunStop::FileError(error, "rename", temp);
  ctx.fs.SyncDir(DbDir());
}

// The games committed, by the file's header and (once the file is full and
// the store keeps the games past it) DB/GAMES.CNT. Games past the limit that
// the store no longer has (a store lost and made again from the file) are
// not counted.
std::uint32_t CommittedCount(const DatabaseContext& ctx, const FileHeader& header) {
  GamesPastLimit* past = ctx.database.pastLimit.get();
  if (past == nullptr || header.count < GamesDatabaseLimit()) return header.count;
  const std::uint32_t wide = ReadWideCount(ctx, header.count);
  if (wide <= header.count) return header.count;
  return std::max<std::uint32_t>(header.count, std::min(wide, past->LastGame()));
}

void TakeHeader(const DatabaseContext& ctx, const FileHeader& header) {
  ctx.database.magic = header.magic;
  ctx.database.fileCount = header.count;
  ctx.database.count = CommittedCount(ctx, header);
  ctx.database.storedCount = ctx.database.count;
}

// GAMES.QDB and, behind its blocks, those of the games past its limit, as
// one file to read (the file is full: it ends with its last block). It is
// given standing at the first block.
class WithGamesPastLimit : public File {
 public:
  WithGamesPastLimit(std::unique_ptr<File> file, GamesPastLimit& past, std::uint32_t first,
                     std::uint32_t last)
      : File(file->path()),
        file_(std::move(file)),
        past_(past),
        first_(first),
        last_(last),
        fileEnd_(file_->Size()) {
    Restart();
  }
  ~WithGamesPastLimit() override { past_.Release(); }
  WithGamesPastLimit(const WithGamesPastLimit&) = delete;
  WithGamesPastLimit& operator=(const WithGamesPastLimit&) = delete;
  std::size_t Read(void* buffer, std::size_t n) override {
    if (at_ < fileEnd_) {
      const std::size_t got =
          file_->Read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(n, fileEnd_ - at_)));
      at_ += got;
      return got;
    }
    if (blockAt_ == block_.size() && !NextBlock()) return 0;
    const std::size_t got = std::min(n, block_.size() - blockAt_);
    std::memcpy(buffer, block_.data() + blockAt_, got);
    blockAt_ += got;
    at_ += got;
    return got;
  }
  void Seek(std::uint64_t offset) override {
    at_ = offset;
    if (offset < fileEnd_) {
      file_->Seek(offset);
      Restart();
      return;
    }
    if (offset < blockStart_) Restart();
    while (offset >= blockStart_ + block_.size() && NextBlock()) {
    }
    blockAt_ =
        static_cast<std::size_t>(std::min<std::uint64_t>(offset - blockStart_, block_.size()));
    // Past the last block: the next read finds nothing.
  }
  std::uint64_t Size() override { return fileEnd_; }
  void Write(const void* data, std::size_t n) override { file_->Write(data, n); }
  void Truncate(std::uint64_t size) override { file_->Truncate(size); }
  void Sync() override { file_->Sync(); }
  void Close() override {
    past_.Release();
    file_->Close();
  }

 private:
  void Restart() {
    next_ = first_;
    block_.clear();
    blockAt_ = 0;
    blockStart_ = fileEnd_;
  }
  bool NextBlock() {
    blockStart_ += block_.size();
    block_.clear();
    blockAt_ = 0;
    if (next_ > last_ || !past_.Block(next_, block_)) {
      block_.clear();
      return false;
    }
    ++next_;
    return true;
  }

  std::unique_ptr<File> file_;
  GamesPastLimit& past_;
  std::uint32_t first_;
  std::uint32_t last_;
  std::uint64_t fileEnd_;
  std::uint64_t at_ = file_layout::kFirstBlock;
  std::uint32_t next_ = 0;
  std::vector<std::uint8_t> block_;
  std::size_t blockAt_ = 0;
  std::uint64_t blockStart_ = 0;
};

// The file as its readers see it: on into the games past its limit, if any.
std::unique_ptr<File> WithPastLimit(const DatabaseContext& ctx, std::unique_ptr<File> file) {
  const GamesDatabaseState& db = ctx.database;
  if (!db.pastLimit || db.storedCount <= db.fileCount) return file;
  return std::make_unique<WithGamesPastLimit>(std::move(file), *db.pastLimit,
                                              std::uint32_t{db.fileCount} + 1, db.storedCount);
}

// Opens the database in `mode`; a missing file is created when `create`.
std::unique_ptr<File> OpenDatabase(const DatabaseContext& ctx, OpenMode mode, bool create) {
  std::string path = DatabasePath(ctx);
  int error = 0;
  std::unique_ptr<File> file = ctx.fs.Open(path, mode, &error);
  if (file) return std::make_unique<BufferedFile>(std::move(file));
  // Only a missing file is created: one that exists but cannot be opened
  // (no permission, a directory of that name) holds games that must not be
  // replaced.
  if (create && error == ENOENT) return CreateGamesDatabase(ctx);
  throw OpenError(ctx.fs, error, "open", path);
}

// Finds the end of the `count` blocks from offset 4; bytes behind them are
// the tail of an append that never committed, and are cut off.
std::uint64_t FindEndAndCutTail(File& file, std::uint16_t count) {
  const std::uint64_t size = file.Size();
  std::uint64_t offset = file_layout::kFirstBlock;
  for (std::uint32_t k = 1; k <= count; ++k) {
    file.Seek(offset);
    std::uint8_t playerCount = 0;
    file.ReadExactly(&playerCount, 1);
    if (playerCount > kMaxStoredPlayers) Damaged(k);
    offset += GameBlockSize(playerCount);
    // The file is never extended to cover blocks that the count promises.
    if (offset > size) throw RunStop::ShortRead(file.path());
  }
  if (size > offset) file.Truncate(offset);
  file.Seek(offset);
  return offset;
}

// The end of the `count` blocks as the page record gives it, when the record
// saw the database as it is now (the same stamp and size): a run that
// appended after it, or a tail that a stopped append left, changes the
// stamp. False sends the caller to the walk.
bool RecordedEnd(const DatabaseContext& ctx, std::uint16_t count, std::uint64_t* end) {
  std::string path = DbDir();
  path += ctx.sep();
  path += kPageRecordName;
  ManifestReader record;
  if (!record.Open(ctx.fs, path)) return false;
  const ManifestHeader header = record.header();
  record.Close();
  FileStamp now;
  if (ctx.fs.Stat(DatabasePath(ctx), &now) != 0) return false;
  if (header.database != now || header.count != count || header.endOffset != now.size ||
      header.endOffset < file_layout::kFirstBlock) {
    return false;
  }
  *end = header.endOffset;
  return true;
}

// Writes `count` into the file header and flushes it to disk.
void WriteCount(File& file, std::uint16_t count) {
  std::array<std::uint8_t, kFileHeaderSize> bytes;
  EncodeFileHeader(FileHeader{kDatabaseMagic, count}, bytes);
  file.Seek(0);
  file.Write(bytes.data(), bytes.size());
  file.Sync();
}

}  // namespace

std::string DatabasePath(const DatabaseContext& ctx) {
  std::string path = DbDir();
  path += ctx.sep();
  path += "GAMES.QDB";
  return path;
}

std::string WideCountPath(const DatabaseContext& ctx) { return InDb(ctx, kWideCountName); }

std::uint16_t GamesDatabaseLimit() { return limitForTests != 0 ? limitForTests : kMaxStoredGames; }

std::uint16_t GamesDatabaseWarnFrom() {
  return limitForTests != 0 ? warnFromForTests : kDatabaseWarnFrom;
}

void SetGamesDatabaseLimitsForTests(std::uint16_t limit, std::uint16_t warnFrom) {
  limitForTests = limit;
  warnFromForTests = warnFrom;
}

void EncodeGameBlock(const GameRecord& game, std::vector<std::uint8_t>& block) {
  const GameHeader header = GameHeaderOf(game);
  block.assign(GameBlockSize(header.playerCount), 0);
  EncodeGameHeader(header, std::span<std::uint8_t, kGameHeaderSize>(block.data(), kGameHeaderSize));
  std::size_t at = kGameHeaderSize;
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    if (game.players[slot].inUse == 0) continue;
    EncodePlayerRecord(game.players[slot], std::span<std::uint8_t, kPlayerRecordSize>(
                                               block.data() + at, kPlayerRecordSize));
    at += kPlayerRecordSize;
  }
}

void ProbeGamesDatabase(const DatabaseContext& ctx) {
  int error = 0;
  std::unique_ptr<File> file = ctx.fs.Open(DatabasePath(ctx), OpenMode::kRead, &error);
  if (!file) {
    // A missing file leaves the header zero (the first append creates it),
    // and so does a folder of that name (the append reports it). Any other
    // failure hides a count that the chat pages are numbered from: taken as
    // zero, it would give the chat page of a new game the number of a stored
    // game, whose pages the rebuild would then give the wrong chat.
    if (error == ENOENT || error == EISDIR) return;
    throw OpenError(ctx.fs, error, "open", DatabasePath(ctx));
  }
  TakeHeader(ctx, ReadFileHeader(*file));
  file->Close();
}

std::unique_ptr<File> CreateGamesDatabase(const DatabaseContext& ctx) {
  ctx.console.Line(kCreating);
  const std::string path = DatabasePath(ctx);
  const std::string temp = TempPath(ctx);
  {
    int error = 0;
    std::unique_ptr<File> file = ctx.fs.Open(temp, OpenMode::kCreate, &error);
    if (!file) throw RunStop::FileError(error, "create", path);
    std::array<std::uint8_t, kFileHeaderSize> bytes;
    EncodeFileHeader(FileHeader{kDatabaseMagic, 0}, bytes);
    file->Write(bytes.data(), bytes.size());
    file->Sync();
    file->Close();
  }
  if (int error = ctx.fs.Rename(temp, path); error != 0) {
    throw RunStop::FileError(error, "create", path);
  }
  ctx.fs.SyncDir(DbDir());
  TakeHeader(ctx, FileHeader{kDatabaseMagic, 0});
  return std::make_unique<BufferedFile>(OpenOrStop(ctx.fs, path, OpenMode::kReadWrite));
}

std::unique_ptr<File> OpenGamesDatabase(const DatabaseContext& ctx) {
  std::unique_ptr<File> file = OpenDatabase(ctx, OpenMode::kRead, true);
  TakeHeader(ctx, ReadFileHeader(*file));
  return WithPastLimit(ctx, std::move(file));
}

std::unique_ptr<File> OpenExistingGamesDatabase(const DatabaseContext& ctx) {
  std::unique_ptr<File> file = OpenDatabase(ctx, OpenMode::kRead, false);
  TakeHeader(ctx, ReadFileHeader(*file));
  return WithPastLimit(ctx, std::move(file));
}

void AppendGame(const DatabaseContext& ctx, const GameRecord& game) {
  GamesDatabaseState& db = ctx.database;
  const std::uint16_t limit = GamesDatabaseLimit();
  if (!db.pastLimit && db.count >= limit) throw RunStop::InternalError(kDatabaseFull);
  if (!db.file) {
    db.file = OpenDatabase(ctx, OpenMode::kReadWrite, true);
    // The header is read for its magic and for the blocks it counts; the
    // in-memory count stays the run's own (the chat pages are numbered by it).
    FileHeader header = ReadFileHeader(*db.file);
    db.magic = header.magic;
    db.fileCount = header.count;
    db.storedCount = CommittedCount(ctx, header);
    db.appendedGames = 0;
    db.endKnown = false;
  }
  const std::uint64_t games = std::uint64_t{db.storedCount} + db.appendedGames;
  if (games >= limit) {
    if (!db.pastLimit) throw RunStop::InternalError(kDatabaseFull);
    // The file is full: the game is the store's alone, and only counted.
    ++db.appendedGames;
    ++db.count;
    db.appended = true;
    return;
  }
  if (!db.endKnown) {
    if (!RecordedEnd(ctx, db.fileCount, &db.endOffset)) {
      db.endOffset = FindEndAndCutTail(*db.file, db.fileCount);
    }
    db.endKnown = true;
  }

  std::vector<std::uint8_t> block;
  EncodeGameBlock(game, block);
  db.file->Seek(db.endOffset);
  db.file->Write(block.data(), block.size());

  db.endOffset += block.size();
  ++db.appendedGames;
  ++db.count;
  db.appended = true;
}

void CommitGamesDatabase(
    const DatabaseContext& ctx, const std::function<void()>& afterCommit,
    const std::function<void(std::uint32_t before, std::uint32_t after)>& beforeCount) {
  GamesDatabaseState& db = ctx.database;
  if (!db.appended || !db.file) {
    if (afterCommit) afterCommit();
    return;
  }
  // The blocks reach the disk before the count that makes them part of the
  // file, so a crash between the two leaves only an uncounted tail.
  db.file->Sync();
  const std::uint16_t limit = GamesDatabaseLimit();
  const std::uint32_t before = db.storedCount;
  const std::uint32_t count = db.storedCount + db.appendedGames;
  const std::uint16_t fileBefore = db.fileCount;
  const auto fileAfter = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, limit));
  try {
    if (beforeCount) beforeCount(before, count);
    // Counted only once the file's count is at its limit: written first, it
    // changes nothing until the file's count (when it changes) is written.
    if (count > limit) WriteWideCount(ctx, count);
    if (fileAfter != fileBefore) WriteCount(*db.file, fileAfter);
    // A kill between the count's fsync and the log's disposal leaves the
    // log with its games stored: the commit record that `beforeCount` wrote
    // tells the next run so.
    if (afterCommit) afterCommit();
  } catch (const RunStop&) {
    try {
      WriteCount(*db.file, fileBefore);
      if (fileBefore >= limit) WriteWideCount(ctx, before);
    } catch (const RunStop&) {
    }
    throw;
  }
  db.file->Close();
  db.file.reset();
  db.fileCount = fileAfter;
  db.storedCount = count;
  db.appendedGames = 0;
  db.endKnown = false;
}

void KeepAppendedGames(const DatabaseContext& ctx, std::uint32_t games) {
  GamesDatabaseState& db = ctx.database;
  if (games >= db.appendedGames) return;
  db.count -= db.appendedGames - games;
  db.appendedGames = games;
  if (games == 0) {
    DropAppendedGames(ctx);
  }
}

void DropAppendedGames(const DatabaseContext& ctx) {
  GamesDatabaseState& db = ctx.database;
  if (db.file) db.file->Close();
  db.file.reset();
  db.count = db.storedCount;
  db.appendedGames = 0;
  db.appended = false;
  db.endKnown = false;
}

void LoadStoredGame(const DatabaseContext& ctx, File& file, std::uint32_t position) {
  GameRecord& game = ctx.game;
  ResetGame(game);
  std::array<std::uint8_t, kGameHeaderSize> headerBytes;
  file.ReadExactly(headerBytes.data(), headerBytes.size());
  const GameHeader header = DecodeGameHeader(headerBytes);
  if (header.playerCount > kMaxStoredPlayers) Damaged(position);
  RestoreGameHeader(header, game);

  std::array<std::uint8_t, kPlayerRecordSize> recordBytes;
  for (unsigned i = 0; i < header.playerCount; ++i) {
    file.ReadExactly(recordBytes.data(), recordBytes.size());
    DecodePlayerRecord(recordBytes, game.recordBuffer);
    if (game.recordBuffer.slotNumber > kLastSlot) Damaged(position);
    game.players[game.recordBuffer.slotNumber] = game.recordBuffer;
  }
}

}  // namespace zrp
