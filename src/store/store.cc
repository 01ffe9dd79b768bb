#include "store/store.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <initializer_list>

#include "model/tables.h"
#include "store/player_key.h"
#include "store/store_schema.h"

namespace zrp::store {

namespace {

constexpr const char* kInsertGame = R"sql(
INSERT INTO games (game_number, log_id, first_line, last_line, server, map, game_type,
  frag_limit, capture_limit, time_limit, start_time, end_time, duration_minutes,
  is_team_game, is_tournament, is_ctf, is_one_flag_ctf, has_scores, has_chat,
  red_team_name, blue_team_name, red_score, blue_score, date, date_source,
  date_approximate, imported, first_byte, last_byte)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18,
  ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29))sql";

constexpr const char* kUpsertPlayer = R"sql(
INSERT INTO players (key, name, guid, is_bot) VALUES (?1, ?2, ?3, ?4)
ON CONFLICT (key) DO UPDATE SET name = excluded.name,
  guid = coalesce(excluded.guid, guid), is_bot = max(is_bot, excluded.is_bot)
RETURNING player_id)sql";

constexpr const char* kInsertGamePlayer = R"sql(
INSERT INTO game_players (game_number, slot, player_id, name, team, model, bot_skill,
  begin_time, leave_time, score, ping, kills, deaths, suicides, flag_takes,
  flag_captures, flag_saves, flag_losses, damage_given, damage_received,
  armor_taken, health_taken, mods, opponents, items, medals)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17,
  ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26))sql";

constexpr const char* kInsertWeapon =
    "INSERT OR REPLACE INTO game_player_weapons (game_number, slot, weapon, shots, hits, kills, "
    "deaths) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
// The row of a means of death or an item that the program's tables lack:
// rows above the program's own, named as the log names them (the label is
// the site's to choose), made when new.
constexpr const char* kFindMod = "SELECT mod FROM mods WHERE name = ?1";
constexpr const char* kAddMod =
    "INSERT INTO mods (mod, name, display_name) SELECT max(coalesce(max(mod), 0), ?2) + 1, ?1, ?1 "
    "FROM mods RETURNING mod";
constexpr const char* kFindItem = "SELECT item FROM items WHERE class_name = ?1";
constexpr const char* kAddItem =
    "INSERT INTO items (item, class_name, display_name) "
    "SELECT max(coalesce(max(item), 0), ?2) + 1, ?1, ?1 FROM items RETURNING item";

constexpr const char* kInsertChat =
    "INSERT INTO chat (game_number, seq, time, slot, name, text, team) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
// Kill events go in by kKillBatch rows per statement, the rest one by one.
constexpr int kKillColumns = 8;
constexpr int kKillBatch = 32;

std::string KillInsert(int rows) {
  std::string sql =
      "INSERT INTO kills (game_number, seq, time, killer_slot, victim_slot, mod, killer_team, "
      "victim_team) VALUES ";
  for (int row = 0; row < rows; ++row) {
    if (row > 0) sql += ',';
    sql += '(';
    for (int column = 1; column <= kKillColumns; ++column) {
      if (column > 1) sql += ',';
      sql += '?';
      sql += std::to_string(row * kKillColumns + column);
    }
    sql += ')';
  }
  return sql;
}

// The medal names of the medals arrays, in MedalTable order.
constexpr const char* kMedalNames[kMedalCount] = {"ctf", "eff", "bfg", "gau", "rail", "god"};

std::string DateText(const GameDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day,
                date.hour, date.minute, date.second);
  return text;
}

// Builds the JSON texts of a player's counters. Keys are the program's own
// identifiers (MOD_ROCKET, weapon_shotgun, slot numbers): nothing to escape.
class Json {
 public:
  void Open(char bracket) {
    text_.clear();
    text_.push_back(bracket);
    first_ = true;
  }
  void Key(long long key) {
    Separate();
    text_.push_back('"');
    Number(key);
    text_.append("\":");
  }
  void Number(long long value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text_.append(digits, static_cast<std::size_t>(end - digits));
  }
  void Numbers(std::initializer_list<long long> values) {
    text_.push_back('[');
    bool first = true;
    for (long long value : values) {
      if (!first) text_.push_back(',');
      first = false;
      Number(value);
    }
    text_.push_back(']');
  }
  void String(std::string_view value) {
    Separate();
    text_.push_back('"');
    text_.append(value);
    text_.push_back('"');
  }
  std::string_view Close(char bracket) {
    text_.push_back(bracket);
    return text_;
  }

