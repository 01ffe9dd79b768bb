#include "site/pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zrp::site {
namespace {

// Matches byte for byte, so expectations built on it also fix attribute order, spacing and entity
// spelling in the markup, not just the value shown.
bool Has(const std::string& text, std::string_view piece) {
  return text.find(piece) != std::string::npos;
}

// Every element is closed, in order (void elements apart), attributes are
// quoted and no markup sneaks out of a text: an escaping fault or a
// forgotten closing tag shows up as a mismatch.
std::string CheckTags(const std::string& html) {
  static const std::vector<std::string> kVoid = {"meta", "link",     "img",     "br",
                                                 "path", "polyline", "!DOCTYPE"};
  std::vector<std::string> open;
  for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    const std::size_t end = html.find('>', at);
    if (end == std::string::npos) return "unterminated tag at " + std::to_string(at);
    const std::string tag = html.substr(at + 1, end - at - 1);
    std::size_t quotes = 0;
    for (char c : tag) quotes += c == '"';
    if (quotes % 2 != 0) return "odd quotes in <" + tag + ">";
    if (tag.find('<') != std::string::npos) return "'<' inside <" + tag + ">";
    const bool closing = tag[0] == '/';
    std::string name = tag.substr(closing ? 1 : 0, tag.find_first_of(" /", 1) - (closing ? 1 : 0));
    if (tag.back() == '/') continue;  // self-closed, in the SVG
    if (std::find(kVoid.begin(), kVoid.end(), name) != kVoid.end()) continue;
    if (!closing) {
      open.push_back(name);
    } else {
      if (open.empty() || open.back() != name) {
        return "</" + name + "> closes <" + (open.empty() ? std::string("nothing") : open.back()) +
               ">";
      }
      open.pop_back();
    }
  }
  return open.empty() ? "" : "<" + open.back() + "> never closed";
}

// Joins all that can break markup: a tag that would stay open, both kinds of quotes, an ampersand,
// and colour codes around them. As names also go into title attributes, the double quote tests
// attribute escaping and the <i> tests text escaping.
const std::string kHostile = "^1<i>\"x'&^2y";

// The key is 100 + slot, so that a page which mixes up the slot with the player's key shows a
// different number. Each player gets 600 seconds of play.
GamePlayer Player(int slot, std::string name, int team, int score, int frags, int deaths) {
  GamePlayer p;
  p.slot = slot;
  p.key.id = 100 + slot;
  p.name = std::move(name);
  p.team = team;
  p.score = score;
  p.frags = frags;
  p.deaths = deaths;
  p.seconds = 600;
  return p;
}

GameView FreeForAll() {
  GameView g;
  g.summary = {7,
               "00000007.LOG",
               "2026-12-24 21:05",
               "^3My server",
               "q3dm17",
               "Free for all",
               605,
               4,
               false,
               0,
               0,
               "Ann"};
  g.hasScores = true;
  g.players = {Player(0, "Bob", 0, 12, 12, 5), Player(1, "Ann", 0, 20, 20, 3),
               Player(2, kHostile, 0, 12, 13, 9), Player(3, "Cid", 0, 12, 12, 4)};
  g.players[1].medals[kMedalGod - 1] = 1;
  g.players[2].bot = true;
  g.kills = {{0, 3, 4, 5}, {6, 0, 7, 7}, {1, 2, 0, 10}, {2, 1, 9, 0}};
  g.weapons = {{"Rail gun", 30, 0}, {"Rocket launcher", 27, 0}, {"Gauntlet", 0, 0}};
  g.scoreSteps = {{1, 1.5, 1}, {0, 2, 1}, {1, 3, 2}};
  g.levelShot = "../../DATA/LEVELSHOTS/Q3DM17.JPG";
  g.chat = {{"01:02", "Ann", "gg <3", false}, {"02:00", kHostile, "^1</p>go", true}};
  g.chatPage = true;
  return g;
}

