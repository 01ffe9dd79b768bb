/*
 * Runs score lines through the two score parsers and compares the slots, the console text and the
 * messages of stopped runs. Final scores come from a single line and go straight into the player's
 * slot. A tournament result needs two lines: the first is handed over, the second is pulled from a
 * fake log through env.lines, and only then are wins and games counted.
 */
#include <string>
#include <vector>

#include "model/parser_fixture.h"

namespace zrp::testing {
namespace {

class ScoresTest : public ParserTest {
 protected:
  void Q3TA(const std::string& line) { ParseQ3TA_Scores(ctx.game, As(EventWord::kScore, line)); }
  // The tournament parser on `first`, with `rest` as the lines after it.
  void Tournament(const std::string& first, std::vector<std::string> rest) {
    // env.lines is a plain pointer into log_, so it must be set again when a new log replaces the
    // old one. The fixture keeps owning the log, which lets a test ask for its current line after
    // the parser has returned.
    log_ = std::make_unique<FakeLog>(ctx.game, std::move(rest));
    env.lines = log_.get();
    ParseScores(ctx.game, env, At(first));
  }

  std::string log_current() const { return log_->current(); }

 private:
  std::unique_ptr<FakeLog> log_;
};

TEST_F(ScoresTest, ScoreAndPingOfAPlayer) {
  Q3TA(" 20:37 score: 10  ping: 50  client: 3 Zeh");
  EXPECT_TRUE(ctx.game.hasScores);
  EXPECT_EQ(slot(3).score, 10);
  EXPECT_EQ(slot(3).ping, 50);
  Q3TA(" 20:37 client: 3 Zeh ping: 7 score: -2 x");  // any order; a second line overwrites
  EXPECT_EQ(slot(3).score, -2);
  EXPECT_EQ(slot(3).ping, 7);
  // "$A" is taken as hexadecimal, so the score is 10.
  Q3TA(" 20:37 score: $A  ping: 1  client: 4 X");
  EXPECT_EQ(slot(4).score, 10);
  // The score parser writes only score and ping; it is ParseUserinfo that marks a slot as used.
  EXPECT_EQ(slot(3).inUse, 0);
}

// 49 is one past the last slot. -1 addresses the world's record but is no player slot, so it is
// left out too.
TEST_F(ScoresTest, ClientsOutsideTheSlotsAreLeftOut) {
  GameRecord before = ctx.game;
  Q3TA(" 20:37 score: 10  ping: 50  client: 49 Far");
  Q3TA(" 20:37 score: 10  ping: 50  client: -1 World");
  EXPECT_TRUE(SameSlots(ctx.game, before));
}

// Score, client and ping are converted in that order before a slot is written, so the first bad
// field picks the message and the slots stay as they were. 40000 fails because a signed 16-bit
// number ends at 32767.
TEST_F(ScoresTest, FieldsThatStopTheRun) {
  GameRecord before = ctx.game;
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {" 1:00 score: 1234567890  ping: 5  client: 1 A", "Invalid score parsed: ParseQ3TA_Scores()"},
      {" 1:00 score: 40000  ping: 5  client: 1 A", "Invalid score parsed: ParseQ3TA_Scores(40000)"},
      {" 1:00 score: 4  ping: 5  client: x1 A", "Invalid client parsed: ParseQ3TA_Scores(x1)"},
      {" 1:00 score: 4  ping: 5  client: 1", "Invalid client parsed: ParseQ3TA_Scores()"},
      // No "client: ": the window starts at the 8th character.
      {"  1:00 say: Ann: my score: 9 wow", "Invalid client parsed: ParseQ3TA_Scores(say:)"},
      {" 1:00 score: 4  ping: 99999  client: 1 A", "Invalid Ping parsed: ParseQ3TA_Scores(99999)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InternalErrorOf([&] { Q3TA(c.line); }), c.message) << c.line;
  }
  EXPECT_TRUE(SameSlots(ctx.game, before));
}

TEST_F(ScoresTest, TournamentWinnerAndLoser) {
  ctx.game.lineNumber = 10;
  Tournament(" 9:00 score: 12  ping: 4  client: 0 A", {" 9:00 score: 7  ping: 9  client: 1 B"});
  EXPECT_EQ(console(), "Client 0 scored with 12\nClient 1 scored with 7\n");
  EXPECT_EQ(log_current(), " 9:00 score: 7  ping: 9  client: 1 B");
  // One step from 10 to 11: the parser takes just one line from the log, as the first was passed
  // in.
  EXPECT_EQ(ctx.game.lineNumber, 11);
  EXPECT_EQ(slot(0).tournamentWins[1], 1);
  EXPECT_EQ(slot(0).tournamentGames[1], 1);
  EXPECT_EQ(slot(1).tournamentGames[0], 1);
  EXPECT_EQ(slot(1).tournamentWins[0], 0);
  // Nothing else of a score line counts in a tournament.
  EXPECT_EQ(slot(0).score, 0);
  EXPECT_EQ(slot(0).ping, 0);
  EXPECT_FALSE(ctx.game.hasScores);
}

// The first line wins only with a strictly higher score, so 5 against 5 goes to client 3, while -3
// against -4 goes to client 2.
TEST_F(ScoresTest, TournamentTieGoesToTheSecondLine) {
  Tournament(" 9:00 score: 5  ping: 4  client: 2 A", {" 9:00 score: 5  ping: 9  client: 3 B"});
  EXPECT_EQ(slot(3).tournamentWins[2], 1);
  EXPECT_EQ(slot(2).tournamentWins[3], 0);
  Tournament(" 9:00 score: -3  ping: 4  client: 2 A", {" 9:00 score: -4  ping: 9  client: 3 B"});
  EXPECT_EQ(slot(2).tournamentWins[3], 1);
  // Both calls add to the same record, hence two games.
  EXPECT_EQ(slot(3).tournamentGames[2], 2);
  EXPECT_EQ(console(),
            "Client 2 scored with 5\nClient 3 scored with 5\n"
            "Client 2 scored with -3\nClient 3 scored with -4\n");
}

TEST_F(ScoresTest, TournamentOpponentOutsideTheSlots) {
  // The world may be an opponent; a slot above 48 is counted into nowhere.
  Tournament(" 9:00 score: 5  ping: 4  client: -1 W", {" 9:00 score: 6  ping: 9  client: 4 B"});
  EXPECT_EQ(slot(4).tournamentWins[-1], 1);
  EXPECT_EQ(slot(4).tournamentGames[-1], 1);
  EXPECT_EQ(slot(-1).tournamentGames[4], 0);
  Tournament(" 9:00 score: 5  ping: 4  client: 60 F", {" 9:00 score: 1  ping: 9  client: 4 B"});
  // Client 60 is no valid record index, so the second match counts nothing for client 4 either.
  // The single game against -1 is left from the first match.
  for (int k = kWorldSlot; k <= kLastSlot; ++k) EXPECT_EQ(slot(4).tournamentGames[k], k == -1) << k;
}

TEST_F(ScoresTest, TournamentLinesThatStopTheRun) {
  EXPECT_EQ(InternalErrorOf([&] {
              Tournament(" 9:00 score: 5  ping: 4  client: 2 A", {" 9:01 Exit: Fraglimit hit."});
            }),
            "Hm. tournament game with ONE player? send report to me!");
  EXPECT_EQ(InternalErrorOf([&] {
              Tournament(" 9:00 score: 5  ping: 4  client: 2 A", {});  // the end of the log
            }),
            "Hm. tournament game with ONE player? send report to me!");
  // This stops on the first line, before the empty log is asked for a second.
  EXPECT_EQ(InternalErrorOf([&] { Tournament(" 9:00 score: 1000 ping: 4  client: 2 A", {}); }),
            "Invalid score parsed: ParseScores()");
  EXPECT_EQ(InternalErrorOf([&] {
              Tournament(" 9:00 score: 5  ping: 4  client: 2 A",
                         {" 9:00 score: 5  ping: 4  client: 2x B"});
            }),
            "Invalid client parsed: ParseScores(2x)");
  // Counting starts after both lines have been converted, so a stop on the second line leaves no
  // half-counted match.
  for (int s = kWorldSlot; s <= kLastSlot; ++s) {
    for (int k = kWorldSlot; k <= kLastSlot; ++k) ASSERT_EQ(slot(s).tournamentGames[k], 0);
  }
}

}  // namespace
}  // namespace zrp::testing
