/*
 * Reads stored games back into game records and the facts kept beside them. The games query stays
 * open as a cursor over the chosen range, and each step of it drives the queries for that game's
 * players, kills, weapons and Urban Terror rows, which are bound, read and reset game by game. The
 * caller's object is filled anew each time, so what the last game left in it has to be emptied.
 * Means of death and items beyond the program's tables pass through name lists loaded at
 * construction and get small indexes of their own in each game. Chat is read apart, one game on
 * request.
 */
#include "store/game_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "model/tables.h"

#include "store/store_text.h"

namespace zrp::store {

namespace {

constexpr const char* kGameColumns = R"sql(
  server, map, game_type, frag_limit, capture_limit, time_limit,
  start_time, end_time, duration_minutes, is_team_game, is_tournament, is_ctf,
  is_one_flag_ctf, has_scores, has_chat, red_team_name, blue_team_name, red_score,
  blue_score, date, date_approximate, imported, ended_by, urban_terror, length_seconds,
  coalesce(server_key, '') AS server_key,
  coalesce((SELECT name FROM maps m WHERE m.map_id = games.map_id), map) AS map_shown)sql";
// A store of one server numbers its rows as the games database does; in a
// shared one a server's games are those of its key, by its own numbers.
std::string GamesSql(bool shared) {
  // Two numbers are told apart here: game_number is what the caller sees, row_id is what the other
  // tables refer to. In a shared store a server's game 3 may be row 57, and its players and kills
  // are then sought by 57. In a store of one server both are the same column.
  if (shared) {
    return std::string("SELECT server_game AS game_number, game_number AS row_id,") + kGameColumns +
           " FROM games WHERE server_key = :server AND server_game BETWEEN :first AND :last"
           " ORDER BY server_game";
  }
  return std::string("SELECT game_number, game_number AS row_id,") + kGameColumns +
         " FROM games WHERE game_number BETWEEN :first AND :last ORDER BY game_number";
}

// A player's counters are JSON objects in his game_players row, keyed by the
// mods row, the opponent's slot and the items row; the medals are a JSON
// array of their names. They are read here, not by SQLite's JSON functions:
// a table-valued function per counter and player costs most of the reading.
constexpr const char* kPlayers = R"sql(
SELECT gp.slot, gp.name, coalesce(p.merged_into, p.player_id) AS player_id, p.is_bot, gp.team,
  gp.model, gp.begin_time, gp.leave_time, gp.score, gp.ping, gp.flag_takes, gp.flag_captures,
  gp.flag_saves, gp.flag_losses, gp.bot_skill, gp.mods, gp.opponents, gp.items, gp.medals,
  gp.person, gp.seconds, gp.server_score,
  gp.damage_given, gp.damage_received, gp.armor_taken, gp.health_taken
FROM game_players gp JOIN players p ON p.player_id = gp.player_id
WHERE gp.game_number = :game_number ORDER BY gp.slot)sql";
constexpr const char* kKills = R"sql(
SELECT time, killer_slot, victim_slot, mod, killer_team, victim_team
FROM kills WHERE game_number = :game_number ORDER BY seq)sql";
constexpr const char* kWeapons = R"sql(
SELECT slot, weapon, shots, hits, kills, deaths
FROM game_player_weapons WHERE game_number = :game_number ORDER BY slot, weapon)sql";

bool IsSlot(std::int64_t slot) { return slot >= kFirstSlot && slot <= kLastSlot; }

// A plain cast: a value too large for T keeps its low bits and is not clamped, so 70000 as 16 bits
// without a sign becomes 4464. Times that must fit the record's 16 bits go through Held instead.
template <typename T>
T Narrow(std::int64_t value) {
  return static_cast<T>(value);
}

// A stored time in seconds as the record's 16 bits hold it.
std::uint16_t Held(std::int64_t seconds) {
  // The clamp comes before the cast, so that a stored -5 becomes 0 and not 4294967291.
  return HeldSeconds(static_cast<std::uint32_t>(std::clamp<std::int64_t>(seconds, 0, UINT32_MAX)));
}

}  // namespace

