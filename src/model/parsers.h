// The event parsers: each takes one typed event of the log and adds what it
// records to the game. A line the tables do not know is skipped with a "Skipped line"
// message; the other errors stop the run (RunStop::InternalError), and a
// lenient caller may turn those into skips as well.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/game_record.h"
#include "model/parser_env.h"
#include "platform/text.h"

namespace zrp {

// The game start line, read whole (the read loop passes up to 16 KiB). It
// describes game number gameNumber + 1 of the run in the game list.
void ParseInitGame(GameRecord& game, std::uint16_t gameNumber, const LogEvent& event);
// A time of 0 counts as 1 second (0 means "not set" in the player record).
void ParseClientBegin(GameRecord& game, const LogEvent& event);
void ParseClientDisconnect(GameRecord& game, const LogEvent& event);
void ParseUserinfo(GameRecord& game, ParserEnv& env, const LogEvent& event);
void ParseKill(GameRecord& game, ParserEnv& env, const LogEvent& event);
void ParseItem(GameRecord& game, ParserEnv& env, const LogEvent& event);
// Urban Terror's "Flag: <client> <action>: <flag>" in a capture the flag
// game: a capture (2) or a return (1) counts as the Item lines of its own
// flag count in baseq3, a drop (0) as the loss of the flag carried.
void ParseUrbanTerrorFlag(GameRecord& game, const LogEvent& event);
// Score lines outside tournaments.
void ParseQ3TA_Scores(GameRecord& game, const LogEvent& event);
// The two score lines of a tournament: `first` and the next, which it reads
// through env.lines; it returns that second line.
const LogEvent& ParseScores(GameRecord& game, ParserEnv& env, const LogEvent& first);

// The ModTable / ItemTable row of an identifier; 0 when the table does not
// hold it (the caller reports and skips the line).
int ModIndex(std::string_view identifier);
int ItemIndex(std::string_view className);
// "team_CTF_" + TeamLabel(team) + "flag".
ShortString<32> TeamFlagName(int team);

// Reports the game's current line (game.lineNumber) as skipped.
void SkipLine(const GameRecord& game, ParserEnv& env, std::string_view message);

// The medal pass over the finished game; it only ever sets medal flags.
void AwardMedals(GameRecord& game);

}  // namespace zrp