// The team score of 3 : 1 equals the flag captures (2 + 1 against 1), while the players' scores
// add up to 35 on both sides. Red can thus not be found as winner by summing player scores.
GameView Ctf() {
  GameView g;
  g.summary = {8, "00000008.LOG", "", "srv", "q3ctf1", "Capture the flag", 900, 4, true, 3, 1, ""};
  g.hasScores = true;
  g.teamGame = g.ctf = true;
  g.players = {Player(0, "R1", 1, 10, 5, 5), Player(1, "B1", 2, 30, 9, 2),
               Player(2, "R2", 1, 25, 7, 6), Player(3, "B2", 2, 5, 1, 9)};
  g.players[0].flagCaptures = 2;
  g.players[2].flagCaptures = 1;
  g.players[1].flagCaptures = 1;
  g.players[1].flagSaves = 4;
  return g;
}

// An Urban Terror game: its rounds and winners, and per player assists,
// hits by body region (drawn and counted), headshot share and best capture;
// a game of another kind shows none of it.
TEST(SitePagesTest, AnUrbanTerrorGameShowsRoundsAssistsHitsAndCaptures) {
  GameView g = Ctf();
  EXPECT_FALSE(Has(BuildGamePage(g), "Assists and hits"));
  g.urbanTerror = true;
  g.rounds = {{1, 2, 60, "Red"}, {2, 65, 130, "B1"}, {3, 135, -1, ""}};
  g.players[1].assists = 3;
  g.players[1].hitRegions = {{"Torso", 1}, {"Head", 1}, {"Helmet", 1}, {"Left Foot", 3}};
  g.players[1].bestCaptureMs = 14288;
  const std::string page = BuildGamePage(g);
  EXPECT_EQ(CheckTags(page), "");
  EXPECT_TRUE(Has(page, "<h2>Rounds</h2>"));
  EXPECT_TRUE(Has(page, "<td>0:02 - 1:00</td><td><span class=\"pn\" title=\"Red\">Red</span>"));
  EXPECT_TRUE(Has(page, "<td>2:15</td><td><span class=\"muted\">-</span></td>"));
  // B1: 6 hits, 2 of them to the head; his capture of 14.288 s.
  EXPECT_TRUE(Has(page,
                  "<td class=\"n\">3</td><td class=\"n\">6</td><td class=\"n\">33.3%</td>"
                  "<td class=\"n\">14.29 s</td>"));
  EXPECT_TRUE(Has(page, "<svg class=\"body\""));
  EXPECT_TRUE(Has(page, "<td>Left Foot</td><td class=\"n\">3</td><td class=\"n\">50.0%</td>"));
  const std::string mine = BuildGamePlayerPage(g, 1);
  EXPECT_EQ(CheckTags(mine), "");
  EXPECT_TRUE(Has(mine, "<li>Assists<b>3</b></li><li>Headshots<b>33.3%</b></li>"));
  EXPECT_TRUE(Has(mine, "<li>Best capture<b>14.29 s</b></li>"));
  EXPECT_TRUE(Has(mine, "<svg class=\"body\""));
}

TEST(SitePagesTest, ScoreboardIsSortedAndTheWinnerMarked) {
  const GameView g = FreeForAll();
  // Score, then frags, then fewer deaths: Ann 20; the hostile 12/13; Cid
  // 12/12/4; Bob 12/12/5.
  EXPECT_EQ(ScoreboardOrder(g), (std::vector<std::size_t>{1, 2, 3, 0}));
  GameView noScores = g;
  noScores.hasScores = false;
  noScores.players[1].frags = 1;  // frags rank the game now
  EXPECT_EQ(ScoreboardOrder(noScores), (std::vector<std::size_t>{2, 3, 0, 1}));

  const std::string page = BuildGamePage(g);
  EXPECT_EQ(CheckTags(page), "");
  const std::size_t ann = page.find("<a href=\"../PLAYERS/P0000101.HTM\">");
  const std::size_t hostile = page.find("<a href=\"../PLAYERS/P0000102.HTM\">");
  const std::size_t cid = page.find("<a href=\"../PLAYERS/P0000103.HTM\">");
  const std::size_t bob = page.find("<a href=\"../PLAYERS/P0000100.HTM\">");
  EXPECT_TRUE(ann < hostile && hostile < cid && cid < bob);
  EXPECT_TRUE(Has(
      page, "<tr class=\"win\"><td class=\"n\">1</td><td><a href=\"../PLAYERS/P0000101.HTM\">"));
  // Equal scores share the place: 2, 2, 2.
  EXPECT_TRUE(Has(page, "<tr><td class=\"n\">2</td><td><a href=\"../PLAYERS/P0000103.HTM\">"));
  EXPECT_TRUE(Has(page, "<tr><td class=\"n\">2</td><td><a href=\"../PLAYERS/P0000100.HTM\">"));
  EXPECT_TRUE(Has(page, "<span class=\"badge\">bot</span>"));
}

