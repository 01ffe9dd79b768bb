#include "database/games_database.h"

#include <array>
#include <cerrno>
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

void TakeHeader(const DatabaseContext& ctx, const FileHeader& header) {
  ctx.database.magic = header.magic;
  ctx.database.count = header.count;
  ctx.database.storedCount = header.count;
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
  return file;
}

std::unique_ptr<File> OpenExistingGamesDatabase(const DatabaseContext& ctx) {
  std::unique_ptr<File> file = OpenDatabase(ctx, OpenMode::kRead, false);
  TakeHeader(ctx, ReadFileHeader(*file));
  return file;
}

void AppendGame(const DatabaseContext& ctx, const GameRecord& game) {
  GamesDatabaseState& db = ctx.database;
  if (db.count == kMaxStoredGames) throw RunStop::InternalError(kDatabaseFull);
  if (!db.file) {
    db.file = OpenDatabase(ctx, OpenMode::kReadWrite, true);
    // The header is read for its magic and for the blocks it counts; the
    // in-memory count stays the run's own (the chat pages are numbered by it).
    FileHeader header = ReadFileHeader(*db.file);
    db.magic = header.magic;
    db.storedCount = header.count;
    db.appendedGames = 0;
    db.endKnown = false;
  }
  if (db.storedCount + db.appendedGames >= kMaxStoredGames) {
    throw RunStop::InternalError(kDatabaseFull);
  }
  if (!db.endKnown) {
    if (!RecordedEnd(ctx, db.storedCount, &db.endOffset)) {
      db.endOffset = FindEndAndCutTail(*db.file, db.storedCount);
    }
    db.endKnown = true;
  }

  const GameHeader header = GameHeaderOf(game);
  std::vector<std::uint8_t> block(GameBlockSize(header.playerCount));
  EncodeGameHeader(header, std::span<std::uint8_t, kGameHeaderSize>(block.data(), kGameHeaderSize));
  std::size_t at = kGameHeaderSize;
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    if (game.players[slot].inUse == 0) continue;
    EncodePlayerRecord(game.players[slot], std::span<std::uint8_t, kPlayerRecordSize>(
                                               block.data() + at, kPlayerRecordSize));
    at += kPlayerRecordSize;
  }
  db.file->Seek(db.endOffset);
  db.file->Write(block.data(), block.size());

  db.endOffset += block.size();
  ++db.appendedGames;
  ++db.count;
  db.appended = true;
}

void CommitGamesDatabase(
    const DatabaseContext& ctx, const std::function<void()>& afterCommit,
    const std::function<void(std::uint16_t before, std::uint16_t after)>& beforeCount) {
  GamesDatabaseState& db = ctx.database;
  if (!db.appended || !db.file) {
    if (afterCommit) afterCommit();
    return;
  }
  // The blocks reach the disk before the count that makes them part of the
  // file, so a crash between the two leaves only an uncounted tail.
  db.file->Sync();
  const std::uint16_t before = db.storedCount;
  const auto count = static_cast<std::uint16_t>(db.storedCount + db.appendedGames);
  try {
    if (beforeCount) beforeCount(before, count);
    WriteCount(*db.file, count);
    // A kill between the count's fsync and the log's disposal leaves the
    // log with its games stored: the commit record that `beforeCount` wrote
    // tells the next run so.
    if (afterCommit) afterCommit();
  } catch (const RunStop&) {
    try {
      WriteCount(*db.file, before);
    } catch (const RunStop&) {
    }
    throw;
  }
  db.file->Close();
  db.file.reset();
  db.storedCount = count;
  db.appendedGames = 0;
  db.endKnown = false;
}

void KeepAppendedGames(const DatabaseContext& ctx, std::uint16_t games) {
  GamesDatabaseState& db = ctx.database;
  if (games >= db.appendedGames) return;
  db.count = static_cast<std::uint16_t>(db.count - (db.appendedGames - games));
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
