// The chat page of a game, collected under LOGS as "CHATLOG.<n>" while the
// log is read and moved into the game's directory by its summary page.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/context.h"

namespace zrp {

// The number of the current game's chat file: with the database, one more
// than its (in-memory) game count; without it, gameNumber + 1. It wraps at
// 16 bits, as the game number of the summary page that moves the file does.
std::uint32_t ChatNumber(const RunContext& ctx);
// The chat file's path for `number`: HTMLOUTPUT + "LOGS\CHATLOG." + number.
std::string ChatFilePath(const RunContext& ctx, std::uint32_t number);

// Creates the chat file on the game's first chat line (head lines, sets
// hasChatLog, remembers its path in ctx.chatPath), then appends the row of
// `line`, escaped and cut to 255 bytes. Stops with the file error when the
// file cannot be created or written.
void WriteChatLine(RunContext& ctx, std::string_view line);
// Writes the closing line and closes the chat file, when one is open.
void CloseChatPage(RunContext& ctx);
// Erases the current game's chat file (a game that is dropped, or one the log
// never ended): closes it when it is open, then erases the file that
// WriteChatLine created (ctx.chatPath). Does nothing when neither a chat file
// is open nor the game has hasChatLog. Stops with the "erase" file error when
// the file exists and cannot be erased.
void DiscardChatPage(RunContext& ctx);

}  // namespace zrp