 private:
  void Separate() {
    if (!first_) text_.push_back(',');
    first_ = false;
  }
  std::string text_;
  bool first_ = true;
};

template <typename Array>
std::int64_t Sum(const Array& values, int from, int to) {
  std::int64_t sum = 0;
  for (int i = from; i <= to; ++i) sum += values[i];
  return sum;
}

}  // namespace

const char* DateSourceName(DateSource source) {
  switch (source) {
    case DateSource::kServerTime: return "ServerTime";
    case DateSource::kTimestamp: return "g_timestamp";
    case DateSource::kEpoch: return "epoch";
    case DateSource::kRunClock: return "run";
  }
  return "run";
}

struct Store::Statements {
  explicit Statements(SqliteDb& db)
      : game(db, kInsertGame),
        player(db, kUpsertPlayer),
        gamePlayer(db, kInsertGamePlayer),
        weapon(db, kInsertWeapon),
        kill(db, KillInsert(1)),
        kills(db, KillInsert(kKillBatch)),
        findMod(db, kFindMod),
        addMod(db, kAddMod),
        findItem(db, kFindItem),
        addItem(db, kAddItem),
        chat(db, kInsertChat) {}
  Statement game, player, gamePlayer, weapon, kill, kills, findMod, addMod, findItem, addItem, chat;
  std::vector<std::int64_t> modRows, itemRows;  // of the game's foreign names
  Json json;
};

Store::Store(FileSystem& fs, const std::string& path, std::recursive_mutex* turn)
    : db_(fs, path, turn) {
  Prepare();
}

Store::Store(const std::string& path) : db_(path) { Prepare(); }

void Store::Prepare() {
  // WAL: readers see the last commit while a run writes. FULL: a commit
  // reaches the disk before the games database's count does.
  db_.Exec("PRAGMA journal_mode = WAL");
  db_.Exec("PRAGMA synchronous = FULL");
  db_.Exec("PRAGMA foreign_keys = ON");
  UpgradeSchema(db_);
}

Store::~Store() = default;

Store::Statements& Store::statements() {
  if (!statements_) statements_ = std::make_unique<Statements>(db_);
  return *statements_;
}

std::uint32_t Store::LastGame() {
  Statement last(db_, "SELECT coalesce(max(game_number), 0) FROM games");
  return last.Step() ? static_cast<std::uint32_t>(last.Int(0)) : 0;
}

void Store::DeleteGamesAbove(std::uint32_t count) {
  Transaction transaction(db_);
  // The per-game tables go with their game (ON DELETE CASCADE).
  Statement remove(db_, "DELETE FROM games WHERE game_number > ?1");
  remove.Bind(1, static_cast<std::int64_t>(count)).Run();
  // Players that only those games had, unless an alias names them.
  db_.Exec(
      "DELETE FROM players WHERE player_id NOT IN (SELECT player_id FROM game_players) "
      "AND player_id NOT IN (SELECT merged_into FROM players WHERE merged_into IS NOT NULL)");
  transaction.Commit();
}

void Store::ApplyAliases(const std::vector<AliasLine>& lines) {
  Transaction transaction(db_);
  db_.Exec("UPDATE players SET merged_into = NULL WHERE merged_into IS NOT NULL");
  Statement target(db_,
                   "INSERT INTO players (key, name) VALUES (?1, ?2) "
                   "ON CONFLICT (key) DO UPDATE SET name = excluded.name RETURNING player_id");
  Statement merge(db_, "UPDATE players SET merged_into = ?1 WHERE key = ?2 AND player_id != ?1");
  for (const AliasLine& line : lines) {
    target.Bind(1, line.key).Bind(2, line.shownName);
    if (!target.Step()) continue;
    std::int64_t id = target.Int(0);
    target.Reset();
    for (const std::string& alias : line.aliases) merge.Bind(1, id).Bind(2, alias).Run();
  }
  transaction.Commit();
}

