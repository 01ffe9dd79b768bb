// Score lines: final scores and pings, and the head-to-head record of the two
// players of a tournament.
#include <cassert>
#include <string>
#include <string_view>

#include "model/parsers.h"
#include "model/slots.h"
#include "platform/run_stop.h"

namespace zrp {

namespace {

// The field converted as a signed 16-bit number, or the stop with
// `what` + "(" + field + ")".
std::int16_t NumberField(std::string_view field, std::string_view what) {
  std::int16_t value;
  if (!ToInt16(field, &value)) {
    throw RunStop::InternalError(std::string(what) + "(" + std::string(field) + ")");
  }
  return value;
}

struct ScorePair {
  std::int16_t client = 0;
  std::int16_t score = 0;
};

}  // namespace

void ParseQ3TA_Scores(GameRecord& game, const LogEvent& event) {
  game.hasScores = true;
  const ScoreFields& fields = event.score;
  std::int16_t score = NumberField(fields.score, "Invalid score parsed: ParseQ3TA_Scores");
  std::int16_t client = NumberField(fields.client, "Invalid client parsed: ParseQ3TA_Scores");
  std::int16_t ping = NumberField(fields.ping, "Invalid Ping parsed: ParseQ3TA_Scores");
  if (!IsPlayerSlot(client)) return;
  game.players[client].score = score;
  game.players[client].ping = ping;
}

const LogEvent& ParseScores(GameRecord& game, ParserEnv& env, const LogEvent& first) {
  ScorePair pairs[2];
  const LogEvent* current = &first;
  for (int k = 0; k < 2; ++k) {
    // The second line is read by the score rule whatever its word.
    const ScoreFields fields =
        current->word == EventWord::kScore ? current->score : ReadScoreFields(current->text);
    if (!fields.hasScore) {
      throw RunStop::InternalError("Hm. tournament game with ONE player? send report to me!");
    }
    pairs[k].score = NumberField(fields.score4, "Invalid score parsed: ParseScores");
    pairs[k].client = NumberField(fields.client4, "Invalid client parsed: ParseScores");
    env.console.Write("Client ");
    env.console.Write(Dec(pairs[k].client));
    env.console.Write(" scored with ");
    env.console.Write(Dec(pairs[k].score));
    env.console.EndLine();
    if (k == 0) {
      assert(env.lines != nullptr);
      current = &env.lines->ReadNextLine();
    }
  }

  // Equal scores go to the player of the second line.
  const ScorePair& winner = pairs[0].score > pairs[1].score ? pairs[0] : pairs[1];
  const ScorePair& loser = pairs[0].score > pairs[1].score ? pairs[1] : pairs[0];
  int w = winner.client;
  int l = loser.client;
  // Only slots of players are counted into; an opponent may be any record.
  if (IsPlayerSlot(w) && IsRecordIndex(l)) {
    Bump(game.players[w].tournamentWins[l]);
    Bump(game.players[w].tournamentGames[l]);
  }
  if (IsPlayerSlot(l) && IsRecordIndex(w)) Bump(game.players[l].tournamentGames[w]);
  return *current;
}

}  // namespace zrp
