// The games database "DB\GAMES.QDB": a 4-byte header (magic 210, game count)
// and one block per game, a 188-byte GameHeader and the game's player
// records. The byte layout lives in games_format.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "database/database_context.h"
#include "model/game_sink.h"
#include "platform/file_system.h"

namespace zrp {

inline constexpr std::uint16_t kDatabaseMagic = 210;

// "DB\GAMES.QDB" or "DB/GAMES.QDB".
std::string DatabasePath(const DatabaseContext& ctx);

// The most games the file holds (its 16-bit count: kMaxStoredGames), and the
// count from which a run warns how many are left (kDatabaseWarnFrom).
std::uint16_t GamesDatabaseLimit();
std::uint16_t GamesDatabaseWarnFrom();
// For tests: a smaller limit and warning count, so that a test reaches them
// with a few games. (0, 0) gives back the real ones.
void SetGamesDatabaseLimitsForTests(std::uint16_t limit, std::uint16_t warnFrom);

// "DB\GAMES.CNT" or "DB/GAMES.CNT": the count of the games committed, written
// only once it is past the file's limit (the games past it are the store's,
// ctx.database.pastLimit). It counts only while the file's own count is at
// the limit, so that a commit that fills the file writes it first and the
// file's count last: either write alone leaves the count as it was.
// Byte layout: magic "ZRPN", count:u32, FNV-1a of the 8 bytes before:u64.
std::string WideCountPath(const DatabaseContext& ctx);

// The block that AppendGame writes for `game`.
void EncodeGameBlock(const GameRecord& game, std::vector<std::uint8_t>& block);

// The start-up probe: when the file can be opened, reads its header into
// ctx.database (a short file is the short-read error; with pastLimit set and
// the file full, the count of DB/GAMES.CNT, whose damage is an
// InternalError); a wrong magic stops the
// run with the structure-changed internal error. A missing file (or a
// directory of that name) leaves it zero; any other failure to open it is the
// "open" file error.
void ProbeGamesDatabase(const DatabaseContext& ctx);

// Prints "Creating Game Database....", creates the file atomically with the
// header 210/0 and returns it open for reading and writing.
std::unique_ptr<File> CreateGamesDatabase(const DatabaseContext& ctx);
// Opens the file for reading (creating it when it does not exist: ENOENT; any
// other failure to open it is the "open" file error) and reads its header
// into ctx.database (the magic is tested as by the probe). The file reads
// through a large buffer and stands at the first block; where
// ctx.database.pastLimit keeps games past the full file, it reads on into
// their blocks (its size is then that of GAMES.QDB alone).
std::unique_ptr<File> OpenGamesDatabase(const DatabaseContext& ctx);
// The same for a file that must exist: a missing one is the "open" file error.
std::unique_ptr<File> OpenExistingGamesDatabase(const DatabaseContext& ctx);
// Appends `game` as one block (the count in the file's header is written by
// CommitGamesDatabase); advances the in-memory count. The first append of a
// run opens the file (creating a missing one), tests the magic, finds the end
// of the counted blocks and cuts any tail behind them; the file then stays
// open in ctx.database until the commit. When the database already holds
// 65535 games (GamesDatabaseLimit) nothing is written: with
// ctx.database.pastLimit the game is counted (it is the store's), without it
// the run stops with InternalError. The short-read error when the counted
// blocks run past the end of the file.
void AppendGame(const DatabaseContext& ctx, const GameRecord& game);
// After the whole log has been read: flushes the appended blocks to disk,
// writes the game count into the file's header and flushes it (only when
// this run appended; a count past the file's limit goes to DB/GAMES.CNT
// first, and the file's header is written only when its own count changes),
// then runs `afterCommit` (the step that takes the log
// away, so that its games are not read a second time) and closes the file.
// When writing the count or `afterCommit` stops the run, the header is given
// back the count it held (best effort) before the stop goes on: the log is
// still there, and the next run adds its games once.
// `beforeCount`, when given, runs after the blocks are flushed and before the
// count is written, with the count the file holds and the one it will hold
// (the step that records which log is being committed); a stop in it leaves
// the count as it was.
void CommitGamesDatabase(
    const DatabaseContext& ctx, const std::function<void()>& afterCommit = {},
    const std::function<void(std::uint32_t before, std::uint32_t after)>& beforeCount = {});
// Before the commit, after the run's last append: keeps only the first
// `games` games appended by this run. The commit counts those, and the blocks
// behind them stay an uncounted tail (which the next append cuts).
void KeepAppendedGames(const DatabaseContext& ctx, std::uint32_t games);
// Closes the file of this run's appends without writing the count: the
// appended blocks stay an uncounted tail, which the next append cuts.
void DropAppendedGames(const DatabaseContext& ctx);
// Reads the next block of `file` into ctx.game (reset first): the stored
// times, texts and flags, and each record into the slot it names. `position`
// is the game's number, for the InternalError of a damaged block (a
// playerCount above 49 or a slotNumber above 48). A short block is the
// short-read error.
void LoadStoredGame(const DatabaseContext& ctx, File& file, std::uint32_t position);

// The games database as a sink of finished games: each game is appended
// (AppendGame); the run commits them after the whole log.
class GamesDatabaseSink : public GameSink {
 public:
  explicit GamesDatabaseSink(const DatabaseContext& ctx) : ctx_(ctx) {}
  void GameEnded(const GameRecord& game) override { AppendGame(ctx_, game); }

 private:
  DatabaseContext ctx_;
};

}  // namespace zrp
