// The chat page of a game, collected under LOGS as "CHATLOG.<n>" while the
// log is read and moved into the game's directory by its summary page.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/game_record.h"
#include "report/page_context.h"

namespace zrp {

// The number of a game's chat file, given the games before it: with the
// database, its (in-memory) game count; without it, the classic pages' game
// number. It wraps at 16 bits, as the game number of the summary page that
// moves the file does.
std::uint32_t ChatNumber(std::uint16_t gamesBefore);
// The chat file's path for `number`: HTMLOUTPUT + "LOGS\CHATLOG." + number.
std::string ChatFilePath(const PageContext& ctx, std::uint32_t number);

// Creates the chat file ctx.chatNumber on `game`'s first chat line (head
// lines, sets its hasChatLog, remembers its path in ctx.chatPath), then appends
// the row of `line`, escaped and cut to 255 bytes. Stops with the file error when the
// file cannot be created or written.
void WriteChatLine(const PageContext& ctx, GameRecord& game, std::string_view line);
// Writes the closing line and closes the chat file, when one is open.
void CloseChatPage(const PageContext& ctx);
// Erases the current game's chat file (a game that is dropped, or one the log
// never ended): closes it when it is open, then erases the file that
// WriteChatLine created (ctx.chatPath). Does nothing when neither a chat file
// is open nor `game` has hasChatLog. Stops with the "erase" file error when
// the file exists and cannot be erased.
void DiscardChatPage(const PageContext& ctx, const GameRecord& game);

}  // namespace zrp