TEST(SitePagesTest, AnUnknownTimeReadsNotAvailableAndATournamentMarksTheServersWinner) {
  GameView g = FreeForAll();
  g.players[3].timeKnown = false;
  g.players[3].seconds = 0;
  const std::string page = BuildGamePage(g);
  EXPECT_TRUE(Has(page, "<td class=\"n\">n/a</td>"));
  EXPECT_TRUE(Has(BuildGamePlayerPage(g, 3), "<li>Time<b>n/a</b>"));
  EXPECT_TRUE(Has(BuildGamePlayerPage(g, 0), "<li>Time<b>10:00</b>"));

  // The server scored Bob higher than Ann, whose score is best.
  g.tournament = true;
  g.players[0].serverScore = 5;
  g.players[1].serverScore = 4;
  const std::string tourney = BuildGamePage(g);
  EXPECT_TRUE(Has(tourney,
                  "<tr class=\"win\"><td class=\"n\">2</td><td><a "
                  "href=\"../PLAYERS/P0000100.HTM\">"));
  EXPECT_FALSE(Has(tourney, "<tr class=\"win\"><td class=\"n\">1</td>"));
}

TEST(SitePagesTest, GamePageSections) {
  const std::string page = BuildGamePage(FreeForAll());
  // The separators converted once: the map's name is the log's bytes.
  EXPECT_TRUE(Has(page, "<title>Game 7 \xC2\xB7 q3dm17 \xC2\xB7 Game statistics</title>"));
  GameView accented = FreeForAll();
  accented.summary.map = "q3dm\xE9";
  EXPECT_TRUE(Has(BuildGamePage(accented),
                  "<title>Game 7 \xC2\xB7 q3dm\xC3\xA9 \xC2\xB7 Game statistics</title>"));
  EXPECT_TRUE(Has(page, "<h1>Game 7: q3dm17</h1>"));
  EXPECT_TRUE(Has(page, "<li>Length<b>10:05</b></li>"));
  EXPECT_TRUE(Has(page,
                  "<b>God</b>: <span class=\"pn\" title=\"Ann\">Ann</span><br>"
                  "<span class=\"muted\">No death and no suicide"));
  EXPECT_TRUE(Has(page, "src=\"../../DATA/IC_GOD.JPG\" alt=\"\""));
  EXPECT_FALSE(Has(page, "IC_RAIL"));
  // The matrix: Ann's row (killer 1) in scoreboard order of victims:
  // Ann 0, hostile 7, Cid 7, Bob 6.
  EXPECT_TRUE(Has(page,
                  "title=\"Ann\">Ann</span></th><td class=\"n\"><span class=\"muted\">0</span>"
                  "</td><td class=\"n\">7</td><td class=\"n\">7</td><td class=\"n\">6</td>"));
  // Weapons by kills, the unused hidden, with shares.
  EXPECT_TRUE(Has(page, "<td>Rail gun</td><td class=\"n\">30</td><td class=\"n\">52.6%</td>"));
  EXPECT_FALSE(Has(page, "<td>Gauntlet</td>"));
  EXPECT_TRUE(Has(page, "<svg class=\"chart narrow\""));
  EXPECT_TRUE(Has(page,
                  "<img class=\"shot\" src=\"../../DATA/LEVELSHOTS/Q3DM17.JPG\" "
                  "alt=\"Level shot of q3dm17\""));
  // The chat is linked: its lines are on the chat page, not here.
  EXPECT_TRUE(Has(page, "<a href=\"CHATLOG.HTM\">"));
  EXPECT_FALSE(Has(page, "gg &lt;3"));
  EXPECT_FALSE(Has(page, "<i>") || Has(page, "</p>go"));
  EXPECT_TRUE(
      Has(page,
          "<nav class=\"crumbs\" aria-label=\"Breadcrumb\"><ol><li><a href=\"../INDEX.HTM\">"
          "Games</a></li><li><span aria-current=\"page\">Game 7</span></li>"));
}

