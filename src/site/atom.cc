/*
 * Builds an Atom feed as one string from a head and a list of games. Map, game type and winner
 * lose their colour codes and are escaped before they go in, and each game's start becomes either
 * a UTC timestamp or a fixed fallback date. That fallback is also the lowest date the feed itself
 * can carry, so an empty list still gives a dated feed.
 */
#include "site/atom.h"

#include "site/html_text.h"

namespace zrp::site {

namespace {

constexpr std::string_view kNoDate = "1970-01-01T00:00:00Z";

// A text of the log as XML character data: its colour codes dropped, UTF-8,
// escaped, with no control byte.
std::string XmlText(std::string_view text) { return Escaped(PlainName(text)); }

}  // namespace

std::string ServerFeedPath(std::string_view key) {
  std::string path = "SERVERS/";
  path += key;
  path += ".XML";
  return path;
}

std::string AtomDate(std::string_view started) {
  // "YYYY-MM-DD HH:MM" and nothing else: the server's clock, taken as UTC
  // as the pages show it.
  if (started.size() != 16 || started[4] != '-' || started[10] != ' ' || started[13] != ':') {
    return std::string(kNoDate);
  }
  // A start marked with "~" cannot pass, as index 0 must be a digit.
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15}) {
    if (started[i] < '0' || started[i] > '9') return std::string(kNoDate);
  }
  // "2024-03-05 18:42" becomes "2024-03-05T18:42:00Z": ten characters, then five from index 11.
  std::string date(started.substr(0, 10));
  date += 'T';
  date += started.substr(11, 5);
  date += ":00Z";
  return date;
}

std::string BuildAtomFeed(const FeedHead& head, const std::vector<GameSummary>& games) {
  std::string updated(kNoDate);
  for (const GameSummary& g : games) {
    const std::string date = AtomDate(g.started);
    // These dates put the largest unit first at a fixed width, so comparing them as text orders
    // them by time. The newest is found whatever the order of `games`.
    if (date > updated) updated = date;
  }
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  out += "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n";
  out += "<title>" + Escaped(head.title) + "</title>\n";
  out += "<id>" + Escaped(head.id) + "</id>\n";
  out += "<updated>" + updated + "</updated>\n";
  out += "<link rel=\"self\" type=\"application/atom+xml\" href=\"" + Escaped(head.self) + "\"/>\n";
  out += "<link rel=\"alternate\" type=\"text/html\" href=\"" + Escaped(head.page) + "\"/>\n";
  out += "<author><name>zrp</name></author>\n";
  out += "<generator>zrp</generator>\n";
  for (const GameSummary& g : games) {
    out += "<entry>\n";
    std::string title = "Game " + std::to_string(g.number) + ": " + XmlText(g.map);
    if (!g.gameType.empty()) title += " (" + XmlText(g.gameType) + ")";
    out += "<title>" + title + "</title>\n";
    // A game's row number names it in the community for good.
    out += "<id>urn:zrp:game:" + std::to_string(g.number) + "</id>\n";
    out += "<updated>" + AtomDate(g.started) + "</updated>\n";
    out += "<link rel=\"alternate\" type=\"text/html\" href=\"" + head.root;
    AppendEscaped(out, g.dir);
    out += "/GLOBALS.HTM\"/>\n";
    std::string summary;
    if (!g.serverKey.empty()) summary += "Server " + g.serverKey + ". ";
    summary += std::to_string(g.players) + (g.players == 1 ? " player" : " players");
    // A team game tells its score even when a winner is named.
    if (g.teamGame) {
      summary += ", red " + std::to_string(g.redScore) + " : blue " + std::to_string(g.blueScore);
    } else if (!g.winner.empty()) {
      summary += ", won by " + XmlText(g.winner);
    }
    summary += ".";
    out += "<summary>" + summary + "</summary>\n";
    out += "</entry>\n";
  }
  out += "</feed>\n";
  return out;
}

}  // namespace zrp::site
