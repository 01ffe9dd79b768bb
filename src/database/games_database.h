// The games database "DB\GAMES.QDB": a 4-byte header (magic 210, game count)
// and one block per game, a 188-byte GameHeader and the game's player
// records. The byte layout lives in games_format.h.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/file_system.h"
#include "run/context.h"

namespace zrp {

inline constexpr std::uint16_t kDatabaseMagic = 210;

// "DB\GAMES.QDB" or "DB/GAMES.QDB".
std::string DatabasePath(const RunContext& ctx);

// The start-up probe: when the file can be opened, reads its header into
// ctx.database (a short file is the short-read error); a wrong magic stops the
// run with the structure-changed internal error. A missing file leaves it zero.
void ProbeGamesDatabase(RunContext& ctx);

// Prints "Creating Game Database....", creates the file atomically with the
// header 210/0 and returns it open for reading and writing.
std::unique_ptr<File> CreateGamesDatabase(RunContext& ctx);
// Opens the file for reading (creating it when it does not exist) and reads
// its header into ctx.database.
std::unique_ptr<File> OpenGamesDatabase(RunContext& ctx);
// Appends ctx.game as one block (the count in the file's header is written by
// CommitGamesDatabase); advances the in-memory count.
void AppendGame(RunContext& ctx);
// After the whole log has been read: flushes the appended blocks to disk and
// writes the game count into the file's header (only when this run appended).
void CommitGamesDatabase(RunContext& ctx);
// Reads the next block of `file` into ctx.game (reset first). `position` is
// the game's number, for the damaged-file message.
void LoadStoredGame(RunContext& ctx, File& file, std::uint32_t position);

}  // namespace zrp
