/*
 * Writes the data of the site's pages as JSON, with a function for each kind of file. Each of
 * these starts with Begin, which opens the outer object, adds its own members and ends with Close
 * and Done. The helpers append to the same Json, which places the commas but does not check that
 * brackets match or that a key gets a value, so the order of calls must be right. Several values
 * that may be missing are written as null, so that their keys stay.
 */
#include "site/json_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "site/html_text.h"
#include "site/pages.h"

namespace zrp::site {

namespace {

// A JSON text written in order: the caller opens and closes objects and
// arrays; commas go where they belong.
class Json {
 public:
  // A bracket counts as a value of the level around it, hence the comma first; the new level then
  // starts without one.
  Json& Open(char bracket) {
    Comma();
    out_ += bracket;
    first_ = true;
    return *this;
  }
  // Writes no comma itself, but marks a value as written, so that what follows gets one even after
  // an empty array.
  Json& Close(char bracket) {
    out_ += bracket;
    first_ = false;
    return *this;
  }
  // first_ is set again so that the value after the colon gets no comma; that value then clears it
  // for the next key. The key is written as it is, so it must need no escaping.
  Json& Key(std::string_view key) {
    Comma();
    out_ += '"';
    out_ += key;
    out_ += "\":";
    first_ = true;
    return *this;
  }
  // A text of the log: its colour codes dropped, as UTF-8.
  Json& Text(std::string_view text) {
    Comma();
    out_ += '"';
    for (unsigned char c : PlainName(text)) {
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += static_cast<char>(c);
      } else if (c < 0x20 || c == 0x7F) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out_ += escape;
      } else if (c < 0x80) {
        out_ += static_cast<char>(c);
      } else {
        const std::uint32_t code = Windows1252Code(c);
        AppendUtf8(out_, code == 0 ? 0xFFFD : code);
      }
    }
    out_ += '"';
    return *this;
  }
  // A text of the program's own (ASCII), or null when empty.
  Json& TextOrNull(std::string_view text) { return text.empty() ? Null() : Text(text); }
  Json& Int(long long value) {
    Comma();
    out_ += std::to_string(value);
    return *this;
  }
  Json& Real(double value) {
    Comma();
    // JSON has no form for infinity or NaN, and the "-" that Fixed gives would break the file.
    out_ += std::isfinite(value) ? Fixed(value, 4) : "null";
    return *this;
  }
  Json& Bool(bool value) {
    Comma();
    out_ += value ? "true" : "false";
    return *this;
  }
  Json& Null() {
    Comma();
    out_ += "null";
    return *this;
  }
  // Moves the text out, so the writer must not be used afterwards.
  std::string Done() {
    out_ += '\n';
    return std::move(out_);
  }

 private:
  void Comma() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string out_;
  bool first_ = true;
};

// The start of every file: its version and kind.
Json Begin(std::string_view kind) {
  Json j;
  j.Open('{').Key("version").Int(kJsonVersion).Key("kind").Text(kind);
  return j;
}

// Writes a whole object, so it can stand as an array element or after a Key.
void Summary(Json& j, const GameSummary& s) {
  j.Open('{');
  j.Key("number").Int(s.number).Key("page").Text(s.dir + "/GLOBALS.HTM");
  // The date as the log gives it; the run's clock ("~") is only about then.
  const bool approximate = !s.started.empty() && s.started[0] == '~';
  j.Key("started").TextOrNull(approximate ? s.started.substr(1) : s.started);
  j.Key("started_approximate").Bool(approximate);
  j.Key("server").Text(s.server).Key("server_key").TextOrNull(s.serverKey);
  j.Key("map").Text(s.map).Key("type").Text(s.gameType);
  j.Key("duration_seconds").Int(s.durationSeconds).Key("players").Int(s.players);
  j.Key("team_game").Bool(s.teamGame);
  if (s.teamGame) {
    j.Key("red_score").Int(s.redScore).Key("blue_score").Int(s.blueScore);
  } else {
    // The keys stay in other games too, as null, so that a score of 0 keeps its meaning.
    j.Key("red_score").Null().Key("blue_score").Null();
  }
  j.Key("winner").TextOrNull(s.winner);
  j.Close('}');
}

// Writes members without braces, so that a caller can add its own beside them, as RankingsJson
// does with rank and trend.
void Player(Json& j, const PlayerSummary& p) {
  j.Key("id").Int(p.key.id).Key("name").Text(p.name).Key("bot").Bool(p.bot);
  j.Key("career").Text(CareerPath(p.key));
  j.Key("games").Int(p.games).Key("wins").Int(p.wins).Key("frags").Int(p.frags);
  j.Key("deaths").Int(p.deaths).Key("suicides").Int(p.suicides).Key("seconds").Int(p.seconds);
  j.Key("rated").Bool(p.rated);
  if (p.rated) {
    // The rating is taken from the unrounded numbers: with mu 25, a sigma of 25/3 is written
    // 8.3333 and the rating 0.0000, while the rounded figures would give 0.0001.
    j.Key("mu").Real(p.mu).Key("sigma").Real(p.sigma).Key("rating").Real(p.mu - 3 * p.sigma);
  } else {
    j.Key("mu").Null().Key("sigma").Null().Key("rating").Null();
  }
}

