#include "store/game_reader.h"

#include <string_view>

#include "model/tables.h"

namespace zrp::store {

namespace {

constexpr const char* kGames = R"sql(
SELECT game_number, server, map, game_type, frag_limit, capture_limit, time_limit,
  start_time, end_time, duration_minutes, is_team_game, is_tournament, is_ctf,
  is_one_flag_ctf, has_scores, has_chat, red_team_name, blue_team_name, red_score,
  blue_score, date, date_approximate, imported
FROM games WHERE game_number BETWEEN ?2 AND ?1 ORDER BY game_number)sql";

constexpr const char* kPlayers = R"sql(
SELECT gp.slot, gp.name, coalesce(p.merged_into, p.player_id), p.is_bot, gp.team, gp.model,
  gp.begin_time, gp.leave_time, gp.score, gp.ping, gp.flag_takes, gp.flag_captures,
  gp.flag_saves, gp.flag_losses, gp.bot_skill
FROM game_players gp JOIN players p ON p.player_id = gp.player_id
WHERE gp.game_number = ?1 ORDER BY gp.slot)sql";

// A player's counters are JSON objects in his game_players row, keyed by the
// ModTable row, the opponent's slot and the ItemTable row; the medals are a
// JSON array of their names.
constexpr const char* kMods = R"sql(
SELECT gp.slot, CAST(j.key AS INTEGER), j.value ->> 0, j.value ->> 1, j.value ->> 2
FROM game_players gp, json_each(gp.mods) j WHERE gp.game_number = ?1)sql";
constexpr const char* kOpponents = R"sql(
SELECT gp.slot, CAST(j.key AS INTEGER), j.value ->> 0, j.value ->> 1
FROM game_players gp, json_each(gp.opponents) j WHERE gp.game_number = ?1)sql";
constexpr const char* kItems = R"sql(
SELECT gp.slot, CAST(j.key AS INTEGER), j.value
FROM game_players gp, json_each(gp.items) j WHERE gp.game_number = ?1)sql";
constexpr const char* kMedals = R"sql(
SELECT gp.slot, j.value FROM game_players gp, json_each(gp.medals) j WHERE gp.game_number = ?1)sql";
constexpr const char* kKills = R"sql(
SELECT time, killer_slot, victim_slot, mod, killer_team, victim_team
FROM kills WHERE game_number = ?1 ORDER BY seq)sql";

// In MedalTable order, as the store writes them.
constexpr std::string_view kMedalNames[kMedalCount] = {"ctf", "eff", "bfg", "gau", "rail", "god"};

bool IsSlot(std::int64_t slot) { return slot >= kFirstSlot && slot <= kLastSlot; }

template <typename T>
T Narrow(std::int64_t value) {
  return static_cast<T>(value);
}

}  // namespace

struct GameReader::Statements {
  explicit Statements(SqliteDb& db)
      : games(db, kGames),
        players(db, kPlayers),
        mods(db, kMods),
        opponents(db, kOpponents),
        items(db, kItems),
        medals(db, kMedals),
        kills(db, kKills) {}
  Statement games, players, mods, opponents, items, medals, kills;
};

GameReader::GameReader(Store& store, std::uint32_t last, std::uint32_t first)
    : store_(store), last_(last), first_(first), s_(std::make_unique<Statements>(store.db())) {}

GameReader::~GameReader() = default;

std::uint32_t GameReader::Count() {
  Statement count(store_.db(), "SELECT count(*) FROM games WHERE game_number BETWEEN ?2 AND ?1");
  count.Bind(1, static_cast<std::int64_t>(last_)).Bind(2, static_cast<std::int64_t>(first_));
  return count.Step() ? static_cast<std::uint32_t>(count.Int(0)) : 0;
}

