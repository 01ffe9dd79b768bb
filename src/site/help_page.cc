/*
 * Builds the help page as one string from top to bottom: the frame's start, fixed HTML text with
 * the settings' numbers set into it, and the frame's end. The text is cut where a value goes in,
 * so the order of the appends is the order on the page, and a tag opened in one piece may be
 * closed in a later one. The medal rules come from MedalTable and the award rules from
 * AppendAwardRules. The rest of the prose describes rules that other code applies, so a change to
 * those rules needs new wording here.
 */
#include "site/help_page.h"

#include "model/medals.h"
#include "site/awards.h"
#include "site/html_text.h"
#include "site/page_frame.h"
#include "site/rivals.h"

namespace zrp::site {

std::string BuildHelpPage(const SiteOptions& options) {
  std::string out;
  // Section::kHelp marks Help as the current entry of the navigation, and the last text becomes
  // the page's meta description.
  PageHead head{"Help",
                "",
                Section::kHelp,
                {{"Help", ""}},
                "How to read these statistics: games, players, the rating with mu and sigma, "
                "the trend arrows, the medals."};
  BeginPage(out, head);
  // Kept as text because it is used twice, for the overall rankings and for those of each mode.
  const std::string minimum = std::to_string(options.minimumGames);
  const std::string trend = std::to_string(options.trendGames);
  // The html delimiter lets the text hold quotes and parentheses unescaped. Each link in the
  // contents list needs a heading with the same id further down, so a section is added or renamed
  // in both places.
  out += R"html(<h1>Help</h1>
<nav aria-label="On this page"><ul>
<li><a href="#games">Games</a></li><li><a href="#players">Players and careers</a></li>
<li><a href="#rivals">Rivals and head to head</a></li>
<li><a href="#rating">The rating: mu and sigma</a></li><li><a href="#trend">The trend arrows</a></li>
<li><a href="#modes">Ratings per mode</a></li>
<li><a href="#medals">Medals</a></li><li><a href="#awards">Awards</a></li>
<li><a href="#dates">Dates</a></li>
<li><a href="#privacy">What the site never shows</a></li></ul></nav>
<h2 id="games">Games</h2>
<p>A game runs from the line of the server's log that starts it to the line that ends it (the
frag, capture or time limit, or the server moving on). <a href="INDEX.HTM">Games</a> lists them
newest first, )html" +
         std::to_string(options.gamesPerPage) +
         R"html( to a page, with the map, the type, the length, the players and the winner:
the team with the higher score, or in other games the one player with the best score (frags
where the log keeps no score); a tie has no winner.</p>
<p>A game's page shows the teams, the scoreboard, the flags of a capture the flag game, the
medals won, who killed whom, the weapons, each player's frags over the game and its chat. A name
on the scoreboard opens the player's career; "in game" beside it opens everything the game kept
of him: his weapons, and where the log has them, his shots, hits and accuracy, the damage he gave
and took, his flags, suicides by kind and the items he picked up.</p>
<h2 id="players">Players and careers</h2>
<p><a href="PLAYERS.HTM">Players</a> lists everyone by frags. To find one player,
<a href="FIND.HTM">Find a player</a> has a search box and every name from A to Z, colour codes
left out. A career sums every game of the player: frags, deaths, time, weapons and accuracy,
flags, medals, items, the names he played under, his rivals, his last games and his rating over
time. A player is known by his identity in the log, so a new name keeps the same career. His
Urban Terror games add a section of their own: kills, deaths, assists, hits by body region and
the share to the head, flags with his fastest capture, the rounds his side won and his best
streak, the most kills he made in one game without dying.</p>
<h2 id="rivals">Rivals and head to head</h2>
<p>A career lists the opponents the player met in the most games (the one met last first among
equals), at most ten, each with the games together, the kills each way and the wins against
him; "games together" opens the page of the two, which lists their games newest first. Two players
meet in a game when both took part in it; practice games do not count. A player <b>wins against</b>
another in a team game when the two played on opposite teams and his team won (a draw, or
playing on the same team, is no win for either); in any other game, a free-for-all or a
tournament, when he placed above the other (by score, or frags where the log keeps no score;
equal is no win). The site keeps these counts for each player's )html" +
         std::to_string(kOpponentsKept) +
         R"html( opponents met most; an opponent who falls out of them starts again from nothing
