// Whole fragments of a game through the parsers, as the dispatch hands them on.
#include <string>
#include <vector>

#include "model/parser_fixture.h"

namespace zrp::testing {
namespace {

class GameFragmentTest : public ParserTest {};

// Follows both flags through a take, a loss, a return and a capture, so the counters checked at
// the end depend on the order of the lines.
TEST_F(GameFragmentTest, CaptureTheFlagGame) {
  ParseInitGame(ctx.game, ctx.gameNumber,
                At("  0:00 InitGame: \\sv_hostname\\Flags\\g_gametype\\4\\capturelimit\\3"
                   "\\fraglimit\\0\\mapname\\q3ctf2\\"));
  ParseUserinfo(ctx.game, env,
                At("  0:01 ClientUserinfoChanged: 0 n\\Red One\\t\\1\\model\\sarge/default\\"));
  ParseUserinfo(ctx.game, env,
                At("  0:01 ClientUserinfoChanged: 1 n\\Blue One\\t\\2\\model\\visor/default\\"));
  ParseUserinfo(ctx.game, env,
                At("  0:01 ClientUserinfoChanged: 2 n\\Blue Two\\t\\2\\model\\visor/default\\"));
  ParseClientBegin(ctx.game, At("  0:02 ClientBegin: 0"));
  ParseClientBegin(ctx.game, At("  0:02 ClientBegin: 1"));
  ParseClientBegin(ctx.game, At("  0:02 ClientBegin: 2"));
  ParseItem(ctx.game, env, At("  1:00 Item: 0 team_CTF_blueflag"));  // red takes blue's flag
  // Client 0 is the victim and carries the flag, so this one line gives slot 0 its loss and slot 1
  // its first save.
  ParseKill(ctx.game, env,
            At("  1:10 Kill: 1 0 10: Blue One killed Red One by MOD_SHOTGUN"));  // drops it
  ParseItem(ctx.game, env, At("  1:20 Item: 1 team_CTF_blueflag"));              // blue returns it
  ParseItem(ctx.game, env, At("  2:00 Item: 2 team_CTF_redflag"));   // blue takes red's flag
  // Client 2 is on team 2 and already carries the red flag, so touching the blue one counts as a
  // capture and not as a second take.
  ParseItem(ctx.game, env, At("  2:30 Item: 2 team_CTF_blueflag"));  // and captures
  ParseClientDisconnect(ctx.game, At("  9:00 ClientDisconnect: 0"));
  ParseQ3TA_Scores(ctx.game, At("  9:30 score: 5  ping: 40  client: 2 Blue Two"));

  const GameRecord& g = ctx.game;
  EXPECT_EQ(g.captureLimit, "3");
  // The start line says "0", which is kept as "n/a", the same as a limit that is absent.
  EXPECT_EQ(g.fragLimit, "n/a");
  EXPECT_TRUE(g.hasScores);
  EXPECT_EQ(slot(0).flagTakes, 1);
  EXPECT_EQ(slot(0).flagLosses, 1);
  EXPECT_EQ(slot(0).carriedFlag, 0);
  // 9:00 is 9 * 60 = 540 seconds.
  EXPECT_EQ(slot(0).leaveTime, 540);
  EXPECT_EQ(slot(1).flagSaves, 2);  // the carrier killed, then the flag returned
  EXPECT_EQ(slot(2).flagTakes, 1);
  EXPECT_EQ(slot(2).flagCaptures, 1);
  EXPECT_EQ(slot(2).score, 5);
  EXPECT_EQ(slot(2).ping, 40);

  // Only client 0 has a disconnect line, so the other two get their leave time by hand before the
  // medals are awarded.
  slot(1).leaveTime = slot(2).leaveTime = 600;
  AwardMedals(ctx.game);
  EXPECT_EQ(slot(1).medals[kMedalCtf], 1);  // two saves against one capture
  EXPECT_EQ(slot(2).medals[kMedalCtf], 0);
  // Client 2 is never killed in the fragment, while client 0 is killed once.
  EXPECT_EQ(slot(2).medals[kMedalGod], 1);
  EXPECT_EQ(slot(0).medals[kMedalGod], 0);
  EXPECT_EQ(console(), "");
}

TEST_F(GameFragmentTest, TournamentGoesOnOverItsShutdownLine) {
  ParseInitGame(ctx.game, ctx.gameNumber,
                At("  0:00 InitGame: \\g_gametype\\1\\fraglimit\\10\\mapname\\q3tourney2\\"));
  ParseUserinfo(ctx.game, env,
                At("  0:01 ClientUserinfoChanged: 0 n\\A\\t\\0\\model\\ranger/default"));
  ParseUserinfo(ctx.game, env,
                At("  0:01 ClientUserinfoChanged: 1 n\\B\\t\\0\\model\\ranger/default"));
  ParseKill(ctx.game, env, At("  1:00 Kill: 0 1 7: A killed B by MOD_ROCKET"));
  // The end line goes through the start line's parser. For a tournament this must keep the slots
  // and the mode: the kill from 1:00 is still counted afterwards, and only the start time moves,
  // to 5 * 60 = 300.
  ParseInitGame(ctx.game, ctx.gameNumber, At("  5:00 ShutdownGame:"));
  EXPECT_TRUE(ctx.game.isTournament);
  EXPECT_EQ(slot(0).killsByPlayer[1], 1);
  EXPECT_EQ(ctx.game.startTime, 300);
  // ParseScores is handed the first score line and takes the second from `env.lines`, so the log
  // must be in place before the call and outlive it.
  FakeLog log(ctx.game, {"  6:00 score: 3  ping: 0  client: 1 B", "  6:01 Warmup:"});
  env.lines = &log;
  const LogEvent& second = ParseScores(ctx.game, env, At("  6:00 score: 10  ping: 0  client: 0 A"));
  EXPECT_EQ(second.text, "  6:00 score: 3  ping: 0  client: 1 B");
  // 10 against 3 makes client 0 the winner: its win is filed under opponent 1, and the loser's
  // game under opponent 0.
  EXPECT_EQ(slot(0).tournamentWins[1], 1);
  EXPECT_EQ(slot(1).tournamentGames[0], 1);
  EXPECT_EQ(console(), "Client 0 scored with 10\nClient 1 scored with 3\n");
}

}  // namespace
}  // namespace zrp::testing