TEST(SitePagesTest, TeamGameTotalsAndCaptures) {
  const std::string page = BuildGamePage(Ctf());
  EXPECT_EQ(CheckTags(page), "");
  // Red wins 3 : 1; its row and its players are marked.
  EXPECT_TRUE(Has(page,
                  "<tr class=\"win\"><td><span class=\"team1\">Red</span> <span "
                  "class=\"badge\">winner</span></td><td class=\"n\">3</td><td class=\"n\">12"
                  "</td><td class=\"n\">11</td><td class=\"n\">2</td>"));
  EXPECT_TRUE(Has(page, "<tr><td><span class=\"team2\">Blue</span></td><td class=\"n\">1</td>"));
  EXPECT_TRUE(Has(page, "<h2>Flags</h2>"));
  EXPECT_TRUE(Has(page, "<td><span class=\"team1\">Red</span></td><td class=\"n\">3</td>"));
  EXPECT_TRUE(Has(page,
                  "<td><span class=\"team2\">Blue</span></td><td class=\"n\">1</td>"
                  "<td class=\"n\">0</td><td class=\"n\">4</td>"));
  // B1 has the best score but lost: not marked.
  EXPECT_TRUE(Has(page, "<tr><td class=\"n\">1</td><td><a href=\"../PLAYERS/P0000101.HTM\">"));
  EXPECT_TRUE(Has(
      page, "<tr class=\"win\"><td class=\"n\">2</td><td><a href=\"../PLAYERS/P0000102.HTM\">"));

  GameView draw = Ctf();
  draw.summary.blueScore = 3;
  EXPECT_FALSE(Has(BuildGamePage(draw), "class=\"win\""));
}

