// The games database "DB\GAMES.QDB": a 4-byte header (magic 210, game count)
// and one block per game, a 188-byte GameHeader and the game's player
// records. The byte layout lives in games_format.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "database/database_context.h"
#include "model/game_sink.h"
#include "platform/file_system.h"

namespace zrp {

inline constexpr std::uint16_t kDatabaseMagic = 210;

// "DB\GAMES.QDB" or "DB/GAMES.QDB".
std::string DatabasePath(const DatabaseContext& ctx);

// The start-up probe: when the file can be opened, reads its header into
// ctx.database (a short file is the short-read error); a wrong magic stops the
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
// through a large buffer and stands at the first block.
std::unique_ptr<File> OpenGamesDatabase(const DatabaseContext& ctx);
// The same for a file that must exist: a missing one is the "open" file error.
std::unique_ptr<File> OpenExistingGamesDatabase(const DatabaseContext& ctx);
// Appends `game` as one block (the count in the file's header is written by
// CommitGamesDatabase); advances the in-memory count. The first append of a
// run opens the file (creating a missing one), tests the magic, finds the end
// of the counted blocks and cuts any tail behind them; the file then stays
// open in ctx.database until the commit. Stops the run with InternalError when
// the database already holds 65535 games (nothing is written), and with the
// short-read error when the counted blocks run past the end of the file.
void AppendGame(const DatabaseContext& ctx, const GameRecord& game);
// After the whole log has been read: flushes the appended blocks to disk,
// writes the game count into the file's header and flushes it (only when
// this run appended), then runs `afterCommit` (the step that takes the log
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
    const std::function<void(std::uint16_t before, std::uint16_t after)>& beforeCount = {});
// Before the commit, after the run's last append: keeps only the first
// `games` games appended by this run. The commit counts those, and the blocks
// behind them stay an uncounted tail (which the next append cuts).
void KeepAppendedGames(const DatabaseContext& ctx, std::uint16_t games);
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
