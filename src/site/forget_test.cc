/*
 * Builds the same three-player site twice in memory, once plain and once with Bob hidden, and
 * compares the finished pages; a second test calls HideForgotten directly on one game. Games
 * supplies the data, Build feeds it through SiteBuilder into a MemoryWriter, and the first test
 * looks pages up by path in the returned map. The plain build is the control: it shows what hiding
 * removes and what it must leave alone.
 */
#include "site/forget.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "site/directory.h"
#include "site/page_frame.h"
#include "site/pages.h"
#include "site/record_view.h"
#include "site/site_builder.h"

namespace zrp::site {
namespace {

bool Has(const std::string& text, std::string_view piece) {
  return text.find(piece) != std::string::npos;
}

class MemoryWriter : public SiteWriter {
 public:
  void Write(std::string_view path, std::string_view bytes) override {
    // A second write to the same path replaces the first, so the map holds the last contents of
    // each page.
    files[std::string(path)] = std::string(bytes);
  }
  bool Has(std::string_view path) override { return files.count(std::string(path)) != 0; }
  void Remove(std::string_view path) override { files.erase(std::string(path)); }
  std::map<std::string, std::string> files;
};

GamePlayer Player(std::int64_t id, std::string name, int score) {
  GamePlayer p;
  p.slot = static_cast<int>(id);
  p.key.id = id;
  p.name = std::move(name);
  p.score = score;
  p.frags = score;
  p.seconds = 300;
  return p;
}

// Games of Ann (1), Bob (2) and Cid (3): Bob wins each and is Ann's nemesis.
std::vector<GameView> Games() {
  std::vector<GameView> games;
  for (int n = 1; n <= 3; ++n) {
    GameView g;
    g.summary.number = n;
    g.summary.dir = GameFolderName(n);
    g.summary.map = "q3dm17";
    g.summary.winner = "Bob";
    g.hasScores = true;
    g.players = {Player(1, "Ann", 2), Player(2, "Bob", 5), Player(3, "Cid", 1)};
    g.summary.players = 3;
    // Row is the killer and column the victim, in the order of players: the 4 is Bob killing Ann,
    // against 0 by Cid, which makes him her nemesis.
    g.kills = {{0, 0, 2}, {4, 0, 1}, {0, 1, 0}};
    g.chat = {{"0:10", "Bob", "gg", false}, {"0:12", "Ann", "Bob wins again", false}};
    games.push_back(std::move(g));
  }
  return games;
}

std::map<std::string, std::string> Build(const SiteOptions& options) {
  MemoryWriter writer;
  SiteBuilder site(writer, options);
  for (const GameView& g : Games()) site.AddGame(g);
  site.Finish();
  return writer.files;
}

TEST(ForgetTest, AHiddenPlayerIsAnonymousAndListedNowhere) {
  SiteOptions options;
  // With a minimum of 1, three games are enough for the rankings, so a player missing there is
  // missing because of the hiding.
  options.minimumGames = 1;
  SiteOptions hiding = options;
  hiding.hidden = {2};
  const std::map<std::string, std::string> before = Build(options), after = Build(hiding);

  // His career is gone; the others' are there.
  EXPECT_TRUE(before.count("PLAYERS/P0000002.HTM"));
  EXPECT_FALSE(after.count("PLAYERS/P0000002.HTM"));
  ASSERT_TRUE(after.count("PLAYERS/P0000001.HTM"));
  // No page names him or links his career.
  for (const auto& [path, bytes] : after) {
    // Ann's chat text "Bob wins again" stays as she typed it, so the search is for the name at the
    // end of an attribute or as an element's whole text, not for the bare word.
    EXPECT_FALSE(Has(bytes, "Bob\"") || Has(bytes, ">Bob<")) << path;
    EXPECT_FALSE(Has(bytes, "P0000002.HTM")) << path;
  }
  const std::string& game = after.at("00000001.LOG/GLOBALS.HTM");
  EXPECT_TRUE(Has(game, "<span class=\"pn\" title=\"anonymous\">anonymous</span>"));
  EXPECT_TRUE(Has(after.at("00000001.LOG/CHATLOG.HTM"), "title=\"anonymous\""));
  EXPECT_TRUE(Has(after.at("INDEX.HTM"), "title=\"anonymous\""));
  EXPECT_TRUE(Has(after.at("PLAYERS/P0000001.HTM"),
                  "Nemesis (killed him most): <span class=\"pn\" title=\"anonymous\">"));
  // His in-game page is there, with no way to a career.
  EXPECT_FALSE(Has(after.at("00000001.LOG/2D.HTM"), "Career of this player"));
  // The lists count the others alone.
  EXPECT_TRUE(Has(before.at("OVERALL.HTM"), "<li>Players<b>3</b>"));
  EXPECT_TRUE(Has(after.at("OVERALL.HTM"), "<li>Players<b>2</b>"));
  EXPECT_FALSE(Has(after.at("RANKINGS.HTM"), "anonymous"));
  EXPECT_FALSE(Has(after.at("PLAYERS.HTM"), "anonymous"));
  // Looks in the one search file where the name "anonymous" would be filed; at() fails the test if
  // that file does not exist.
  EXPECT_FALSE(Has(after.at(SearchIndexName(DirectoryBucketOf("anonymous"))), "anonymous"));
  // Ann still met Cid, and nobody else.
  EXPECT_TRUE(Has(after.at("PLAYERS/P0000001.HTM"), "P0000003.HTM"));
  EXPECT_FALSE(after.count("PLAYERS/V0000001/W0000002.HTM"));

  // The others' ratings and figures are those of a site without hiding.
  for (const char* career : {"PLAYERS/P0000001.HTM", "PLAYERS/P0000003.HTM"}) {
    const std::string& was = before.at(career);
    const std::string& is = after.at(career);
    // The offsets are taken from the plain page and used on both, so the text before the cards
    // must keep its length too.
    const std::size_t from = was.find("<ul class=\"cards\">"), to = was.find("</ul>", from);
    EXPECT_EQ(is.substr(from, to - from), was.substr(from, to - from)) << career;
  }
}

TEST(ForgetTest, HidingNamesOnlyTheHidden) {
  GameView g = Games()[0];
  EXPECT_FALSE(HideForgotten(g, {}));
  // Id 7 plays in no game here, so a list that is not empty but matches nobody must also return
  // false.
  const std::int64_t none[] = {7};
  EXPECT_FALSE(HideForgotten(g, none));
  const std::int64_t ann[] = {1};
  EXPECT_TRUE(HideForgotten(g, ann));
  EXPECT_TRUE(g.players[0].hidden);
  EXPECT_EQ(g.players[0].name, "anonymous");
  EXPECT_FALSE(g.players[1].hidden);
  EXPECT_EQ(g.summary.winner, "Bob");
  EXPECT_EQ(g.chat[0].name, "Bob");
  EXPECT_EQ(g.chat[1].name, "anonymous");
}

}  // namespace
}  // namespace zrp::site