// With key "items" and label "item", a row x counted 3 times becomes
// "items":[{"item":"x","count":3}].
void Counts(Json& j, std::string_view key, std::string_view label,
            const std::vector<CountRow>& rows) {
  j.Key(key).Open('[');
  for (const CountRow& r : rows)
    j.Open('{').Key(label).Text(r.label).Key("count").Int(r.count).Close('}');
  j.Close(']');
}

void Weapons(Json& j, const std::vector<WeaponCount>& weapons) {
  j.Key("weapons").Open('[');
  for (const WeaponCount& w : weapons) {
    j.Open('{').Key("weapon").Text(w.weapon).Key("kills").Int(w.kills).Key("deaths").Int(w.deaths);
    j.Close('}');
  }
  j.Close(']');
}

void Medals(Json& j, const MedalCounts& medals) {
  j.Key("medals").Open('[');
  // Only the numbers are written, so a reader goes by position and the order of MedalCounts is
  // part of the format.
  for (int m : medals) j.Int(m);
  j.Close(']');
}

void Paging(Json& j, std::size_t page, std::size_t pages) {
  j.Key("page").Int(static_cast<long long>(page)).Key("pages").Int(static_cast<long long>(pages));
}

// Unlike Weapons and Counts this writes no key; the caller does so first.
void ServerPlayers(Json& j, const std::vector<ServerPlayer>& players) {
  j.Open('[');
  for (const ServerPlayer& p : players) {
    j.Open('{').Key("id").Int(p.key.id).Key("name").Text(p.name).Key("bot").Bool(p.bot);
    j.Key("career").TextOrNull(p.career ? CareerPath(p.key) : std::string());
    j.Key("games").Int(p.games).Key("frags").Int(p.frags).Key("seconds").Int(p.seconds);
    j.Close('}');
  }
  j.Close(']');
}

}  // namespace

std::string JsonPath(std::string_view path) {
  std::string json(path);
  // The length is tested first because size() - 4 would wrap for a shorter path. INDEX.HTM becomes
  // INDEX.JSON; a path with another ending just gets .JSON added.
  if (json.size() >= 4 && json.compare(json.size() - 4, 4, ".HTM") == 0)
    json.resize(json.size() - 4);
  return json + ".JSON";
}

std::string GameJson(const GameView& game) {
  Json j = Begin("game");
  j.Key("game");
  Summary(j, game.summary);
  j.Key("practice").Bool(game.practice).Key("ended_short").TextOrNull(game.endedShort);
  j.Key("players").Open('[');
  // ScoreboardOrder gives indices into game.players, so the array follows that order and not the
  // stored one.
  for (const std::size_t i : ScoreboardOrder(game)) {
    const GamePlayer& p = game.players[i];
    j.Open('{').Key("slot").Int(p.slot);
    // A practice game's page links no career: it counts in none.
    if (game.practice) {
      j.Key("id").Null();
    } else {
      j.Key("id").Int(p.key.id);
    }
    j.Key("name").Text(p.name).Key("bot").Bool(p.bot).Key("team").Int(p.team);
    j.Key("score").Int(p.score).Key("frags").Int(p.frags).Key("deaths").Int(p.deaths);
    j.Key("suicides").Int(p.suicides);
    // An unknown time is null, to tell it from 0 seconds played.
    if (p.timeKnown) {
      j.Key("seconds").Int(p.seconds);
    } else {
      j.Key("seconds").Null();
    }
    j.Key("spectator").Bool(p.spectator);
    j.Key("flag_captures").Int(p.flagCaptures);
    Medals(j, p.medals);
    Weapons(j, p.weapons);
    j.Close('}');
  }
  j.Close(']');
  Weapons(j, game.weapons);
  Counts(j, "items", "item", game.items);
  return j.Close('}').Done();
}

std::string IndexJson(std::span<const GameSummary> games, const GamePaging& paging,
                      std::size_t page, std::int64_t practiceGames) {
  Json j = Begin("index");
  Paging(j, page, paging.Pages());
  // The count over all pages, not the number of games in this file.
  j.Key("games_listed").Int(static_cast<long long>(paging.games));
  j.Key("practice_games").Int(practiceGames);
  j.Key("games").Open('[');
  for (const GameSummary& s : games) Summary(j, s);
  j.Close(']');
  return j.Close('}').Done();
}

