// A game's directory under LOGS and its summary page "GLOBALS.HTM".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/game_record.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "report/page_context.h"

namespace zrp {

// Makes the directory of game `gameNumber` ("00000001.LOG"; failure ignored
// when it exists), creates GLOBALS.HTM in it in ctx.page and writes its head,
// logo and "<br>" (its title names the game's server). Returns the directory.
GameDirectory BeginSummaryPage(const PageContext& ctx, const GameRecord& game,
                               std::uint32_t gameNumber);
// The body of the summary page of game `gameNumber`, whose directory is
// `dir`. When the game has hasChatLog, moves its chat file (see MoveChatFile;
// the chat file must be closed). The caller closes the page with
// WritePageFoot. Returns whether the page links a level shot. Stops with 215
// when a player row's kills, deaths, suicides or frags leave the signed
// 16-bit range.
bool WriteSummaryBody(const PageContext& ctx, const GameRecord& game, std::uint32_t gameNumber,
                      const GameDirectory& dir);

// Moves the chat file of game `gameNumber` (LOGS/CHATLOG.<number>, if it
// exists; it must be closed) into the game's directory `dirName` as
// CHATLOG.HTM and forgets ctx.chatPath when it named that file.
void MoveChatFile(const PageContext& ctx, std::uint32_t gameNumber, std::string_view dirName);

// The level shot's file name ("Q3DM17.JPG") when DATA/LEVELSHOTS holds it
// under the output directory, else empty (also for a map name holding "/",
// "\", ".." or a NUL byte, which could lead the lookup elsewhere).
Text FindLevelShot(const PageContext& ctx, std::string_view mapName);
// True when `path` can be opened for reading.
bool FileExists(FileSystem& fs, std::string_view path);
// Copies the text file `source` line by line into a new `target`, each line
// whole, then erases `source`.
void MoveTextFile(const PageContext& ctx, std::string_view source, std::string_view target);

}  // namespace zrp