// The prepared statements of one reader, made once and used again for every game, so that the SQL
// is not compiled anew each time.
struct GameReader::Statements {
  Statements(Db& db, bool shared)
      : games(db, GamesSql(shared)),
        players(db, kPlayers),
        kills(db, kKills),
        weapons(db, kWeapons),
        hits(db,
             "SELECT attacker_slot, victim_slot, region, weapon, hits FROM hits "
             "WHERE game_number = ?1 ORDER BY attacker_slot, victim_slot, region, weapon"),
        assists(db,
                "SELECT time, assister_slot, killer_slot, victim_slot FROM assists "
                "WHERE game_number = ?1 ORDER BY seq"),
        rounds(db,
               "SELECT start_time, end_time, winner, winner_slot FROM rounds "
               "WHERE game_number = ?1 ORDER BY round"),
        captureTimes(db,
                     "SELECT time, slot, milliseconds FROM capture_times "
                     "WHERE game_number = ?1 ORDER BY seq"),
        flags(db,
              "SELECT slot, action FROM objective_events "
              "WHERE game_number = ?1 AND kind = 'flag' ORDER BY seq") {
    // Only this statement is left open between calls of Next; the others are reset before Next
    // returns.
    games.StreamRows();
  }
  // The first four are bound by name, the others by position. ReadUrbanTerror also reads its
  // columns by position, so a change to the order in one of those SELECT lists must be made there
  // too.
  Statement games, players, kills, weapons, hits, assists, rounds, captureTimes, flags;
};

namespace {

// The index of the foreign name of `row` in `names` (added when new), -1
// for a row that names nothing.
int ForeignIndex(const std::vector<std::pair<std::int64_t, std::string>>& table, std::int64_t row,
                 std::vector<std::string>& names) {
  // The binary search needs the table in ascending order of row, which the ORDER BY of the
  // constructor's queries provides.
  const auto at =
      std::lower_bound(table.begin(), table.end(), row,
                       [](const auto& entry, std::int64_t r) { return entry.first < r; });
  if (at == table.end() || at->first != row) return -1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == at->second) return static_cast<int>(i);
  }
  // A game's list stops at kMax names. For a further name the callers get -1 and leave its counter
  // or kill out, which also keeps the index, and index + 1, within the 8 bits that hold them.
  if (names.size() >= ForeignNames::kMax) return -1;
  names.push_back(at->second);
  return static_cast<int>(names.size() - 1);
}

// Reads the counter texts that the store writes: an object of integer keys
// ({"12":[1,0,2],"20":3}) to a number or an array of numbers, or an array of
// strings (the medals). What does not read as such ends the reading of that
// text; values past the third of an array are left out, missing ones are 0.
class CounterText {
 public:
  // Only a view is kept, so the text must outlive this object. Next makes one and uses it up
  // within a single expression, before the players statement steps on.
  explicit CounterText(std::string_view text) : text_(text) {}

  // Calls `each(key, values)` for every entry of an object.
  template <typename Each>
  void Entries(Each&& each) {
    // For {"12":[1,0,2],"20":3} this calls each(12, {1, 0, 2}) and each(20, {3, 0, 0}). Entries
    // are handed over as they are read, so those before a malformed place have been delivered
    // already.
    if (!Take('{')) return;
    if (Take('}')) return;
    for (;;) {
      std::string_view key;
      if (!String(&key) || !Take(':')) return;
      std::array<std::int64_t, 3> values{};
      if (Take('[')) {
        if (!Take(']')) {
          for (std::size_t n = 0;; ++n) {
            std::int64_t v;
            if (!Number(&v)) return;
            // A fourth and later value is still parsed, though not kept, because the reading has
            // to reach the closing bracket to find the next entry.
            if (n < values.size()) values[n] = v;
            if (Take(']')) break;
            if (!Take(',')) return;
          }
        }
      } else if (!Number(&values[0])) {
        return;
      }
      std::int64_t k;
      // A key that is no number loses only its own entry; the reading goes on with the next.
      if (ToInteger(key, &k)) each(k, values);
      if (Take('}')) return;
      if (!Take(',')) return;
    }
  }

  // Calls `each(text)` for every string of an array.
  template <typename Each>
  void Strings(Each&& each) {
    // An empty array ends here, since the loop below expects at least one string.
    if (!Take('[') || Take(']')) return;
    for (;;) {
      std::string_view text;
      if (!String(&text)) return;
      each(text);
      if (Take(']')) return;
      if (!Take(',')) return;
    }
  }