bool GameReader::Next(StoredGame& out) {
  Statement& g = s_->games;
  if (!started_) {
    g.Bind(1, static_cast<std::int64_t>(last_)).Bind(2, static_cast<std::int64_t>(first_));
    started_ = true;
  }
  if (!g.Step()) return false;

  out.number = static_cast<std::uint32_t>(g.Int(0));
  GameRecord& game = out.record;
  ResetGame(game);
  game.serverName = g.Text(1);
  game.mapName = g.Text(2);
  game.gameType = g.Text(3);
  game.fragLimit = g.Text(4);
  game.captureLimit = g.Text(5);
  game.timeLimit = g.Text(6);
  game.startTime = Narrow<std::uint16_t>(g.Int(7));
  game.endTime = Narrow<std::uint16_t>(g.Int(8));
  game.durationMinutes = Narrow<std::uint16_t>(g.Int(9));
  game.isTeamGame = g.Int(10) != 0;
  game.isTournament = g.Int(11) != 0;
  game.isCTF = g.Int(12) != 0;
  game.isOneFlagCTF = g.Int(13) != 0;
  game.hasScores = g.Int(14) != 0;
  game.hasChatLog = g.Int(15) != 0;
  game.teamNames[1] = g.Text(16);
  game.teamNames[2] = g.Text(17);
  out.redScore.reset();
  out.blueScore.reset();
  if (!g.IsNull(18)) out.redScore = Narrow<std::int32_t>(g.Int(18));
  if (!g.IsNull(19)) out.blueScore = Narrow<std::int32_t>(g.Int(19));
  out.date = g.IsNull(20) ? std::string() : g.Text(20);
  out.dateApproximate = g.Int(21) != 0;
  out.imported = g.Int(22) != 0;
  for (std::string& name : out.names) name.clear();
  out.playerIds.fill(0);
  out.bots.fill(false);
  out.kills.clear();

  const auto n = static_cast<std::int64_t>(out.number);
  Statement& p = s_->players;
  p.Bind(1, n);
  while (p.Step()) {
    const std::int64_t slot = p.Int(0);
    if (!IsSlot(slot)) continue;
    PlayerRecord& r = game.players[static_cast<int>(slot)];
    const auto s = static_cast<std::size_t>(slot);
    r.inUse = 1;
    out.names[s] = p.Text(1);
    r.name = out.names[s];
    out.playerIds[s] = p.Int(2);
    out.bots[s] = p.Int(3) != 0 || !p.IsNull(14);
    r.team = Narrow<std::uint8_t>(p.Int(4));
    r.model = p.Text(5);
    r.beginTime = Narrow<std::uint16_t>(p.Int(6));
    r.leaveTime = Narrow<std::uint16_t>(p.Int(7));
    r.score = Narrow<std::int16_t>(p.Int(8));
    r.ping = Narrow<std::int16_t>(p.Int(9));
    r.flagTakes = Narrow<std::uint16_t>(p.Int(10));
    r.flagCaptures = Narrow<std::uint16_t>(p.Int(11));
    r.flagSaves = Narrow<std::uint16_t>(p.Int(12));
    r.flagLosses = Narrow<std::uint16_t>(p.Int(13));
  }
  p.Reset();

  Statement& m = s_->mods;
  m.Bind(1, n);
  while (m.Step()) {
    const auto mod = static_cast<int>(m.Int(1));
    if (!IsSlot(m.Int(0)) || mod < 1 || mod > kModCount) continue;
    PlayerRecord& r = game.players[static_cast<int>(m.Int(0))];
    r.killsByMod[mod] = Narrow<std::int16_t>(m.Int(2));
    r.deathsByMod[mod] = Narrow<std::int16_t>(m.Int(3));
    r.suicidesByMod[mod] = Narrow<std::int16_t>(m.Int(4));
  }
  m.Reset();

  Statement& o = s_->opponents;
  o.Bind(1, n);
  while (o.Step()) {
    const std::int64_t other = o.Int(1);
    if (!IsSlot(o.Int(0)) || other < kWorldSlot || other > kLastSlot) continue;
    PlayerRecord& r = game.players[static_cast<int>(o.Int(0))];
    r.killsByPlayer[static_cast<int>(other)] = Narrow<std::uint16_t>(o.Int(2));
    r.deathsByPlayer[static_cast<int>(other)] = Narrow<std::uint16_t>(o.Int(3));
  }
  o.Reset();

  Statement& it = s_->items;
  it.Bind(1, n);
  while (it.Step()) {
    const auto item = static_cast<int>(it.Int(1));
    if (!IsSlot(it.Int(0)) || item < 1 || item > kItemCount) continue;
    game.players[static_cast<int>(it.Int(0))].itemPickups[item] = Narrow<std::uint16_t>(it.Int(2));
  }
  it.Reset();

  Statement& md = s_->medals;
  md.Bind(1, n);
  while (md.Step()) {
    if (!IsSlot(md.Int(0))) continue;
    const std::string name = md.Text(1);
    for (int k = 1; k <= kMedalCount; ++k) {
      if (kMedalNames[k - 1] == name) game.players[static_cast<int>(md.Int(0))].medals[k] = 1;
    }
  }
  md.Reset();

  Statement& k = s_->kills;
  k.Bind(1, n);
  while (k.Step()) {
    KillEvent e;
    e.time = Narrow<std::uint16_t>(k.Int(0));
    e.killer = Narrow<std::int32_t>(k.Int(1));
    e.victim = Narrow<std::int32_t>(k.Int(2));
    e.mod = Narrow<std::uint8_t>(k.Int(3));
    e.killerTeam = k.IsNull(4) ? std::int8_t{-1} : Narrow<std::int8_t>(k.Int(4));
    e.victimTeam = k.IsNull(5) ? std::int8_t{-1} : Narrow<std::int8_t>(k.Int(5));
    out.kills.push_back(e);
  }
  k.Reset();
  return true;
}

ChatReader::ChatReader(Store& store)
    : query_(std::make_unique<Statement>(
          store.db(), "SELECT time, slot, name, text, team FROM chat WHERE game_number = ?1 ORDER BY seq")) {}

ChatReader::~ChatReader() = default;

void ChatReader::Read(std::uint32_t number, std::vector<ChatEvent>& chat) {
  chat.clear();
  Statement& c = *query_;
  c.Bind(1, static_cast<std::int64_t>(number));
  while (c.Step()) {
    ChatEvent& line = chat.emplace_back();
    line.time = Narrow<std::uint16_t>(c.Int(0));
    line.slot = c.IsNull(1) ? -1 : Narrow<std::int32_t>(c.Int(1));
    line.name = c.Text(2);
    line.text = c.Text(3);
    line.team = c.Int(4) != 0;
  }
  c.Reset();
}

}  // namespace zrp::store
