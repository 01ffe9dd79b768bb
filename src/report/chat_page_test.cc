/*
 * Follows a chat file from its first line to its closing or erasure, looking at the real files
 * under LOGS. The tests drive WriteChatLine, CloseChatPage and DiscardChatPage through the
 * fixture's context, whose chat writer and chatPath carry over from one call to the next, as does
 * the game's hasChatLog.
 */
#include "report/chat_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "page_test_support.h"

namespace zrp {
namespace {

using testing::FlavorName;
using testing::ReadHostFile;

class ChatPageTest : public testing::PageTest {};

TEST_P(ChatPageTest, FirstLineWritesTheHeadAndEveryLineItsRow) {
  // Two games before this one make it number 3, hence CHATLOG.3.
  ctx().gameNumber = 2;
  WriteChatLine(ctx().Pages(), ctx().game, " 12:03 say: Ann: <b>hi</b> & m\x84h");
  EXPECT_TRUE(ctx().game.hasChatLog);
  EXPECT_EQ(ctx().chatPath, SitePath("LOGS/CHATLOG.3"));
  // Of these 300 characters the row keeps 255.
  std::string tooLong(300, 'z');
  WriteChatLine(ctx().Pages(), ctx().game, tooLong);
  CloseChatPage(ctx().Pages());
  EXPECT_FALSE(ctx().chat.IsOpen());
  // The head stands once although two lines were written, since hasChatLog was set by the first.
  // In the first row the angle brackets and byte 0x84 become entities, while the bare & stays.
  EXPECT_EQ(
      ReadHostFile("LOGS/CHATLOG.3"),
      InLineEnds(
          R"html(<html><head><meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">
<link REL="stylesheet" HREF="../../DATA/DEFAULTS.DAT" TYPE="text/css">
<title>Q3A Fragnote - CHAT log file</title>
</head><body background="" class=bck><center>
<img src="../../DATA/ZRPLOGO.JPG">
<p><table border=0 cellpadding=1>
<tr><td class=r> 12:03 say: Ann: &lt;b&gt;hi&lt;/b&gt; & m&auml;h</td></tr>
<tr><td class=r>)html" +
          std::string(255, 'z') + R"html(</td></tr>
</table></center></body></html>
)html"));
}

TEST_P(ChatPageTest, NumberIsTheNumberTheGamesPagesWillGet) {
  struct Case {
    bool database;
    std::uint16_t storedGames;
    std::uint16_t gameNumber;
    std::uint32_t chatNumber;
  };
  // The flag picks the count that matters: with 12 stored games and game number 2, the result is 3
  // without the database, while 12 and 5 give 13 with it. The last row wraps: 65535 + 1 is 0 in 16
  // bits.
  const Case cases[] = {
      {false, 0, 0, 1}, {false, 12, 2, 3}, {true, 12, 5, 13}, {true, 0, 5, 1}, {false, 0, 65535, 0},
  };
  for (const Case& c : cases) {
    ctx().settings.localDatabase = c.database;
    ctx().database.count = c.storedGames;
    ctx().gameNumber = c.gameNumber;
    // The context holds chatNumber by value, so Pages() is called again after the settings change.
    EXPECT_EQ(ctx().Pages().chatNumber, c.chatNumber)
        << c.database << " " << c.storedGames << " " << c.gameNumber;
  }
  EXPECT_EQ(ChatFilePath(ctx().Pages(), 13), SitePath("LOGS/CHATLOG.13"));
}

TEST_P(ChatPageTest, DiscardErasesOnlyTheCurrentGamesChatFile) {
  // Open: closed and erased.
  WriteChatLine(ctx().Pages(), ctx().game, "say: a");
  DiscardChatPage(ctx().Pages(), ctx().game);
  EXPECT_FALSE(ctx().chat.IsOpen());
  EXPECT_FALSE(std::filesystem::exists("LOGS/CHATLOG.1"));

  // Closed by the game's close-out, then the game is dropped: erased.
  ResetGame(ctx().game);
  // The discard above left hasChatLog as it was, so a new file with its head depends on the reset
  // in between.
  WriteChatLine(ctx().Pages(), ctx().game, "say: b");
  CloseChatPage(ctx().Pages());
  ASSERT_TRUE(std::filesystem::exists("LOGS/CHATLOG.1"));
  // The writer is already closed; hasChatLog alone gets the call past its early return.
  DiscardChatPage(ctx().Pages(), ctx().game);
  EXPECT_FALSE(std::filesystem::exists("LOGS/CHATLOG.1"));

  // The file of a finished game that waits for its summary page stays.
  ResetGame(ctx().game);
  WriteChatLine(ctx().Pages(), ctx().game, "say: c");
  CloseChatPage(ctx().Pages());
  ResetGame(ctx().game);
  // chatPath still names the file here, so what spares it is the early return: the writer is
  // closed and the reset game has no chat log.
  DiscardChatPage(ctx().Pages(), ctx().game);
  EXPECT_TRUE(std::filesystem::exists("LOGS/CHATLOG.1"));

  // Nothing to discard.
  ResetGame(ctx().game);
  ctx().chatPath.clear();
  EXPECT_NO_THROW(DiscardChatPage(ctx().Pages(), ctx().game));
  CloseChatPage(ctx().Pages());  // no chat file open: writes nothing
  // Still the file of the third step, untouched by the two calls above.
  EXPECT_TRUE(std::filesystem::exists("LOGS/CHATLOG.1"));
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, ChatPageTest, ::testing::ValuesIn(testing::kBothFlavors),
                         FlavorName);

}  // namespace
}  // namespace zrp