 private:
  void Blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r'))
      ++at_;
  }
  bool Take(char c) {
    Blanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // A string without escapes (the store writes none).
  bool String(std::string_view* out) {
    if (!Take('"')) return false;
    const std::size_t end = text_.find('"', at_);
    if (end == std::string_view::npos) return false;
    *out = text_.substr(at_, end - at_);
    at_ = end + 1;
    // With an escaped quote the search above stops at that quote and the text found ends in the
    // backslash. Refusing any backslash ends the reading there, rather than passing on half a
    // string.
    return out->find('\\') == std::string_view::npos;
  }
  bool Number(std::int64_t* out) {
    Blanks();
    // Takes the longest run of characters that can occur in a number and leaves the judgement to
    // ToInteger, which must use up the whole run: "1-2" is taken as one token and refused.
    std::size_t end = at_;
    while (end < text_.size() &&
           std::string_view("+-0123456789.eE").find(text_[end]) != std::string_view::npos)
      ++end;
    const bool ok = ToInteger(text_.substr(at_, end - at_), out);
    at_ = end;
    return ok;
  }
  // An integer, or a number with a fraction taken as its integer part.
  static bool ToInteger(std::string_view token, std::int64_t* out) {
    if (token.empty()) return false;
    const char* first = token.data();
    const char* last = first + token.size();
    auto [end, error] = std::from_chars(first, last, *out);
    // The whole token has to be used up: for "3.7" the integer parse stops at the point, so the
    // token is read again as a real and cut to 3. "1e3" gives 1000 in the same way.
    if (error == std::errc() && end == last) return true;
    double real;
    auto [realEnd, realError] = std::from_chars(first, last, real);
    // The bound lies just below 2^63, beyond which the cast to 64 bits would be undefined. Written
    // as a negated "less than", the test refuses NaN as well, which from_chars accepts as a real.
    if (realError != std::errc() || realEnd != last || !(std::fabs(real) < 9.2e18)) return false;
    *out = static_cast<std::int64_t>(real);
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// Finds the counters of this slot and name, or adds them as zeros. The reference points into the
// vector and the next addition may move it, so it has to be used at once and not kept.
std::array<std::int32_t, 3>& CounterOf(std::vector<ForeignCount>& counts, std::int32_t slot,
                                       int name) {
  for (ForeignCount& c : counts) {
    if (c.slot == slot && c.name == name) return c.counts;
  }
  counts.push_back({slot, static_cast<std::uint8_t>(name), {}});
  return counts.back().counts;
}

}  // namespace

GameReader::GameReader(Store& store, std::uint32_t last, std::uint32_t first)
    : store_(store),
      last_(last),
      first_(first),
      s_(std::make_unique<Statements>(store.db(), store.shared())) {
  // The rows above the program's tables name what a log had and the tables
  // lack; they are few.
  Statement mods(store.db(), "SELECT mod, name FROM mods WHERE mod > ?1 ORDER BY mod");
  // Rows up to kModCount are the program's own and go by number. The ones above are loaded in
  // ascending order, which the search in ForeignIndex relies on.
  mods.Bind(1, std::int64_t{kModCount});
  while (mods.Step()) modNames_.emplace_back(mods.Int(0), mods.Text(1));
  Statement items(store.db(), "SELECT item, class_name FROM items WHERE item > ?1 ORDER BY item");
  items.Bind(1, std::int64_t{kItemCount});
  while (items.Step()) itemNames_.emplace_back(items.Int(0), items.Text(1));
}

// Defined here, where Statements is a complete type: the unique_ptr that holds it needs the full
// definition to delete it.
GameReader::~GameReader() = default;

// Uses the same range and server condition as GamesSql, so that it counts the games Next will give
// while the store stays unchanged. It has a statement of its own and does not move the cursor.
std::uint32_t GameReader::Count() {
  const bool shared = store_.shared();
  Statement count(store_.db(),
                  shared ? "SELECT count(*) FROM games WHERE server_key = ?3 AND server_game "
                           "BETWEEN ?2 AND ?1"
                         : "SELECT count(*) FROM games WHERE game_number BETWEEN ?2 AND ?1");
  count.Bind(1, static_cast<std::int64_t>(last_)).Bind(2, static_cast<std::int64_t>(first_));
  // Only the SQL of a shared store has a third parameter.
  if (shared) count.Bind(3, std::string_view(store_.serverKey()));
  return count.Step() ? static_cast<std::uint32_t>(count.Int(0)) : 0;
}

// Gives the next game of the range, in ascending order of number, or false when there is none
// left; `out` is then still as the call before left it.
bool GameReader::Next(StoredGame& out) {
  Statement& g = s_->games;
  // The range is bound on the first call only. The statement is not reset afterwards, so each Step
  // goes on from the game before.
  if (!started_) {
    g.Bind("last", static_cast<std::int64_t>(last_))
        .Bind("first", static_cast<std::int64_t>(first_));
    if (store_.shared()) g.Bind("server", std::string_view(store_.serverKey()));
    started_ = true;
  }
  if (!g.Step()) return false;

  out.number = static_cast<std::uint32_t>(g.Int("game_number"));
  // From here on the game's other rows are sought by this number, not by out.number, which in a
  // shared store is only the server's own count.
  const std::int64_t rowId = g.Int("row_id");
  GameRecord& game = out.record;
  ResetGame(game);
  game.serverName = LogBytes(g.TextView("server"));
  game.mapName = LogBytes(g.TextView("map"));
  out.mapShown = LogBytes(g.TextView("map_shown"));
  out.serverKey = g.TextView("server_key");
  game.gameType = GameTypeOfStored(g.TextView("game_type"));
  game.fragLimit = LogBytes(g.TextView("frag_limit"));
  game.captureLimit = LogBytes(g.TextView("capture_limit"));
  game.timeLimit = LogBytes(g.TextView("time_limit"));
  game.fullStartTime = Narrow<std::uint32_t>(g.Int("start_time"));
  game.fullEndTime = Narrow<std::uint32_t>(g.Int("end_time"));
  // The record holds each time twice: in full seconds, and in 16 bits for the fields that are that
  // narrow. The span below is taken from the full ones.
  game.startTime = Held(game.fullStartTime);
  game.endTime = Held(game.fullEndTime);
  game.durationMinutes = Held(g.Int("duration_minutes"));
  // An end before the start gives 0. Without the test the unsigned difference would wrap: 600 -
  // 900 would be 4294966996 seconds.
  const std::uint32_t span =
      game.fullEndTime >= game.fullStartTime ? game.fullEndTime - game.fullStartTime : 0;
  out.lengthSeconds =
      g.IsNull("length_seconds") ? span : Narrow<std::uint32_t>(g.Int("length_seconds"));
  game.isTeamGame = g.Int("is_team_game") != 0;
  game.isTournament = g.Int("is_tournament") != 0;
  game.isCTF = g.Int("is_ctf") != 0;
  game.isOneFlagCTF = g.Int("is_one_flag_ctf") != 0;
  game.hasScores = g.Int("has_scores") != 0;
  game.hasChatLog = g.Int("has_chat") != 0;
  game.teamNames[1] = LogBytes(g.TextView("red_team_name"));
  game.teamNames[2] = LogBytes(g.TextView("blue_team_name"));
  out.redScore.reset();
  out.blueScore.reset();
  // NULL means that no score is known, which must stay distinct from a score of 0.
  if (!g.IsNull("red_score")) out.redScore = Narrow<std::int32_t>(g.Int("red_score"));
  if (!g.IsNull("blue_score")) out.blueScore = Narrow<std::int32_t>(g.Int("blue_score"));
  out.date = g.TextView("date");
  out.dateApproximate = g.Int("date_approximate") != 0;
  out.imported = g.Int("imported") != 0;
  out.endedBy = g.IsNull("ended_by") ? std::string_view() : g.TextView("ended_by");
  out.urbanTerror = g.Int("urban_terror") != 0;
  // The loop over the players writes only the slots that have a row, so the other slots would
  // otherwise keep the names, numbers and damage of the game read before.
  for (std::string& name : out.names) name.clear();
  out.playerIds.fill(0);
  out.bots.fill(false);
  out.persons.fill(0);
  out.seconds.fill(std::nullopt);
  out.serverScores.fill(std::nullopt);
  out.kills.clear();
  out.accuracy.clear();
  for (std::optional<DamageRow>& damage : out.damage) damage.reset();
  out.foreignMods.clear();
  out.foreignItems.clear();
  out.modCounts.clear();
  out.itemCounts.clear();

  const std::int64_t n = rowId;
  Statement& p = s_->players;
  p.Bind("game_number", n);
  while (p.Step()) {
    const std::int64_t slot = p.Int("slot");
    // The slot indexes fixed arrays, so a row outside kFirstSlot to kLastSlot is passed over.
    if (!IsSlot(slot)) continue;
    const auto at = static_cast<int>(slot);
    PlayerRecord& r = game.players[at];
    const auto s = static_cast<std::size_t>(slot);
    r.inUse = 1;
    out.names[s] = LogBytes(p.TextView("name"));
    r.name = out.names[s];
    out.playerIds[s] = p.Int("player_id");
    // A bot is told by the player's own row or by a skill stored for this game; either is enough.
    out.bots[s] = p.Int("is_bot") != 0 || !p.IsNull("bot_skill");
    r.team = Narrow<std::uint8_t>(p.Int("team"));
    r.model = LogBytes(p.TextView("model"));
    r.beginTime = Held(p.Int("begin_time"));
    r.leaveTime = Held(p.Int("leave_time"));
    r.score = Narrow<std::int16_t>(p.Int("score"));
    r.ping = Narrow<std::int16_t>(p.Int("ping"));
    r.flagTakes = Narrow<std::uint16_t>(p.Int("flag_takes"));
    r.flagCaptures = Narrow<std::uint16_t>(p.Int("flag_captures"));
    r.flagSaves = Narrow<std::uint16_t>(p.Int("flag_saves"));
    r.flagLosses = Narrow<std::uint16_t>(p.Int("flag_losses"));
    if (p.IsNull("person")) {
      // Stored before persons: the slot's times as the row gives them.
      const std::int64_t begin = p.Int("begin_time"), leave = p.Int("leave_time");
      // A begin of 0 stands for no begin. Begin 30 and leave 90 give 60 s; no begin, or a leave
      // before the begin, gives 0 s.
      out.seconds[s] = Narrow<std::int32_t>(begin != 0 && leave >= begin ? leave - begin : 0);
    } else {
      out.persons[s] = Narrow<int>(p.Int("person"));
      // A row with a person but no seconds leaves the time unknown, not 0.
      if (!p.IsNull("seconds")) out.seconds[s] = Narrow<std::int32_t>(p.Int("seconds"));
    }
    if (!p.IsNull("server_score"))
      out.serverScores[s] = Narrow<std::int32_t>(p.Int("server_score"));
    // damage_given stands for all four columns: when it is NULL the slot has no damage row, and
    // the other three are read without a test of their own.
    if (!p.IsNull("damage_given")) {
      out.damage[s] = DamageRow{Narrow<std::int32_t>(p.Int("damage_given")),
                                Narrow<std::int32_t>(p.Int("damage_received")),
                                Narrow<std::int32_t>(p.Int("armor_taken")),
                                Narrow<std::int32_t>(p.Int("health_taken"))};
    }

    CounterText(p.TextView("mods"))
        .Entries([&](std::int64_t mod, const std::array<std::int64_t, 3>& v) {
          if (mod < 1) return;
          // Numbers from 1 to kModCount index the record's arrays directly. A higher one is turned
          // into its name and counted under the name's index in this game; one that ForeignIndex
          // cannot place is dropped.
          if (mod > kModCount) {
            const int name = ForeignIndex(modNames_, mod, out.foreignMods);
            if (name >= 0) {
              CounterOf(out.modCounts, at, name) = {Narrow<std::int32_t>(v[0]),
                                                    Narrow<std::int32_t>(v[1]),
                                                    Narrow<std::int32_t>(v[2])};
            }
            return;
          }
          const auto m = static_cast<int>(mod);
          r.killsByMod[m] = Narrow<std::int16_t>(v[0]);
          r.deathsByMod[m] = Narrow<std::int16_t>(v[1]);
          r.suicidesByMod[m] = Narrow<std::int16_t>(v[2]);
        });
    CounterText(p.TextView("opponents"))
        .Entries([&](std::int64_t other, const std::array<std::int64_t, 3>& v) {
          // The world is allowed as an opponent, hence the lower bound of kWorldSlot and not
          // kFirstSlot. Of the three values only kills and deaths are used.
          if (other < kWorldSlot || other > kLastSlot) return;
          r.killsByPlayer[static_cast<int>(other)] = Narrow<std::uint16_t>(v[0]);
          r.deathsByPlayer[static_cast<int>(other)] = Narrow<std::uint16_t>(v[1]);
        });
    CounterText(p.TextView("items"))
        .Entries([&](std::int64_t item, const std::array<std::int64_t, 3>& v) {
          if (item < 1) return;
          if (item > kItemCount) {
            const int name = ForeignIndex(itemNames_, item, out.foreignItems);
            // Pickups have a single number, stored without an array: "20":3 arrives as v[0] = 3,
            // and the other two counters stay 0.
            if (name >= 0) CounterOf(out.itemCounts, at, name)[0] = Narrow<std::int32_t>(v[0]);
            return;
          }
          r.itemPickups[static_cast<int>(item)] = Narrow<std::uint16_t>(v[0]);
        });
    CounterText(p.TextView("medals")).Strings([&](std::string_view name) {
      // A result of 0 is taken as no medal, so a name that gives it is skipped. Each medal is set
      // to 1, however often its name is listed.
      if (const int medal = MedalOfStoreKey(name)) r.medals[medal] = 1;
    });
  }
  // SQLite takes new bindings only on a statement that has been reset, so without this the Bind
  // for the next game would fail.
  p.Reset();

  Statement& k = s_->kills;
  k.Bind("game_number", n);
  // Many rows a game: the columns are looked up once.
  const int time = k.Column("time"), killer = k.Column("killer_slot"),
            victim = k.Column("victim_slot"), modColumn = k.Column("mod"),
            killerTeam = k.Column("killer_team"), victimTeam = k.Column("victim_team");
  while (k.Step()) {
    KillEvent e;
    e.time = Narrow<std::uint32_t>(k.Int(time));
    e.killer = Narrow<std::int32_t>(k.Int(killer));
    e.victim = Narrow<std::int32_t>(k.Int(victim));
    const std::int64_t mod = k.Int(modColumn);
    // ForeignIndex works on the same list that the players' counters filled above, so a kill and a
    // counter of one name share an index. It is stored plus 1, because 0 in `foreign` means a row
    // of the program's table: the first foreign name gives 1, and `mod` stays 0.
    if (mod > kModCount) {
      const int name = ForeignIndex(modNames_, mod, out.foreignMods);
      // A kill whose means of death has no name or no room in the list is left out as a whole.
      if (name < 0) continue;
      e.foreign = static_cast<std::uint8_t>(name + 1);
    } else {
      e.mod = Narrow<std::uint8_t>(mod);
    }
    // NULL becomes -1, for a killer that is no player slot; 0 would mean a player without a team.
    e.killerTeam = k.IsNull(killerTeam) ? std::int8_t{-1} : Narrow<std::int8_t>(k.Int(killerTeam));
    e.victimTeam = k.IsNull(victimTeam) ? std::int8_t{-1} : Narrow<std::int8_t>(k.Int(victimTeam));
    out.kills.push_back(e);
  }
  k.Reset();

  Statement& w = s_->weapons;
  w.Bind("game_number", n);
  // The limit bounds the rows kept, not the rows read: one with an invalid slot does not count
  // towards it. The loop can therefore stop with rows left, and the Reset below ends the query in
  // that case too.
  while (w.Step() && out.accuracy.size() < GameExtras::kMaxAccuracy) {
    const std::int64_t slot = w.Int("slot");
    if (!IsSlot(slot)) continue;
    AccuracyRow& row = out.accuracy.emplace_back();
    row.slot = Narrow<std::int32_t>(slot);
    row.weapon = w.TextView("weapon");
    row.shots = Narrow<std::int32_t>(w.Int("shots"));
    row.hits = Narrow<std::int32_t>(w.Int("hits"));
    row.kills = Narrow<std::int32_t>(w.Int("kills"));
    row.deaths = Narrow<std::int32_t>(w.Int("deaths"));
  }
  w.Reset();
  ReadUrbanTerror(n, out);
  return true;
}

// Fills the lists of Urban Terror's events for the games row `n`. It runs for every game, so that
// one without such rows ends up with empty lists and not with those of the game before.
void GameReader::ReadUrbanTerror(std::int64_t n, StoredGame& out) {
  out.hits.clear();
  out.assists.clear();
  out.rounds.clear();
  out.captureTimes.clear();
  Statement& h = s_->hits;
  h.Bind(1, n);
  while (h.Step()) {
    HitCount& hit = out.hits.emplace_back();
    hit.attacker = Narrow<std::int32_t>(h.Int(0));
    hit.victim = Narrow<std::int32_t>(h.Int(1));
    hit.region = LogBytes(h.TextView(2));
    hit.weapon = Narrow<std::int32_t>(h.Int(3));
    hit.hits = Narrow<std::int32_t>(h.Int(4));
  }
  h.Reset();
  Statement& a = s_->assists;
  a.Bind(1, n);
  while (a.Step()) {
    out.assists.push_back({Narrow<std::uint32_t>(a.Int(0)), Narrow<std::int32_t>(a.Int(1)),
                           Narrow<std::int32_t>(a.Int(2)), Narrow<std::int32_t>(a.Int(3))});
  }
  a.Reset();
  Statement& r = s_->rounds;
  r.Bind(1, n);
  while (r.Step()) {
    RoundRow& round = out.rounds.emplace_back();
    round.start = Narrow<std::uint32_t>(r.Int(0));
    // A round still open when the game ended has no end time, and its `end` stays unset.
    if (!r.IsNull(1)) round.end = Narrow<std::uint32_t>(r.Int(1));
    if (!r.IsNull(2)) round.winner = LogBytes(r.TextView(2));
    round.winnerSlot = r.IsNull(3) ? -1 : Narrow<std::int32_t>(r.Int(3));
  }
  r.Reset();
  Statement& c = s_->captureTimes;
  c.Bind(1, n);
  while (c.Step()) {
    out.captureTimes.push_back({Narrow<std::uint32_t>(c.Int(0)), Narrow<std::int32_t>(c.Int(1)),
                                Narrow<std::int32_t>(c.Int(2))});
  }
  c.Reset();
  out.flagActions.clear();
  Statement& f = s_->flags;
  f.Bind(1, n);
  // The query picks only the events of kind 'flag', in the order they were stored, and of these
  // just the slot and the action are kept.
  while (f.Step()) {
    FlagAction& flag = out.flagActions.emplace_back();
    // NULL becomes -1: no player did it, as when a flag goes home by itself.
    flag.slot = f.IsNull(0) ? -1 : Narrow<std::int32_t>(f.Int(0));
    flag.action = LogBytes(f.TextView(1));
  }
  f.Reset();
}

// Chat rows refer to the games row. In a shared store the caller's number is the server's own, so
// the query goes through games to find the row; in a store of one server the number is the row's
// already.
ChatReader::ChatReader(Store& store)
    : query_(std::make_unique<Statement>(
          store.db(), store.shared()
                          ? "SELECT c.time, c.slot, c.name, c.text, c.team FROM chat c "
                            "JOIN games g ON g.game_number = c.game_number "
                            "WHERE g.server_key = :server AND g.server_game = :game_number "
                            "ORDER BY c.seq"
                          : "SELECT time, slot, name, text, team FROM chat WHERE "
                            "game_number = :game_number ORDER BY seq")),
      server_(store.shared() ? store.serverKey() : std::string()) {}

ChatReader::~ChatReader() = default;

// Replaces the content of `chat` with the lines of one game, in stored order; a game without chat
// gives an empty list. The statement is reset at the end, so games can be asked for in any order
// and more than once.
void ChatReader::Read(std::uint32_t number, std::vector<ChatEvent>& chat) {
  chat.clear();
  Statement& c = *query_;
  c.Bind("game_number", static_cast<std::int64_t>(number));
  // server_ is left empty for a store of one server, whose SQL has no :server parameter to bind.
  if (!server_.empty()) c.Bind("server", std::string_view(server_));
  while (c.Step()) {
    ChatEvent& line = chat.emplace_back();
    line.time = Narrow<std::uint32_t>(c.Int("time"));
    line.slot = c.IsNull("slot") ? -1 : Narrow<std::int32_t>(c.Int("slot"));
    line.name = LogBytes(c.TextView("name"));
    line.text = LogBytes(c.TextView("text"));
    line.team = c.Int("team") != 0;
  }
  c.Reset();
}

}  // namespace zrp::store
