// A game's directory under LOGS and its summary page "GLOBALS.HTM".
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"
#include "run/context.h"

namespace zrp {

// Advances ctx.gameNumber, sets gameDirName ("00000001.LOG"), creates the
// directory (failure ignored), creates GLOBALS.HTM in ctx.page and writes its
// head, logo and "<br>".
void BeginSummaryPage(RunContext& ctx);
// The body of the summary page. When the game has hasChatLog, moves its chat
// file (LOGS/CHATLOG.<gameNumber>, if it exists; the chat file must be closed)
// into its directory as CHATLOG.HTM and forgets ctx.chatPath. The caller
// closes the page with WritePageFoot. Stops with 215 when a player row's
// kills, deaths, suicides or frags leave the signed 16-bit range.
void WriteSummaryBody(RunContext& ctx);

// Moves the chat file of game ctx.gameNumber (LOGS/CHATLOG.<number>, if it
// exists; it must be closed) into the game's directory ctx.game.gameDirName
// as CHATLOG.HTM and forgets ctx.chatPath.
void MoveChatFile(RunContext& ctx);

// The level shot's file name ("Q3DM17.JPG") when DATA/LEVELSHOTS holds it
// under the output directory, else empty (also for a map name holding "/",
// "\", ".." or a NUL byte, which could lead the lookup elsewhere).
Text FindLevelShot(RunContext& ctx, std::string_view mapName);
// True when `path` can be opened for reading.
bool FileExists(RunContext& ctx, std::string_view path);
// Copies the text file `source` line by line into a new `target`, each line
// whole, then erases `source`.
void MoveTextFile(RunContext& ctx, std::string_view source, std::string_view target);

}  // namespace zrp
