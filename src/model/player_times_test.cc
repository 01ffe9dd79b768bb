/*
 * Feeds single ClientBegin and ClientDisconnect lines to their parsers and checks the player
 * record that each line's client number selects. Most lines become events through At, which has
 * the dialect reader recognise them, while the overflow cases use As to force the event word.
 */
#include "model/parser_fixture.h"

namespace zrp::testing {
namespace {

class PlayerTimesTest : public ParserTest {};

TEST_F(PlayerTimesTest, BeginStampsTheSlot) {
  // 2 * 60 + 5 = 125 seconds.
  ParseClientBegin(ctx.game, At("  2:05 ClientBegin: 7"));
  EXPECT_EQ(slot(7).beginTime, 125);
  EXPECT_EQ(slot(7).inUse, 1);
  ParseClientBegin(ctx.game, At("  0:00 ClientBegin: 12"));
  EXPECT_EQ(slot(12).beginTime, 1);  // 0 would mean "never began"
  ParseClientBegin(ctx.game, At("  0:01 ClientBegin: 13"));
  EXPECT_EQ(slot(13).beginTime, 1);
}

TEST_F(PlayerTimesTest, LaterBeginOverwritesOnlyTheBegin) {
  ParseClientBegin(ctx.game, At("  1:00 ClientBegin: 3"));
  ParseClientDisconnect(ctx.game, At("  2:00 ClientDisconnect: 3"));
  EXPECT_EQ(slot(3).leaveTime, 120);
  // The old leave time survives a new begin, so leaveTime (120) may be below beginTime (180) until
  // the next disconnect.
  ParseClientBegin(ctx.game, At("  3:00 ClientBegin: 3"));
  EXPECT_EQ(slot(3).beginTime, 180);
  EXPECT_EQ(slot(3).leaveTime, 120);
  ParseClientDisconnect(ctx.game, At("  0:00 ClientDisconnect: 4"));
  EXPECT_EQ(slot(4).leaveTime, 1);
  EXPECT_EQ(slot(4).inUse, 1);
}

TEST_F(PlayerTimesTest, UnreadableClientIsSlotZero) {
  ParseClientBegin(ctx.game, At("  0:30 ClientBegin: xy"));
  EXPECT_EQ(slot(0).beginTime, 30);
  // Only two characters are read: "4 " does not end after its digits.
  ParseClientBegin(ctx.game, At("  0:40 ClientBegin: 4 extra"));
  EXPECT_EQ(slot(0).beginTime, 40);
  EXPECT_EQ(slot(4).inUse, 0);
}

TEST_F(PlayerTimesTest, ClientsOutsideTheSlotsTouchNothing) {
  GameRecord before = ctx.game;
  // Slots end at 48, so 49 is the first client refused; -1 would index the world's record, which
  // SameSlots compares too.
  ParseClientBegin(ctx.game, At("  1:00 ClientBegin: 49"));
  ParseClientBegin(ctx.game, At("  1:00 ClientBegin: -1"));
  ParseClientDisconnect(ctx.game, At("  1:00 ClientDisconnect: 99"));
  ParseClientDisconnect(ctx.game, At("  1:00 ClientDisconnect: -1"));
  EXPECT_TRUE(SameSlots(ctx.game, before));
}

TEST_F(PlayerTimesTest, NegativeStampOverflows) {
  // The stop comes while As builds the event, before the parser runs, so slot 2 stays unused.
  EXPECT_TRUE(OverflowStop(
      [&] { ParseClientBegin(ctx.game, As(EventWord::kClientBegin, " -1:00 ClientBegin: 2")); }));
  EXPECT_TRUE(OverflowStop([&] {
    ParseClientDisconnect(ctx.game, As(EventWord::kClientDisconnect, "  0:-5 ClientDisconnect: 2"));
  }));
  EXPECT_EQ(slot(2).inUse, 0);
}

}  // namespace
}  // namespace zrp::testing