// The in-game page of a player shows every fact the game kept of him: the
// cards (ping, model, damage), his flags in capture the flag, his medals,
// his weapons with their share, his accuracy with its sum, suicides by kind
// and pickups; a fact the log did not give has no section.
TEST(SitePagesTest, InGamePlayerPageShowsEveryFact) {
  GameView g = Ctf();
  GamePlayer& p = g.players[1];
  p.ping = 48;
  p.model = "sarge/<b>";
  p.flagTakes = 24;
  p.flagLosses = 3;
  p.medals[kMedalRail - 1] = 1;
  p.weapons = {{"Shotgun", 1, 2}, {"Rocket launcher", 3, 0}};
  p.accuracy = {{"MachineGun", 1235, 270, 0, 0}, {"R.Launcher", 4489, 2101, 13, 7}};
  p.hasDamage = true;
  p.damageGiven = 5210;
  p.damageTaken = 3300;
  p.suicideKinds = {{"Falling", 2}, {"Lava", 0}};
  p.items = {{"Mega health", 4}, {"Armor shard", 9}};
  const std::string page = BuildGamePlayerPage(g, 1);
  EXPECT_EQ(CheckTags(page), "") << page;
  EXPECT_TRUE(Has(page, "<li>Ping<b>48</b></li>"));
  EXPECT_TRUE(Has(page, "<li>Model<b>sarge/&lt;b&gt;</b></li>"));
  EXPECT_TRUE(Has(page, "<li>Damage given<b>5210</b></li><li>Damage taken<b>3300</b></li>"));
  EXPECT_TRUE(Has(page, "<li>Team<b><span class=\"team2\">Blue</span></b></li>"));
  // Flags: takes, captures, saves, losses.
  EXPECT_TRUE(Has(page,
                  "<tr><td class=\"n\">24</td><td class=\"n\">1</td><td class=\"n\">4</td>"
                  "<td class=\"n\">3</td></tr>"));
  EXPECT_TRUE(Has(page, "<b>Rail gun</b>"));
  // Weapons by kills: 3 of 4 kills are 75%.
  EXPECT_LT(page.find("<td>Rocket launcher</td>"), page.find("<td>Shotgun</td>"));
  EXPECT_TRUE(Has(page,
                  "<td>Rocket launcher</td><td class=\"n\">3</td><td class=\"n\">75.0%</td>"
                  "<td class=\"n\">0</td>"));
  // Accuracy by shots, each and in all: 2101 of 4489 is 46.8%, 2371 of 5724 41.4%.
  EXPECT_LT(page.find("<td>R.Launcher</td>"), page.find("<td>MachineGun</td>"));
  EXPECT_TRUE(Has(page,
                  "<td>R.Launcher</td><td class=\"n\">4489</td><td class=\"n\">2101</td>"
                  "<td class=\"n\">46.8%</td>"));
  EXPECT_TRUE(Has(page,
                  "<th scope=\"row\">All weapons</th><td class=\"n\">5724</td>"
                  "<td class=\"n\">2371</td><td class=\"n\">41.4%</td>"));
  EXPECT_TRUE(Has(page, "<td>Falling</td><td class=\"n\">2</td>"));
  EXPECT_FALSE(Has(page, "Lava"));
  EXPECT_LT(page.find("<td>Armor shard</td>"), page.find("<td>Mega health</td>"));

  // What the game did not keep has no place: no accuracy, damage, flags of
  // a game that is no capture the flag game, suicides or items.
  const std::string plain = BuildGamePlayerPage(FreeForAll(), 0);
  EXPECT_EQ(CheckTags(plain), "");
  for (const char* none : {"Accuracy", "Damage", "<h2>Flags", "Suicides by kind", "Items", "Model"})
    EXPECT_FALSE(Has(plain, none)) << none;
  EXPECT_TRUE(Has(plain, "<li>Ping<b>0</b></li>"));
}

// Every line of the chart runs to the game's end (x = 390 is the right edge
// of the narrow frame, 990 of the wide one).
TEST(SitePagesTest, ChartLinesRunToTheGamesEnd) {
  const std::string page = BuildGamePage(FreeForAll());
  EXPECT_TRUE(Has(page, "<h2>Frags over time</h2>"));
  std::size_t lines = 0;
  for (std::size_t at = page.find("<polyline"); at != std::string::npos;
       at = page.find("<polyline", at + 1)) {
    const std::size_t end = page.find("\"/>", at);
    const std::string line = page.substr(at, end - at);
    const std::string last = line.substr(line.rfind(' ') + 1);
    EXPECT_TRUE(last.starts_with("390.0,") || last.starts_with("990.0,")) << line;
    ++lines;
  }
  EXPECT_EQ(lines, 8u);  // one for each player in each frame
}

// A name on the scoreboard opens the career; the in-game page has a link of
// its own in the row, named for the player.
TEST(SitePagesTest, ScoreboardNamesOpenCareers) {
  const std::string page = BuildGamePage(FreeForAll());
  EXPECT_TRUE(Has(page,
                  "<a href=\"../PLAYERS/P0000101.HTM\"><span class=\"pn\" title=\"Ann\">Ann"
                  "</span></a> <span class=\"badge\">winner</span> <a class=\"more\" "
                  "href=\"1D.HTM\" aria-label=\"in game: Ann\">in game</a>"));
}