void Store::Begin() {
  if (!transaction_) transaction_ = std::make_unique<Transaction>(db_);
}

void Store::Commit(bool final) {
  if (!transaction_) return;
  // The index of the players' games is made at the end of the first run that
  // writes games: kept up while a long log is written, its random inserts
  // alone would double the store's writing (each dirties a page of an index
  // larger than the cache). Later runs keep it up; they add few games.
  if (final)
    db_.Exec("CREATE INDEX IF NOT EXISTS game_players_by_player ON game_players(player_id)");
  transaction_->Commit();
  transaction_.reset();
}

void Store::Rollback() { transaction_.reset(); }

std::int64_t Store::AddLog(std::string_view name, std::uint64_t size, std::string_view readAt,
                           const FileIdentity& identity) {
  Statement insert(
      db_, "INSERT INTO logs (name, size, read_at, device, inode) VALUES (?1, ?2, ?3, ?4, ?5)");
  insert.Bind(1, name).Bind(2, static_cast<std::int64_t>(size)).Bind(3, readAt);
  std::optional<std::int64_t> device, inode;
  if (identity.known) {
    // SQLite's integers are signed: the 64 bits are kept as they are.
    device = static_cast<std::int64_t>(identity.device);
    inode = static_cast<std::int64_t>(identity.inode);
  }
  insert.Bind(4, device).Bind(5, inode).Run();
  return db_.LastInsertId();
}

std::int64_t Store::PlayerId(std::string_view key, std::string_view name,
                             const SlotIdentity* identity) {
  Statement& upsert = statements().player;
  upsert.Bind(1, key).Bind(2, name);
  if (identity && !identity->guid.view().empty()) {
    upsert.Bind(3, identity->guid.view());
  } else {
    upsert.BindNull(3);
  }
  upsert.Bind(4, static_cast<std::int64_t>(identity && identity->isBot));
  if (!upsert.Step()) db_.Fail(0, "player");
  std::int64_t id = upsert.Int(0);
  upsert.Reset();
  return id;
}

std::int64_t Store::ForeignRow(Statement& find, Statement& add, int tableRows,
                               std::string_view name) {
  find.Bind(1, name);
  if (find.Step()) {
    const std::int64_t row = find.Int(0);
    find.Reset();
    return row;
  }
  find.Reset();
  add.Bind(1, name).Bind(2, static_cast<std::int64_t>(tableRows));
  if (!add.Step()) db_.Fail(0, "foreign name");
  const std::int64_t row = add.Int(0);
  add.Reset();
  return row;
}

