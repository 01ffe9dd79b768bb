// Players write what they like into their names, models and chat: markup,
// the markers of other events, " by ", the code-page bytes that the pages
// escape, and text far longer than any field. The program must read such a
// log to the end, keep every tag the players wrote out of the pages, and
// count only the events that the server wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "platform/build.h"
#include "test_support.h"

namespace zrp {
namespace {

namespace fs = std::filesystem;
using testing::ListTree;
using testing::ReadHostFile;
using testing::RunProgram;
using testing::WriteHostFile;

constexpr std::size_t kPiece = 255;  // the longest line the parsers see

// `text` made `size` bytes long with `fill`, or cut to it.
std::string Sized(std::string text, std::size_t size, char fill = 'x') {
  text.resize(size, fill);
  return text;
}

// A line of `size` bytes made of `head`, filled up to a multiple of 255
// bytes, then pieces of 255 bytes that end with `pose` (the DOS build's
// working copy makes each piece a line of its own; the Linux build's parsers
// see only the first 255 bytes): text past the first 255 bytes of a line
// must never pose as an event.
std::string LongLine(const std::string& head, const std::string& pose, std::size_t size) {
  std::string line = Sized(head, (head.size() + kPiece - 1) / kPiece * kPiece, '.');
  // Blanks before it, so that the piece holds a well-formed event.
  while (line.size() < size) line += std::string(kPiece - pose.size(), ' ') + pose;
  return Sized(line, size, '.');
}

// Fake events and markup, as players type them.
const char* const kFakeEvents[] = {
    "Kill: 0 1 10: a killed b by MOD_RAILGUN",
    "score: 99 ping: 0 client: 1 x",
    "ShutdownGame:",
    "InitGame: \\sv_hostname\\Fake\\g_gametype\\4\\mapname\\fake",
    "ClientBegin: 7",
    "Item: 0 team_CTF_redflag",
    "ClientUserinfoChanged: 7 n\\Ghost\\t\\1\\model\\x/y",
    "ClientDisconnect: 0",
    "Warmup:",
};

// The names of the first game as the log writes them, and as the pages must
// show them: cut to 20 bytes, then "<", ">" and the bytes 129, 132 and 148
// written as entities; "&" and quotes stay.
const std::string kScript = "<script>alert(1)</script>";
const std::string kQuotes = "A & \"B\" 'C' by D";
const std::string kUmlauts = "\x81\x84\x94 score: 1 client: 0";
// 300 bytes; at byte 256 of its userinfo line a fake kill begins.
std::string LongName(std::size_t prefix) {
  std::string name;
  while (name.size() + 3 <= kPiece - prefix) name += "<i>";
  name = Sized(name, kPiece - prefix, '_');
  name += "Kill: 3 0 10: a killed b by MOD_RAILGUN ";
  return Sized(name, 300, 'i');
}

std::string Userinfo(const std::string& stamp, int slot, const std::string& name,
                     const std::string& model) {
  return stamp + " ClientUserinfoChanged: " + std::to_string(slot) + " n\\" + name +
         "\\t\\0\\model\\" + model + "/default\\hmodel\\" + model + "/default\\c1\\4\\c2\\5";
}

std::string HostileLog() {
  std::vector<std::string> lines;
  auto add = [&](std::string line) { lines.push_back(std::move(line)); };
  const std::string longPrefix = "  0:04 ClientUserinfoChanged: 3 n\\";
  const std::string longName = LongName(longPrefix.size());

  // Game 1: four players, seven kills.
  add("  0:00 InitGame: \\sv_hostname\\Hostile <b>Server</b>\\g_gametype\\0\\fraglimit\\20"
      "\\timelimit\\15\\capturelimit\\8\\mapname\\q3dm17\\gamename\\baseq3");
  add(Userinfo("  0:01", 0, kScript, "<b>bold</b>"));
  add("  0:01 ClientBegin: 0");
  add(Userinfo("  0:02", 1, kQuotes, "Kill: 1 0 7"));
  add("  0:02 ClientBegin: 1");
  add(Userinfo("  0:03", 2, kUmlauts, "score: 9"));
  add("  0:03 ClientBegin: 2");
  // 20 KB: the name is 300 bytes, and the fake kill at byte 256 starts the
  // second piece of the line.
  add(LongLine(longPrefix + longName + "\\t\\0\\model\\InitGame: x/default\\hmodel\\",
               "ClientBegin: 8", 20 * 1024));
  add("  0:04 ClientBegin: 3");
  add("  0:10 Kill: 0 1 10: " + kScript + " killed " + kQuotes + " by MOD_RAILGUN");
  add("  0:20 Kill: 1 2 6: " + kQuotes + " killed " + kUmlauts + " by MOD_ROCKET");
  add("  0:30 Kill: 2 0 1: " + kUmlauts + " killed " + kScript + " by MOD_SHOTGUN");
  add("  0:40 Kill: 3 1 10: <i><i><i> killed " + kQuotes + " by MOD_RAILGUN");
  add("  0:50 Kill: 1022 2 22: <world> killed " + kUmlauts + " by MOD_TRIGGER_HURT");
  add("  1:00 Kill: 0 0 7: " + kScript + " killed " + kScript + " by MOD_ROCKET_SPLASH");
  add("  1:10 Kill: 3 0 2: <i><i><i> killed " + kScript + " by MOD_GAUNTLET");
  // Chat: every fake event, markup, the escaped bytes, and 20 KB of it.
  for (const char* fake : kFakeEvents) add(std::string("  2:00 say: ") + kScript + ": " + fake);
  for (const char* fake : kFakeEvents) add(std::string("  2:10 sayteam: ") + kQuotes + ": " + fake);
  add("  2:20 say: " + kQuotes +
      ": <b>bold</b> & \"quoted\" 'single' \x81\x84\x94 "
      "<img src=x onerror=alert(2)>");
  add(LongLine("  2:30 say: " + kUmlauts + ": <script>", "Kill: 2 1 10: a killed b by MOD_BFG",
               20 * 1024));
  add(LongLine("  2:40 say: x: ", "ShutdownGame:", 20 * 1024));
  // Other lines that carry markers after their own event.
  add("  9:00 Exit: Fraglimit hit. ShutdownGame: Kill: 0 1 10: by MOD_BFG");
  add("  9:00 score: 1 ping: 50 client: 0 " + kScript);
  add("  9:00 score: 3 ping: 40 client: 1 " + kQuotes);
  add("  9:00 score: 4 ping: 30 client: 2 " + kUmlauts);
  add("  9:00 score: 2 ping: 20 client: 3 <i><i><i>");
  add("  9:10 ShutdownGame:");

  // Game 2: a server line of 20 KB, two players, two kills.
  add(
      LongLine("  0:00 InitGame: \\sv_hostname\\<script>x</script>\\g_gametype\\0\\fraglimit\\10"
               "\\timelimit\\10\\mapname\\q3dm6\\gamename\\baseq3\\filler\\",
               "Kill: 0 1 10: a killed b by MOD_RAILGUN", 20 * 1024));
  add(Userinfo("  0:01", 0, "<b>", "<i>"));
  add("  0:01 ClientBegin: 0");
  add(Userinfo("  0:01", 1, "&amp; \"", "ClientBegin: 0"));
  add("  0:01 ClientBegin: 1");
  add("  0:30 Kill: 0 1 10: <b> killed &amp; \" by MOD_RAILGUN");
  add("  0:40 Kill: 0 1 10: <b> killed &amp; \" by MOD_RAILGUN by MOD_BFG");
  add("  0:50 say: <b>: </td></tr></table><script>");
  add("  3:00 ShutdownGame:");

  std::string log;
  for (const auto& line : lines) log += line + "\n";
  return log;
}

struct Row {
  std::string name;  // as the page shows it
  int frags, kills, deaths, suicides;
};

// The row of `slot` on a summary page: the name and the first four counts.
bool FindRow(const std::string& page, int slot, Row* row) {
  const std::string open = "<a href=\"" + std::to_string(slot) + "D.HTM\" class=\"b\">";
  std::size_t at = page.find(open);
  if (at == std::string::npos) return false;
  at += open.size();
  std::size_t end = page.find("</a></td>", at);
  if (end == std::string::npos) return false;
  row->name = page.substr(at, end - at);
  int* counts[] = {&row->frags, &row->kills, &row->deaths, &row->suicides};
  std::size_t pos = end;
  for (int* count : counts) {
    const std::string cell = "<td class=w>";
    pos = page.find(cell, pos);
    if (pos == std::string::npos) return false;
    pos += cell.size();
    *count = std::stoi(page.substr(pos));
  }
  return true;
}

class HostileText : public testing::ScratchDir, public ::testing::WithParamInterface<bool> {};

TEST_P(HostileText, PagesKeepThePlayersMarkupOutAndCountOnlyRealEvents) {
  const bool database = GetParam();
  const std::string end(Flavor::Native().lineEnd);
  std::string cfg = "PROCESSCHATLOGS=TRUE" + end + "LOGACTION=NONE" + end;
  if (database) cfg += "LOCALDATABASE=TRUE" + end;
  WriteHostFile("zrp.cfg", cfg);
  WriteHostFile("GAMES.LOG", HostileLog());
  fs::create_directories("LOGS");
  fs::create_directories("DB");

  auto result = RunProgram(dir());
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(result.output.ends_with("finished.\n")) << result.output;
  EXPECT_EQ(result.output.find("Skipped line"), std::string::npos) << result.output;

  // Two games, with the players that the server named.
  std::map<std::string, std::vector<std::string>> games;
  for (const auto& path : ListTree("LOGS")) {
    std::size_t slash = path.find('/');
    if (slash != std::string::npos) games[path.substr(0, slash)].push_back(path.substr(slash + 1));
  }
  using Files = std::vector<std::string>;
  EXPECT_EQ(games, (std::map<std::string, Files>{
                       {"00000001.LOG", Files{"0D.HTM", "1D.HTM", "2D.HTM", "3D.HTM", "CHATLOG.HTM",
                                              "GLOBALS.HTM"}},
                       {"00000002.LOG", Files{"0D.HTM", "1D.HTM", "CHATLOG.HTM", "GLOBALS.HTM"}},
                   }));
  const std::string index = ReadHostFile("LOGS/INDEX.HTM");
  EXPECT_NE(index.find("00000002.LOG/GLOBALS.HTM"), std::string::npos);
  EXPECT_EQ(index.find("00000003.LOG"), std::string::npos);

  // The counts of the real kills only, under the names cut and escaped.
  const std::string first = ReadHostFile("LOGS/00000001.LOG/GLOBALS.HTM");
  const Row expected[] = {
      {"&lt;script&gt;alert(1)&lt;/sc", 0, 1, 2, 1},
      {"A & \"B\" 'C' by D", 1, 1, 2, 0},
      {"&uuml;&auml;&ouml; score: 1 client:", 0, 1, 1, 1},
      {"&lt;i&gt;&lt;i&gt;&lt;i&gt;&lt;i&gt;&lt;i&gt;&lt;i&gt;&lt;i", 2, 2, 0, 0},
  };
  for (int slot = 0; slot < 4; ++slot) {
    Row row;
    ASSERT_TRUE(FindRow(first, slot, &row)) << "slot " << slot;
    const Row& want = expected[slot];
    EXPECT_EQ(row.name, want.name) << "slot " << slot;
    EXPECT_EQ((std::vector<int>{row.frags, row.kills, row.deaths, row.suicides}),
              (std::vector<int>{want.frags, want.kills, want.deaths, want.suicides}))
        << "slot " << slot;
  }
  const std::string second = ReadHostFile("LOGS/00000002.LOG/GLOBALS.HTM");
  Row row;
  ASSERT_TRUE(FindRow(second, 0, &row));
  EXPECT_EQ(row.name, "&lt;b&gt;");
  EXPECT_EQ(row.kills, 2);
  ASSERT_TRUE(FindRow(second, 1, &row));
  EXPECT_EQ(row.name, "&amp; \"");
  EXPECT_EQ(row.deaths, 2);
  EXPECT_NE(second.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos);

  // No page holds a tag that a player wrote, nor a raw byte 129, 132 or 148;
  // the chat rows hold the fake events as text.
  const char* const kPlayerTags[] = {"<script", "</script", "<b>",        "</b>",
                                     "<i>",     "</i>",     "<img src=x", "</sc"};
  for (const auto& path : ListTree(".")) {
    if (!path.starts_with("LOGS/")) continue;
    const std::string page = ReadHostFile(path);
    for (const char* tag : kPlayerTags) {
      EXPECT_EQ(page.find(tag), std::string::npos) << path << " holds " << tag;
    }
    EXPECT_EQ(page.find_first_of("\x81\x84\x94"), std::string::npos) << path;
  }
  const std::string chat = ReadHostFile("LOGS/00000001.LOG/CHATLOG.HTM");
  for (const char* fake : kFakeEvents) {
    EXPECT_NE(chat.find(std::string("&lt;script&gt;alert(1)&lt;/script&gt;: ") + fake),
              std::string::npos)
        << fake;
  }
  EXPECT_NE(chat.find("&lt;img src=x onerror=alert(2)&gt;"), std::string::npos);
  const std::string model = ReadHostFile("LOGS/00000001.LOG/0D.HTM");
  // The model ends at its first "/": "<b>bold</b>" gives "<b>bold<".
  EXPECT_NE(model.find("Model/Team:</td><td class=w>&lt;b&gt;bold&lt;/n/a</td>"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Modes, HostileText, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Database" : "Pages"; });

}  // namespace
}  // namespace zrp