TEST(SitePagesTest, IndexRowsAndPaging) {
  std::vector<GameSummary> games;
  for (int n = 250; n > 150; --n) {
    GameSummary s = FreeForAll().summary;
    s.number = n;
    s.dir = "00000" + std::to_string(n) + ".LOG";
    games.push_back(s);
  }
  games[1].teamGame = true;
  games[1].redScore = 4;
  games[1].blueScore = 2;
  games[2].winner.clear();
  games[3].started.clear();
  const GamePaging paging{250, 100};
  const std::string page = BuildIndexPage(games, paging, 3);
  EXPECT_EQ(CheckTags(page), "");
  EXPECT_LT(page.find(">250</a>"), page.find(">249</a>"));  // newest first
  EXPECT_TRUE(Has(page,
                  "<td class=\"n\"><a href=\"00000250.LOG/GLOBALS.HTM\">250</a></td>"
                  "<td>2026-12-24 21:05</td><td><span class=\"pn\" title=\"My server\">"
                  "<span class=\"c3\">My server</span></span></td><td>q3dm17</td>"
                  "<td>Free for all</td><td class=\"n\">10:05</td><td class=\"n\">4</td>"
                  "<td><span class=\"pn\" title=\"Ann\">Ann</span></td>"));
  EXPECT_TRUE(Has(page, "<span class=\"team1\">4</span> : <span class=\"team2\">2</span>"));
  EXPECT_TRUE(Has(page, "rel=\"next\""));
  EXPECT_FALSE(Has(page, "rel=\"prev\""));
  EXPECT_TRUE(Has(page, "250 games, newest first."));
  EXPECT_TRUE(Has(page, "Older pages"));
  // A page before the last tells its own games, not the site's.
  const std::string older = BuildIndexPage({}, paging, 2);
  EXPECT_TRUE(Has(older, "<title>Games, page 2"));
  EXPECT_TRUE(Has(older,
                  "Games 101\xE2\x80\x93"
                  "200, newest first."));
  EXPECT_FALSE(Has(older, "250"));
  EXPECT_FALSE(Has(older, "Older pages"));
  EXPECT_TRUE(Has(BuildIndexPage({}, {0, 100}, 1), "No game has been played yet."));
  EXPECT_FALSE(Has(BuildIndexPage({}, {0, 100}, 1), "pager"));
}

