/*
 * Feeds ClientUserinfoChanged lines to ParseUserinfo and checks what reaches the slot: name,
 * model, team and the in-use mark. It also separates the two kinds of bad client number: text that
 * is no integer stops the run, while an integer outside the slots only reports a skipped line.
 */
#include <string>

#include "model/parser_fixture.h"

namespace zrp::testing {
namespace {

class UserinfoTest : public ParserTest {
 protected:
  // Adds the time and the event word, so a test's text begins at the client number.
  void Parse(const std::string& info) {
    ParseUserinfo(ctx.game, env, At("  0:00 ClientUserinfoChanged: " + info));
  }
};

// The team key "0" names no team, so the skin "red" decides.
TEST_F(UserinfoTest, NameModelAndTeam) {
  Parse("3 n\\Sarge\\t\\0\\model\\sarge/red\\hmodel\\sarge/red\\c1\\4");
  EXPECT_EQ(slot(3).name, "Sarge");
  EXPECT_EQ(slot(3).model, "sarge");
  EXPECT_EQ(slot(3).team, 1);
  EXPECT_EQ(slot(3).inUse, 1);
  EXPECT_EQ(slot(3).beginTime, 0);
}

// A team key of 1 or 2 wins; otherwise the skin is compared with "red" and "blue" without regard
// to case.
TEST_F(UserinfoTest, TeamFromTheTeamKeyOrTheSkin) {
  struct Case {
    const char* info;
    int team;
    const char* model;
  } cases[] = {
      {"0 n\\A\\t\\0\\model\\visor/BLUE\\c1\\4", 2, "visor"},
      {"0 n\\A\\t\\0\\model\\visor/Red\\c1\\4", 1, "visor"},
      {"0 n\\A\\t\\0\\model\\visor/default\\c1\\4", 0, "visor"},
      {"0 n\\A\\t\\1\\model\\visor/default\\c1\\4", 1, "visor"},
      {"0 n\\A\\t\\2\\model\\visor/red\\c1\\4", 2, "visor"},   // the key wins
      {"0 n\\A\\t\\3\\model\\visor/blue\\c1\\4", 2, "visor"},  // "3": the skin decides
      {"0 n\\A\\t\\11\\model\\visor/default\\c1\\4", 0, "visor"},
      {"0 n\\A\\model\\visor\\t\\2", 2, ""},                 // value ends the line
      {"0 n\\A\\T\\2\\model\\visor/default\\", 0, "visor"},  // key matched with its case
      // No "/": the model is empty and the skin is the model name itself.
      {"0 n\\A\\model\\blue\\hmodel\\x", 2, ""},
      {"0 n\\A\\model\\red", 0, ""},  // the skin ends the line
      // The first "/" lies in a later pair.
      {"0 n\\A\\model\\sarge\\hmodel\\sarge/red\\c1", 1, "sarge\\hmodel\\sa"},
  };
  for (const auto& c : cases) {
    // Without the reset, a model or team from the case before could hide a failure.
    ResetGame(ctx.game);
    Parse(c.info);
    EXPECT_EQ(slot(0).team, c.team) << c.info;
    EXPECT_EQ(slot(0).model, c.model) << c.info;
  }
}

// The 25 letters are cut to 20. A later change overwrites name, model and team but must leave the
// kill counts alone.
TEST_F(UserinfoTest, NamesAreCutAndChangesKeepTheCounts) {
  Parse("5 n\\" + std::string("ABCDEFGHIJKLMNOPQRSTUVWXY") + "\\t\\1\\model\\m/red");
  EXPECT_EQ(slot(5).name, "ABCDEFGHIJKLMNOPQRST");
  slot(5).killsByMod[9] = 4;
  Parse("5 n\\Renamed\\t\\2\\model\\m/blue\\");
  EXPECT_EQ(slot(5).name, "Renamed");
  EXPECT_EQ(slot(5).team, 2);
  EXPECT_EQ(slot(5).killsByMod[9], 4);
  // A name ends at the line's end too.
  Parse("6 n\\Last");
  EXPECT_EQ(slot(6).name, "Last");
}

TEST_F(UserinfoTest, ClientNumberThatIsNoInteger) {
  EXPECT_EQ(InternalErrorOf([&] { Parse("x1 n\\A\\model\\m/red"); }),
            "Invalid Player number parsed: GetPlayer(x1)");
  EXPECT_EQ(InternalErrorOf([&] { Parse(" n\\A"); }), "Invalid Player number parsed: GetPlayer()");
}

// "$40" is hexadecimal 64, beyond slot 48; the message repeats the text as written, not the
// converted number.
TEST_F(UserinfoTest, ClientNumberOutsideTheSlotsIsSkipped) {
  ctx.game.lineNumber = 812;
  GameRecord before = ctx.game;
  Parse("49 n\\A\\t\\1\\model\\m/red");
  Parse("-1 n\\A\\t\\1\\model\\m/red");
  Parse("$40 n\\A\\t\\1\\model\\m/red");
  EXPECT_TRUE(SameSlots(ctx.game, before));
  EXPECT_EQ(console(),
            "Skipped line 812: Invalid Player number parsed: GetPlayer(49)\n"
            "Skipped line 812: Invalid Player number parsed: GetPlayer(-1)\n"
            "Skipped line 812: Invalid Player number parsed: GetPlayer($40)\n");
  Parse("48 n\\Top");
  EXPECT_EQ(slot(48).name, "Top");
}

}  // namespace
}  // namespace zrp::testing