void Store::AddGame(const GameRecord& game, std::uint32_t number, const GameExtras* extras,
                    std::optional<std::int64_t> logId) {
  Statements& s = statements();
  const auto n = static_cast<std::int64_t>(number);
  auto flag = [](bool value) { return static_cast<std::int64_t>(value); };

  Statement& g = s.game;
  g.Bind(1, n).Bind(2, logId);
  if (extras) {
    g.Bind(3, static_cast<std::int64_t>(extras->firstLine))
        .Bind(4, static_cast<std::int64_t>(extras->lastLine));
  } else {
    g.BindNull(3).BindNull(4);
  }
  g.Bind(5, game.serverName.view()).Bind(6, game.mapName.view()).Bind(7, game.gameType.view());
  g.Bind(8, game.fragLimit.view())
      .Bind(9, game.captureLimit.view())
      .Bind(10, game.timeLimit.view());
  g.Bind(11, static_cast<std::int64_t>(game.startTime))
      .Bind(12, static_cast<std::int64_t>(game.endTime))
      .Bind(13, static_cast<std::int64_t>(game.durationMinutes));
  g.Bind(14, flag(game.isTeamGame)).Bind(15, flag(game.isTournament)).Bind(16, flag(game.isCTF));
  g.Bind(17, flag(game.isOneFlagCTF))
      .Bind(18, flag(game.hasScores))
      .Bind(19, flag(game.hasChatLog));
  g.Bind(20, game.teamNames[1].view()).Bind(21, game.teamNames[2].view());
  std::optional<std::int64_t> red, blue;
  if (extras && extras->redScore) red = *extras->redScore;
  if (extras && extras->blueScore) blue = *extras->blueScore;
  g.Bind(22, red).Bind(23, blue);
  if (extras && extras->date) {
    g.Bind(24, DateText(*extras->date)).Bind(25, DateSourceName(extras->date->source));
    g.Bind(26, flag(extras->date->source == DateSource::kRunClock));
  } else {
    g.BindNull(24).BindNull(25).Bind(26, std::int64_t{0});
  }
  g.Bind(27, flag(extras == nullptr));
  g.Bind(28, extras ? extras->firstByte : std::nullopt)
      .Bind(29, extras ? extras->lastByte : std::nullopt);
  g.Run();

  s.modRows.clear();
  s.itemRows.clear();
  if (extras) {
    for (const std::string& name : extras->foreignMods.names()) {
      s.modRows.push_back(ForeignRow(s.findMod, s.addMod, kModCount, name));
    }
    for (const std::string& name : extras->foreignItems.names()) {
      s.itemRows.push_back(ForeignRow(s.findItem, s.addItem, kItemCount, name));
    }
  }
  // A player's counters of the foreign names, keyed by their rows.
  auto foreign = [&](Json& json, const std::vector<ForeignCount>& counts,
                     const std::vector<std::int64_t>& rows, int slot, bool triple) {
    for (const ForeignCount& c : counts) {
      if (c.slot != slot || c.name >= rows.size()) continue;
      json.Key(rows[c.name]);
      if (triple) {
        json.Numbers({c.counts[0], c.counts[1], c.counts[2]});
      } else {
        json.Number(c.counts[0]);
      }
    }
  };

  std::array<std::optional<std::int64_t>, kLastSlot + 1> ids;
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    const PlayerRecord& p = game.players[slot];
    if (p.inUse == 0) continue;
    const SlotIdentity* identity = extras ? &extras->identities[slot] : nullptr;
    // The whole name, where the record's (cut to 20 bytes) begins it.
    std::string_view name = p.name.view();
    if (identity && identity->fullName.view().starts_with(name)) name = identity->fullName.view();
    std::int64_t id = PlayerId(PlayerKey(name, identity ? *identity : SlotIdentity{}),
                               StripColours(name), identity);
    ids[slot] = id;
    const std::int64_t sl = slot;

    Statement& gp = s.gamePlayer;
    gp.Bind(1, n).Bind(2, sl).Bind(3, id).Bind(4, name);
    gp.Bind(5, static_cast<std::int64_t>(p.team)).Bind(6, p.model.view());
    if (identity && identity->isBot && !identity->skill.view().empty()) {
      gp.Bind(7, identity->skill.view());  // stored as a number by the column's affinity
    } else {
      gp.BindNull(7);
    }
    gp.Bind(8, static_cast<std::int64_t>(p.beginTime))
        .Bind(9, static_cast<std::int64_t>(p.leaveTime));
    gp.Bind(10, static_cast<std::int64_t>(p.score)).Bind(11, static_cast<std::int64_t>(p.ping));
    gp.Bind(12, Sum(p.killsByMod, 1, kModCount));
    gp.Bind(13, Sum(p.deathsByMod, kFirstKillMod, kModCount));
    gp.Bind(14, Sum(p.suicidesByMod, 1, kModCount));
    gp.Bind(15, static_cast<std::int64_t>(p.flagTakes))
        .Bind(16, static_cast<std::int64_t>(p.flagCaptures));
    gp.Bind(17, static_cast<std::int64_t>(p.flagSaves))
        .Bind(18, static_cast<std::int64_t>(p.flagLosses));
    const std::optional<DamageRow>* damage = extras ? &extras->damage[slot] : nullptr;
    if (damage && *damage) {
      gp.Bind(19, static_cast<std::int64_t>((*damage)->given))
          .Bind(20, static_cast<std::int64_t>((*damage)->received))
          .Bind(21, static_cast<std::int64_t>((*damage)->armor))
          .Bind(22, static_cast<std::int64_t>((*damage)->health));
    } else {
      gp.BindNull(19).BindNull(20).BindNull(21).BindNull(22);
    }
    Json& json = s.json;
    json.Open('{');
    for (int mod = 1; mod <= kModCount; ++mod) {
      if (p.killsByMod[mod] == 0 && p.deathsByMod[mod] == 0 && p.suicidesByMod[mod] == 0) continue;
      json.Key(mod);
      json.Numbers({p.killsByMod[mod], p.deathsByMod[mod], p.suicidesByMod[mod]});
    }
    if (extras) foreign(json, extras->modCounts, s.modRows, slot, true);
    gp.Bind(23, json.Close('}'));
    json.Open('{');
    for (int other = kWorldSlot; other <= kLastSlot; ++other) {
      if (p.killsByPlayer[other] == 0 && p.deathsByPlayer[other] == 0) continue;
      json.Key(other);
      json.Numbers({p.killsByPlayer[other], p.deathsByPlayer[other]});
    }
    gp.Bind(24, json.Close('}'));
    json.Open('{');
    for (int item = 1; item <= kItemCount; ++item) {
      if (p.itemPickups[item] == 0) continue;
      json.Key(item);
      json.Number(p.itemPickups[item]);
    }
    if (extras) foreign(json, extras->itemCounts, s.itemRows, slot, false);
    gp.Bind(25, json.Close('}'));
    json.Open('[');
    for (int medal = 1; medal <= kMedalCount; ++medal) {
      if (p.medals[medal] != 0) json.String(kMedalNames[medal - 1]);
    }
    gp.Bind(26, json.Close(']'));
    gp.Run();
  }
  if (!extras) return;

  for (const AccuracyRow& row : extras->accuracy) {
    if (row.slot < kFirstSlot || row.slot > kLastSlot || !ids[row.slot]) continue;
    s.weapon.Bind(1, n).Bind(2, static_cast<std::int64_t>(row.slot)).Bind(3, row.weapon.view());
    s.weapon.Bind(4, static_cast<std::int64_t>(row.shots))
        .Bind(5, static_cast<std::int64_t>(row.hits));
    s.weapon.Bind(6, static_cast<std::int64_t>(row.kills))
        .Bind(7, static_cast<std::int64_t>(row.deaths));
    s.weapon.Run();
  }
  std::int64_t seq = 0;
  auto team = [](std::int8_t t) -> std::optional<std::int64_t> {
    if (t < 0) return std::nullopt;
    return t;
  };
  const std::vector<KillEvent>& kills = extras->kills;
  std::size_t next = 0;
  auto bind = [&](Statement& k, int row, const KillEvent& kill) {
    const int at = row * kKillColumns;
    k.Bind(at + 1, n).Bind(at + 2, ++seq).Bind(at + 3, static_cast<std::int64_t>(kill.time));
    k.Bind(at + 4, static_cast<std::int64_t>(kill.killer))
        .Bind(at + 5, static_cast<std::int64_t>(kill.victim));
    const std::size_t name = kill.foreign - 1u;
    k.Bind(at + 6, kill.foreign != 0 && name < s.modRows.size()
                       ? s.modRows[name]
                       : static_cast<std::int64_t>(kill.mod));
    k.Bind(at + 7, team(kill.killerTeam)).Bind(at + 8, team(kill.victimTeam));
  };
  const std::size_t keep = std::min(kills.size(), GameExtras::kMaxKills);
  for (; next + kKillBatch <= keep; next += kKillBatch) {
    for (int row = 0; row < kKillBatch; ++row)
      bind(s.kills, row, kills[next + static_cast<std::size_t>(row)]);
    s.kills.Run();
  }
  for (; next < keep; ++next) {
    bind(s.kill, 0, kills[next]);
    s.kill.Run();
  }

  std::int64_t line = 0;
  for (const ChatEvent& chat : extras->chat) {
    Statement& c = s.chat;
    c.Bind(1, n).Bind(2, ++line).Bind(3, static_cast<std::int64_t>(chat.time));
    c.Bind(4, chat.slot >= kFirstSlot && chat.slot <= kLastSlot
                  ? std::optional<std::int64_t>(chat.slot)
                  : std::nullopt);
    c.Bind(5, chat.name.view())
        .Bind(6, chat.text.view())
        .Bind(7, static_cast<std::int64_t>(chat.team));
    c.Run();
  }
}

}  // namespace zrp::store