TEST(SitePagesTest, PlayersCareerRankings) {
  PlayerSummary ann{{5}, "^1Ann", false, 12, 4, 120, 60, 2, 3600, true, 30, 2};
  PlayerSummary bot{{6}, "Sarge", true, 30, 9, 300, 100, 0, 7200, true, 40, 1};
  PlayerSummary few{{7}, "New", false, 3, 0, 9, 9, 0, 600, true, 35, 6};
  PlayerSummary unrated{{8}, "Spec", false, 0, 0, 0, 0, 0, 0, false, 25, 25.0 / 3};
  std::vector<PlayerSummary> all{ann, bot, few, unrated};
  const std::string list = BuildPlayersPage(all);
  EXPECT_EQ(CheckTags(list), "");
  EXPECT_TRUE(Has(list, "<a href=\"PLAYERS/P0000005.HTM\">"));
  EXPECT_TRUE(Has(list,
                  "<td class=\"n\">120</td><td class=\"n\">60</td><td class=\"n\">2.00</td>"
                  "<td class=\"n\">1 h 00 min</td><td class=\"n\">24.00</td>"));
  EXPECT_LT(list.find("Sarge"), list.find("Ann"));  // most frags first

  std::vector<RankingRow> rows{{ann, 1.5}, {bot, 0}, {few, -2}, {unrated, 0}};
  const std::string rankings = BuildRankingsPage(rows, 10, false);
  EXPECT_EQ(CheckTags(rankings), "");
  EXPECT_TRUE(Has(rankings, "<td class=\"n\">1</td><td><a href=\"PLAYERS/P0000005.HTM\">"));
  EXPECT_TRUE(Has(rankings, "\xE2\x96\xB2 +1.50"));
  EXPECT_FALSE(Has(rankings, "Sarge") || Has(rankings, ">New<") || Has(rankings, "Spec"));
  const std::string withBots = BuildRankingsPage(rows, 10, true);
  EXPECT_LT(withBots.find("Sarge"), withBots.find("Ann"));  // 37 before 24
  EXPECT_TRUE(Has(BuildRankingsPage(rows, 50, false), "Nobody has played enough games yet."));

  CareerView career;
  career.player = ann;
  career.weapons = {{"Shotgun", 3, 1}, {"Rail gun", 40, 2}, {"BFG", 0, 0}};
  career.nemesis = "^4Bob";
  career.nemesisKills = 17;
  career.medals[kMedalRail - 1] = 3;
  career.rating = {{1, 26, 8}, {4, 28, 7}};
  career.lastGames = {{FreeForAll().summary, 20, 20, 3, true}};
  const std::string page = BuildCareerPage(career);
  EXPECT_EQ(CheckTags(page), "");
  EXPECT_TRUE(Has(page, "<li>Frags a minute<b>2.00</b></li>"));
  EXPECT_TRUE(Has(page, "Nemesis (killed him most): <span class=\"pn\" title=\"Bob\">"));
  EXPECT_FALSE(Has(page, "Favourite victim"));
  EXPECT_LT(page.find("<td>Rail gun</td>"), page.find("<td>Shotgun</td>"));
  EXPECT_FALSE(Has(page, "<td>BFG</td>"));
  EXPECT_TRUE(Has(page, "<b>Rail gun</b> \xC3\x97 3"));
  EXPECT_TRUE(Has(page, "<svg class=\"chart narrow\""));
  EXPECT_TRUE(Has(page, "<a href=\"../00000007.LOG/GLOBALS.HTM\">7</a>"));
  EXPECT_TRUE(Has(page, "href=\"../SITE.CSS\""));
  EXPECT_FALSE(Has(page, "Accuracy") || Has(page, "Names used") || Has(page, "<h2>Flags"));

  // The career's sums: accuracy per weapon, damage, flags, names used.
  career.accuracy = {{"R.Launcher", 200, 50, 9, 3}};
  career.damageGames = 2;
  career.damageGiven = 3001;
  career.damageTaken = 10;
  career.ctfGames = 4;
  career.flagTakes = 24;
  career.flagCaptures = 6;
  career.flagSaves = 24;
  career.names = {{"^1Ann", 10}, {"Annie", 2}, {"A<nn>", 11}};
  const std::string sums = BuildCareerPage(career);
  EXPECT_EQ(CheckTags(sums), "");
  EXPECT_TRUE(Has(sums, "<td class=\"n\">200</td><td class=\"n\">50</td><td class=\"n\">25.0%"));
  EXPECT_TRUE(Has(sums, "<li>Given a game<b>1500.50</b></li>"));
  EXPECT_TRUE(Has(sums,
                  "<tr><td class=\"n\">24</td><td class=\"n\">6</td><td class=\"n\">24</td>"
                  "<td class=\"n\">0</td></tr>"));
  EXPECT_TRUE(Has(sums, "Over 4 capture the flag games."));
  // Names by games, most first, escaped.
  EXPECT_LT(sums.find("A&lt;nn&gt;"), sums.find("title=\"Annie\""));
  EXPECT_LT(sums.find("<h2>Names used"), sums.find("A&lt;nn&gt;"));
}