when they meet next.</p>
<h2 id="rating">The rating: mu and sigma</h2>
<p>Each player has two numbers. <b>mu</b> is the best guess of his skill; it starts at 25.
<b>sigma</b> is how unsure that guess is; it starts at 8.33 and shrinks as he plays. The
<b>rating</b> shown is mu &minus; 3&middot;sigma: a skill he very likely has at least. A new player
starts at 0 and his rating rises as the site learns about him.</p>
<p>After every game the numbers move by the game's result (the Weng&ndash;Lin method with the
Plackett&ndash;Luce model): beating players rated above you moves you up more than beating those
below. In a free-for-all the players are placed by score; in a team game the two teams by their
score; in a tournament its two best players. Players who took no part are left out)html";
  // The paragraph above breaks off after "left out" without a full stop, so that this line can
  // finish the sentence: with rankBots it ends there, otherwise bots are named among those left
  // out. Either way the trailing space leads on to the next sentence.
  out += options.rankBots ? ". " : ", and so are bots. ";
  // Still inside the same paragraph, which ends here. The start value it explains is 25 - 3 x 8.33
  // = 0.01, the 0 a new player begins with.
  out += "<a href=\"RANKINGS.HTM\">Rankings</a> list the players with at least " + minimum +
         " games, best rating first.</p>\n";
  // The explanation rests on the rating being mu - 3 sigma: if sigma falls from 8.33 to 8.00 while
  // mu stays, the rating rises by 3 x 0.33 = 0.99.
  out += R"html(<h2 id="trend">The trend arrows</h2>
<p>The trend is the change of a player's rating over his last )html" +
         trend + R"html( games: &#9650; up, &#9660; down. Because sigma shrinks with
every game, the rating of a player who keeps playing as well as before still rises a little, so
most regular players show &#9650;; a &#9660; means he did worse than the site expected.</p>
<h2 id="modes">Ratings per mode</h2>
<p>Besides the overall rating, a game of one of three modes moves a rating of that mode alone, by
the same rules and from the same start:</p>
<ul>
<li><b>Free for all</b>: every player for himself, placed by score.</li>
<li><b>Team games</b>: two teams, placed by their score: team deathmatch, capture the flag, and
Urban Terror's team modes (Team Survivor, Follow the Leader, Capture and Hold, Bomb, Freeze
Tag).</li>
<li><b>Duels</b>: the tournaments, one player against another.</li>
</ul>
<p>Any other game (Urban Terror's Last Man Standing, Gun Game and Jump, Overload, Harvester, a type
the log does not name) counts in the overall rating alone. Each mode has its rankings, of the
players with at least )html" +
         minimum + R"html( games of it: <a href="RANKFFA.HTM">Free for all</a>,
<a href="RANKTEAM.HTM">Team games</a> and <a href="RANKDUEL.HTM">Duels</a>. A career shows the
player's rating in each mode he played, with its games and its chart over time.</p>
<h2 id="medals">Medals</h2>
<p>Each game gives these medals to the players who earn them:</p>
<ul>
)html";
  // Medal numbers start at 1, so the loop includes kMedalCount itself. The list was opened at the
  // end of the text above and is closed by the piece after the loop.
  for (int m = 1; m <= kMedalCount; ++m) {
    const MedalEntry& entry = MedalTable(m);
    out += "<li><b>";
    // Name and meaning go in without escaping, so the table must hold them as valid HTML.
    out += entry.name;
    out += "</b>: ";
    out += entry.meaning;
    out += "</li>\n";
  }
  out += R"html(</ul>
<h2 id="awards">Awards</h2>
<p>Beyond the medals, <a href="AWARDS.HTM">Awards</a> keeps the records of one game (with the
player and the game, the best few), the milestones of a career (who reached each and in which
game) and the tallies. A career lists its own. Practice games count in none)html";
  // The sentence is left open above, as with the rating; bots are mentioned only when rankBots is
  // off, and the full stop follows in both cases.
  out += options.rankBots ? "" : ", and bots win none";
  out += ".</p>\n";
  // Must stay between the Awards heading and the Dates section, since it appends at the current
  // end of the page.
  AppendAwardRules(out);
  out += R"html(<h2 id="dates">Dates</h2>
<p>A game's date comes from its log where the log tells it. A date marked "~" is approximate: the
log gave none, and the time the program read the game stands in for it.</p>
<h2 id="privacy">What the site never shows</h2>
<p>No page shows a player's IP address or his identity key, and private messages never reach a
page: the chat shows only what was said to everyone or to a team. A player may ask the server's
admin to hide him: he then has no career and is in no list, and the games he played show him as
"anonymous"; nobody else's figures change.</p>
)html";
  EndPage(out);
  return out;
}

}  // namespace zrp::site
