// The chat page of a game, collected under LOGS as "CHATLOG.<n>" while the
// log is read and moved into the game's directory by its summary page.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/context.h"

namespace zrp {

// The number of the current game's chat file: with the database, one more
// than its (in-memory) game count; without it, gameNumber + 1.
std::uint32_t ChatNumber(const RunContext& ctx);
// The chat file's path for `number`: HTMLOUTPUT + "LOGS\CHATLOG." + number.
std::string ChatFilePath(const RunContext& ctx, std::uint32_t number);

// Creates the chat file on the game's first chat line (head lines, sets
// hasChatLog), then appends the row of `line`.
void WriteChatLine(RunContext& ctx, std::string_view line);
// Writes the closing line and closes the chat file, when the game has one.
void CloseChatPage(RunContext& ctx);
// Closes the open chat file, if any, and erases it (a game that is dropped,
// or one the log never ended). `number` names the file to erase.
void DiscardChatPage(RunContext& ctx);

}  // namespace zrp