TEST(SitePagesTest, MapsAndTotals) {
  std::vector<MapRow> maps{{"q3dm6", 2, 50, 1200, {{"Ann", 2}}, "MAPS/M0000001.HTM"},
                           {"q3dm17", 5, 300, 3000, {}, {}}};
  const std::string page = BuildMapsPage(maps);
  EXPECT_EQ(CheckTags(page), "");
  // A map with a page of its own links to it.
  EXPECT_TRUE(Has(page, "<td><a href=\"MAPS/M0000001.HTM\">q3dm6</a></td>"));
  EXPECT_TRUE(Has(page, "<td>q3dm17</td>"));
  EXPECT_LT(page.find("q3dm17"), page.find("q3dm6"));
  EXPECT_TRUE(Has(page, "<td class=\"n\">6.00</td>"));
  EXPECT_TRUE(Has(page, "Ann</span> (2)"));

  TotalsView totals;
  totals.games = 3;
  totals.items = {{"Shotgun", 4}, {"Quad damage", 0}};
  totals.medals[kMedalEff - 1] = 2;
  const std::string t = BuildTotalsPage(totals);
  EXPECT_EQ(CheckTags(t), "");
  EXPECT_TRUE(Has(t, "<td>Shotgun</td><td class=\"n\">4</td>"));
  EXPECT_FALSE(Has(t, "Quad damage"));  // always zero: hidden
  EXPECT_FALSE(Has(t, "Kills per weapon"));
  EXPECT_TRUE(Has(t, "<td>Efficiency</td><td class=\"n\">2</td>"));
  EXPECT_FALSE(Has(t, "<td>God</td>"));
}

// The chat page: every line in order with its time, the speaker in his
// colours (plain name as title), a mark on team lines, the text escaped with
// its colours; the frame and breadcrumbs of the game. Without a chat page the
// game page shows the lines itself.
TEST(SitePagesTest, ChatPageShowsEveryLineInOrder) {
  GameView g = FreeForAll();
  const std::string page = BuildChatPage(g);
  EXPECT_EQ(CheckTags(page), "") << page;
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  EXPECT_TRUE(Has(page, "<title>Chat of Game 7"));
  EXPECT_TRUE(Has(page, "<a href=\"GLOBALS.HTM\">Game 7</a>"));
  const std::size_t first = page.find("gg &lt;3");
  const std::size_t second = page.find("&lt;/p&gt;go");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_TRUE(Has(page,
                  "<p><span class=\"muted\">01:02</span> <span class=\"pn\" title=\"Ann\">Ann"
                  "</span>: <span class=\"said\"><span class=\"pn\" title=\"gg &lt;3\">gg "
                  "&lt;3</span></span></p>"));
  EXPECT_TRUE(
      Has(page,
          "</span> <span class=\"badge\">team</span>: <span class=\"said\"><span class=\"pn\" "
          "title=\"&lt;/p&gt;go\"><span class=\"c1\">&lt;/p&gt;go</span></span></span></p>"));
  EXPECT_EQ(page.find("badge"), page.rfind("badge")) << "one team line";
  EXPECT_FALSE(Has(page, "<i>") || Has(page, "</p>go"));

  g.chatPage = false;
  EXPECT_TRUE(Has(BuildGamePage(g), "gg &lt;3"));
  g.chat.clear();
  EXPECT_TRUE(Has(BuildChatPage(g), "Nobody said anything."));
}

// Hostile names and texts in every page keep the markup intact.
TEST(SitePagesTest, HostileTextEverywhere) {
  GameView g = FreeForAll();
  for (GamePlayer& p : g.players) p.name = kHostile;
  g.summary.map = "<map\"&>";
  g.summary.server = kHostile;
  // Unescaped, this would close an element out of turn, which the tag check reports as a mismatch.
  g.summary.gameType = "</td>";
  g.teamNames[1] = "</span>";
  g.chat.push_back({"<t>", kHostile, kHostile, false});
  for (const std::string& page : {BuildGamePage(g), BuildGamePlayerPage(g, 2), BuildChatPage(g)}) {
    EXPECT_EQ(CheckTags(page), "") << page;
    EXPECT_FALSE(Has(page, "<i>") || Has(page, "<map"));
  }
  CareerView career;
  career.player.name = kHostile;
  career.nemesis = kHostile;
  career.lastGames = {{g.summary, 1, 1, 1, false}};
  EXPECT_EQ(CheckTags(BuildCareerPage(career)), "");
  std::vector<GameSummary> index{g.summary};
  EXPECT_EQ(CheckTags(BuildIndexPage(index, {1, 100}, 1)), "");
}

}  // namespace
}  // namespace zrp::site