std::string CareerJson(const CareerView& c) {
  Json j = Begin("career");
  j.Key("player").Open('{');
  Player(j, c.player);
  j.Close('}');
  Weapons(j, c.weapons);
  Medals(j, c.medals);
  j.Key("nemesis").TextOrNull(c.nemesis).Key("nemesis_kills").Int(c.nemesisKills);
  j.Key("victim").TextOrNull(c.victim).Key("victim_kills").Int(c.victimKills);
  j.Key("rating_history").Open('[');
  for (const RatingStep& r : c.rating) {
    j.Open('{').Key("game").Int(r.game).Key("mu").Real(r.mu).Key("sigma").Real(r.sigma).Close('}');
  }
  j.Close(']');
  j.Key("last_games").Open('[');
  for (const CareerGame& g : c.lastGames) {
    j.Open('{').Key("game");
    Summary(j, g.game);
    j.Key("score").Int(g.score).Key("frags").Int(g.frags).Key("deaths").Int(g.deaths);
    j.Key("won").Bool(g.won).Close('}');
  }
  j.Close(']');
  Counts(j, "names", "name", c.names);
  return j.Close('}').Done();
}

std::string RankingsJson(std::span<const RankingRow> rows, int minimumGames) {
  // Sorting pointers leaves the caller's rows as they are. The order is by mu - 3 sigma: 30 and 2
  // give 24 and come before 32 and 4, which give 20. Equal ratings keep the caller's order and
  // still get ranks of their own.
  std::vector<const RankingRow*> order;
  for (const RankingRow& r : rows) order.push_back(&r);
  std::stable_sort(order.begin(), order.end(), [](const RankingRow* a, const RankingRow* b) {
    return a->player.mu - 3 * a->player.sigma > b->player.mu - 3 * b->player.sigma;
  });
  Json j = Begin("rankings");
  // Only recorded: rows below the minimum are not filtered out here.
  j.Key("minimum_games").Int(minimumGames);
  j.Key("players").Open('[');
  long long rank = 0;
  for (const RankingRow* r : order) {
    j.Open('{').Key("rank").Int(++rank);
    Player(j, r->player);
    j.Key("trend").Real(r->trend).Close('}');
  }
  j.Close(']');
  return j.Close('}').Done();
}

std::string MapsJson(std::span<const MapRow> maps) {
  Json j = Begin("maps");
  j.Key("maps").Open('[');
  for (const MapRow& m : maps) {
    j.Open('{').Key("map").Text(m.map).Key("games").Int(m.games).Key("kills").Int(m.kills);
    j.Key("seconds").Int(m.seconds).Key("winners").Open('[');
    for (const auto& [name, wins] : m.winners) {
      j.Open('{').Key("name").Text(name).Key("wins").Int(wins).Close('}');
    }
    j.Close(']').Close('}');
  }
  j.Close(']');
  return j.Close('}').Done();
}

std::string ServerJson(const ServerView& s, std::size_t page) {
  const GamePaging paging{static_cast<std::size_t>(s.games), kServerGamesPerPage};
  Json j = Begin("server");
  j.Key("key").Text(s.key).Key("server").Text(s.host).Key("games_listed").Int(s.games);
  Paging(j, page, paging.Pages());
  j.Key("games").Open('[');
  for (const GameSummary& g : s.pageGames) Summary(j, g);
  j.Close(']');
  // The sections on the whole server are left to the last page's file: of 3 pages, page 3 has them
  // and pages 1 and 2 do not, so a reader must not expect these keys in every file.
  if (page >= paging.Pages()) {
    Counts(j, "maps", "map", s.maps);
    j.Key("top_players");
    ServerPlayers(j, s.top);
    j.Key("recent").Open('{').Key("since").TextOrNull(s.recentSince);
    j.Key("until").TextOrNull(s.recentLast).Key("players");
    ServerPlayers(j, s.recent);
    j.Close('}');
    j.Key("hours").Open('[');
    for (const auto& day : s.hours) {
      j.Open('[');
      for (int n : day) j.Int(n);
      j.Close(']');
    }
    j.Close(']');
  }
  return j.Close('}').Done();
}

std::string ServersJson(const std::vector<ServerLine>& servers) {
  Json j = Begin("servers");
  j.Key("servers").Open('[');
  for (const ServerLine& s : servers) {
    j.Open('{').Key("key").Text(s.key).Key("server").Text(s.host).Key("games_listed").Int(s.games);
    j.Key("page").Text(ServerPagePath(s.key));
    const bool approximate = !s.lastStarted.empty() && s.lastStarted[0] == '~';
    // The leading "~" is dropped as in Summary, and an empty start gives null.
    j.Key("newest_started").TextOrNull(approximate ? s.lastStarted.substr(1) : s.lastStarted);
    j.Close('}');
  }
  j.Close(']');
  return j.Close('}').Done();
}

}  // namespace zrp::site
