// The event parsers: each takes one log line and adds what it records to the
// game in ctx.game. A line the tables do not know is skipped with a
// "Skipped line" message; the other errors stop the run.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text.h"
#include "run/context.h"

namespace zrp {

// The time stamp of a log line in seconds: minutes in characters 1..3,
// seconds in 5..6 (an unreadable field counts as 0), checked as uint16.
std::uint16_t LogTime(std::string_view line);

// The game start line, read whole (the read loop passes up to 16 KiB).
void ParseInitGame(RunContext& ctx, std::string_view wholeLine);
void ParseClientBegin(RunContext& ctx, std::string_view line);
void ParseClientDisconnect(RunContext& ctx, std::string_view line);
void ParseUserinfo(RunContext& ctx, std::string_view line);
void ParseKill(RunContext& ctx, std::string_view line);
void ParseItem(RunContext& ctx, std::string_view line);
// Score lines outside tournaments (reads ctx.game.currentLine).
void ParseQ3TA_Scores(RunContext& ctx);
// The two score lines of a tournament: the current one and the next, which it
// reads through ctx.log into ctx.game.currentLine.
void ParseScores(RunContext& ctx);

// The ModTable / ItemTable row of an identifier; 0 when the table does not
// hold it (the caller reports and skips the line).
int ModIndex(std::string_view identifier);
int ItemIndex(std::string_view className);
// "team_CTF_" + TeamLabel(team) + "flag".
ShortString<32> TeamFlagName(int team);

// Prints "Skipped line " + lineNumber + ": " + message (the message cut to 255).
void SkipLine(RunContext& ctx, std::string_view message);

// The medal pass over the finished game; it only ever sets medal flags.
void AwardMedals(GameRecord& game);

}  // namespace zrp
