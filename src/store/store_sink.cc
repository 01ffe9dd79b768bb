#include "store/store_sink.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "model/line_fields.h"
#include "model/parsers.h"

namespace zrp::store {

namespace {

inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return !text.empty() && text[0] == prefix[0] && text.size() >= prefix.size() &&
         std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The value of `key` in a userinfo string of backslash-separated key/value
// pairs ("n\Name\t\1" or "\ip\...\name\Name"); empty when it has none.
std::string_view InfoValue(std::string_view info, std::string_view key) {
  if (!info.empty() && info[0] == '\\') info.remove_prefix(1);
  while (!info.empty()) {
    std::size_t end = info.find('\\');
    std::string_view k = info.substr(0, end);
    if (end == std::string_view::npos) return {};
    info.remove_prefix(end + 1);
    end = info.find('\\');
    std::string_view v = info.substr(0, end);
    if (k == key) return v;
    if (end == std::string_view::npos) return {};
    info.remove_prefix(end + 1);
  }
  return {};
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The client number at the start of `rest` and the text after its blank.
bool ClientNumber(std::string_view rest, std::int32_t* client, std::string_view* after) {
  std::string_view field = UpToOrEnd(rest, ' ');
  if (!ToInt(field, client)) return false;
  *after = field.size() < rest.size() ? rest.substr(field.size() + 1) : std::string_view();
  return true;
}

bool Digits(std::string_view text, std::size_t at, std::size_t n, int* value) {
  if (at + n > text.size()) return false;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

bool Plausible(const GameDate& d) {
  return d.year >= 1990 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 &&
         d.hour <= 23 && d.minute <= 59 && d.second <= 60;
}

// "ServerTime:" TAB-or-blanks "YYYYMMDDhhmmss" ...
std::optional<GameDate> ServerTime(std::string_view rest) {
  rest = Trim(rest);
  GameDate d;
  d.source = DateSource::kServerTime;
  if (!Digits(rest, 0, 4, &d.year) || !Digits(rest, 4, 2, &d.month) ||
      !Digits(rest, 6, 2, &d.day) || !Digits(rest, 8, 2, &d.hour) ||
      !Digits(rest, 10, 2, &d.minute) || !Digits(rest, 12, 2, &d.second) || !Plausible(d)) {
    return std::nullopt;
  }
  return d;
}

// "YYYY-MM-DD hh:mm:ss"
std::optional<GameDate> Timestamp(std::string_view value) {
  GameDate d;
  d.source = DateSource::kTimestamp;
  if (value.size() < 19 || value[4] != '-' || value[7] != '-' || value[10] != ' ' ||
      value[13] != ':' || value[16] != ':' || !Digits(value, 0, 4, &d.year) ||
      !Digits(value, 5, 2, &d.month) || !Digits(value, 8, 2, &d.day) ||
      !Digits(value, 11, 2, &d.hour) || !Digits(value, 14, 2, &d.minute) ||
      !Digits(value, 17, 2, &d.second) || !Plausible(d)) {
    return std::nullopt;
  }
  return d;
}

// A number of an accuracy line; false when the field is no number.
bool Number(std::string_view field, std::int32_t* value) { return ToInt(field, value); }

// The time of a line by the classic stamp's fixed columns (minutes in
// characters 1..3, seconds in 5..6), held at 65,535: the kill parser of the
// classic reading reads no time, so this one must never stop the run.
std::uint16_t FixedColumnSeconds(std::string_view line) {
  std::int32_t minutes = 0;
  std::int32_t seconds = 0;
  ToInt(Copy(line, 1, 3), &minutes);
  ToInt(Copy(line, 5, 2), &seconds);
  long long total = static_cast<long long>(minutes) * 60 + seconds;
  return static_cast<std::uint16_t>(std::clamp<long long>(total, 0, 65535));
}

GameDate FromLog(const LogDate& date) {
  GameDate d;
  d.year = date.year;
  d.month = date.month;
  d.day = date.day;
  d.hour = date.hour;
  d.minute = date.minute;
  d.second = date.second;
  switch (date.source) {
    case zrp::DateSource::kServerTime: d.source = DateSource::kServerTime; break;
    case zrp::DateSource::kGTimestamp: d.source = DateSource::kTimestamp; break;
    case zrp::DateSource::kEpochPrefix: d.source = DateSource::kEpoch; break;
  }
  return d;
}

}  // namespace

GameDate RunClockDate(const LocalTime& now, std::uint32_t seconds) {
  using namespace std::chrono;
  // Local civil time computed as if it were UTC: only differences matter.
  sys_seconds end = sys_days(year_month_day(year(now.year), month(static_cast<unsigned>(now.month)),
                                            day(static_cast<unsigned>(now.day)))) +
                    hours(now.hour) + minutes(now.minute);
  sys_seconds start = end - std::chrono::seconds(seconds);
  sys_days startDay = floor<days>(start);
  year_month_day ymd(startDay);
  hh_mm_ss<std::chrono::seconds> time(start - startDay);
  GameDate date;
  date.year = static_cast<int>(ymd.year());
  date.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  date.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  date.hour = static_cast<int>(time.hours().count());
  date.minute = static_cast<int>(time.minutes().count());
  date.second = static_cast<int>(time.seconds().count());
  date.source = DateSource::kRunClock;
  return date;
}

StoreSink::StoreSink(std::unique_ptr<Store> store) : store_(std::move(store)) { extras_.Clear(); }

int ForeignNames::Index(std::string_view name) {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return static_cast<int>(i);
  }
  if (names_.size() >= kMax || name.empty() || name.size() > kMaxLength) return -1;
  // An identifier, as games name their means and items: a kill tail or a
  // cut line's rest read as part of the name is none.
  for (char c : name) {
    const bool word =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) return -1;
  }
  names_.emplace_back(name);
  return static_cast<int>(names_.size() - 1);
}

void GameExtras::Clear() {
  date.reset();
  kills.clear();
  foreignMods.Clear();
  foreignItems.Clear();
  modCounts.clear();
  itemCounts.clear();
  accuracy.clear();
  chat.clear();
  damage.fill(std::nullopt);
  identities.fill(SlotIdentity{});
  redScore.reset();
  blueScore.reset();
  firstLine = 0;
  lastLine = 0;
  firstByte.reset();
  lastByte.reset();
}

void StoreSink::Started(const GameRecord& game) {
  if (!started_) {
    started_ = true;
    extras_.firstLine = game.lineNumber;
    extras_.firstByte = LineStart(game);
  }
}

void StoreSink::SetByteBase(std::optional<std::uint64_t> base) {
  byteBase_ = base;
  lineNumber_ = 0;
  lineStart_ = lineEnd_ = 0;
}

std::optional<std::int64_t> StoreSink::LineStart(const GameRecord& game) const {
  if (!byteBase_ || lineEnd_ == 0 || game.lineNumber != lineNumber_) return std::nullopt;
  return static_cast<std::int64_t>(*byteBase_ + lineStart_);
}

std::optional<std::int64_t> StoreSink::LineLast(const GameRecord& game) const {
  if (!byteBase_ || lineEnd_ == 0 || game.lineNumber != lineNumber_) return std::nullopt;
  return static_cast<std::int64_t>(*byteBase_ + lineEnd_ - 1);
}

void StoreSink::Tap(const GameRecord& game, const LogEvent& logEvent, bool classic) {
  switch (logEvent.word) {
    case EventWord::kGameStart:
      // The game proper begins: what its warm-up counted goes (the date and
      // who is who stay), as the game record's slots go.
      extras_.kills.clear();
      extras_.modCounts.clear();
      extras_.itemCounts.clear();
      extras_.accuracy.clear();
      extras_.damage.fill(std::nullopt);
      extras_.redScore.reset();
      extras_.blueScore.reset();
      return;
    case EventWord::kDropWarmup:
      if (game.sawGameStart) GameDropped();
      return;
    case EventWord::kSay:
    case EventWord::kSayTeam:
      // The lines of the chat page, and no others: "tell: " is private.
      if (keepChat_) TakeChat(logEvent, classic);
      return;
    default: break;
  }
  const std::string_view event = logEvent.event;
  if (event.empty()) return;
  switch (event[0]) {
    case 'K':
      if (StartsWith(event, "Kill: ")) {
        // The fields as the kill parser reads them: a kill it does not count
        // (an unknown means of death) is no event either.
        std::string_view rest = event.substr(6);
        std::string_view killerText = UpToOrEmpty(rest, ' ');
        rest = DeletePrefix(rest, static_cast<long long>(Pos(" ", rest)));
        std::string_view victimText = UpToOrEmpty(rest, ' ');
        KillEvent kill;
        if (!ToInt(killerText, &kill.killer) || !ToInt(victimText, &kill.victim)) return;
        std::size_t by = rest.rfind(" by ");
        long long from = by == std::string_view::npos ? 0 : static_cast<long long>(by) + 1;
        const std::string_view means = CopyFrom(rest, from + 4);
        int mod = ModIndex(means);
        if (kill.killer < kWorldSlot || kill.victim < kWorldSlot) return;
        if (mod == 0) {
          // A means that the tables lack is kept under its own name.
          const int name = extras_.foreignMods.Index(means);
          if (name < 0) return;
          kill.foreign = static_cast<std::uint8_t>(name + 1);
          CountForeignKill(kill, static_cast<std::uint8_t>(name));
        }
        kill.mod = static_cast<std::uint8_t>(mod);
        kill.time = classic ? FixedColumnSeconds(logEvent.line) : logEvent.seconds;
        if (IsPlayerSlot(kill.killer))
          kill.killerTeam = static_cast<std::int8_t>(game.players[kill.killer].team);
        if (IsPlayerSlot(kill.victim))
          kill.victimTeam = static_cast<std::int8_t>(game.players[kill.victim].team);
        Started(game);
        if (extras_.kills.size() < GameExtras::kMaxKills) extras_.kills.push_back(kill);
      }
      return;
    case 'C': {
      std::int32_t client;
      std::string_view info;
      if (StartsWith(event, "ClientUserinfoChanged: ")) {
        if (!ClientNumber(event.substr(23), &client, &info) || !IsPlayerSlot(client)) return;
        SlotIdentity& identity = Occupant(client);
        identity.fullName = InfoValue(info, "n");
        if (std::string_view id = InfoValue(info, "id"); !id.empty()) identity.guid = id;
        if (std::string_view skill = InfoValue(info, "skill"); !skill.empty()) {
          identity.isBot = true;
          identity.skill = Trim(skill);
        }
      } else if (StartsWith(event, "ClientUserinfo: ")) {
        if (!ClientNumber(event.substr(16), &client, &info) || !IsPlayerSlot(client)) return;
        if (std::string_view guid = InfoValue(info, "cl_guid"); !guid.empty()) {
          Occupant(client).guid = guid;
        }
      } else if (StartsWith(event, "ClientConnect: ")) {
        // Some servers write the userinfo before the connect line: only a
        // GUID on the line itself (e+) is taken, nothing is cleared.
        if (!ClientNumber(event.substr(15), &client, &info) || !IsPlayerSlot(client)) return;
        if (std::string_view guid = InfoValue(info, "guid"); !guid.empty()) {
          Occupant(client).guid = guid;
        }
      } else if (StartsWith(event, "ClientDisconnect: ")) {
        // The slot is free: whoever takes it next is someone else, but the
        // game keeps the one who left until then.
        if (!ClientNumber(event.substr(18), &client, &info) || !IsPlayerSlot(client)) return;
        vacated_[static_cast<std::size_t>(client)] = true;
      }
      return;
    }
    case 'I':
      if (StartsWith(event, "Item: ")) {
        // "Item: <client> <item>", as the item parser reads it: an item that
        // the tables lack is counted under its own name.
        std::int32_t client;
        std::string_view name;
        if (!ClientNumber(event.substr(6), &client, &name) || !IsPlayerSlot(client)) return;
        if (name.empty() || ItemIndex(name) != 0) return;
        const int index = extras_.foreignItems.Index(name);
        if (index >= 0)
          ++ForeignCounter(extras_.itemCounts, client, static_cast<std::uint8_t>(index))[0];
        return;
      }
      if (StartsWith(event, "InitGame: ")) {
        Started(game);
        constexpr std::string_view kKey = "\\g_timestamp\\";
        std::size_t at = event.find(kKey);
        if (classic && at != std::string_view::npos) {
          std::string_view value = UpToOrEnd(event.substr(at + kKey.size()), '\\');
          if (auto date = Timestamp(value)) OnDate(*date);
        }
      }
      return;
    case 'S':
      if (classic && StartsWith(event, "ServerTime:")) {
        if (auto date = ServerTime(event.substr(11))) OnDate(*date);
      }
      return;
    case 'W':
      if (classic && StartsWith(event, "Weapon_Stats: ")) {
        std::int32_t client;
        std::string_view rest;
        if (!ClientNumber(event.substr(14), &client, &rest) || !IsPlayerSlot(client)) return;
        DamageRow damage;
        bool anyDamage = false;
        while (!rest.empty()) {
          std::string_view field = UpToOrEnd(rest, ' ');
          rest = field.size() < rest.size() ? rest.substr(field.size() + 1) : std::string_view();
          std::size_t colon = field.find(':');
          if (colon == std::string_view::npos || colon == 0) continue;
          std::string_view name = field.substr(0, colon);
          std::string_view values = field.substr(colon + 1);
          std::int32_t* total = name == "Given"    ? &damage.given
                                : name == "Recvd"  ? &damage.received
                                : name == "Armor"  ? &damage.armor
                                : name == "Health" ? &damage.health
                                                   : nullptr;
          if (total) {
            anyDamage = Number(values, total) || anyDamage;
            continue;
          }
          AccuracyRow row;
          row.slot = client;
          row.weapon = name;
          std::int32_t* columns[] = {&row.shots, &row.hits, &row.kills, &row.deaths};
          bool ok = true;
          for (std::int32_t* column : columns) {
            std::string_view part = UpToOrEnd(values, ':');
            values =
                part.size() < values.size() ? values.substr(part.size() + 1) : std::string_view();
            if (!Number(part, column)) ok = false;
          }
          if (ok) OnAccuracy(row);
        }
        if (anyDamage) OnDamage(client, damage);
      }
      return;
    case 'r':
      if (StartsWith(event, "red:")) {
        // "red:8  blue:5"
        std::int32_t red, blue;
        std::string_view rest = event.substr(4);
        std::string_view redText = UpToOrEnd(rest, ' ');
        std::size_t at = rest.find("blue:");
        if (at == std::string_view::npos) return;
        std::string_view blueText = UpToOrEnd(rest.substr(at + 5), ' ');
        if (ToInt(redText, &red) && ToInt(blueText, &blue)) {
          extras_.redScore = red;
          extras_.blueScore = blue;
        }
      }
      return;
    default: return;
  }
}

std::array<std::int32_t, 3>& StoreSink::ForeignCounter(std::vector<ForeignCount>& counts,
                                                       std::int32_t slot, std::uint8_t name) {
  for (ForeignCount& count : counts) {
    if (count.slot == slot && count.name == name) return count.counts;
  }
  counts.push_back({slot, name, {}});
  return counts.back().counts;
}

void StoreSink::CountForeignKill(const KillEvent& kill, std::uint8_t name) {
  // As the kill parser counts a means of death that kills: a kill and a
  // death when killer and victim differ, else the victim's suicide.
  if (kill.killer != kill.victim) {
    if (IsPlayerSlot(kill.killer)) ++ForeignCounter(extras_.modCounts, kill.killer, name)[0];
    if (IsPlayerSlot(kill.victim)) ++ForeignCounter(extras_.modCounts, kill.victim, name)[1];
  } else if (IsPlayerSlot(kill.victim)) {
    ++ForeignCounter(extras_.modCounts, kill.victim, name)[2];
  }
}

void StoreSink::TakeChat(const LogEvent& logEvent, bool classic) {
  if (extras_.chat.size() >= GameExtras::kMaxChat) return;
  const bool team = logEvent.word == EventWord::kSayTeam;
  std::string_view rest = logEvent.event.substr(
      std::min<std::size_t>(logEvent.event.size(), team ? std::size_t{9} : std::size_t{5}));
  ChatEvent& chat = extras_.chat.emplace_back();
  chat.time = classic ? FixedColumnSeconds(logEvent.line) : logEvent.seconds;
  chat.team = team;
  // "Name: text". A name may hold ": " itself, so the longest name of a
  // player of the game that the line begins with wins; some mods put a
  // number in front of the name ("3 Name: text").
  std::string_view afterNumber = rest;
  if (std::size_t blank = rest.find(' '); blank != std::string_view::npos && blank > 0) {
    std::int32_t number;
    if (ToInt(rest.substr(0, blank), &number)) afterNumber = rest.substr(blank + 1);
  }
  std::size_t best = 0;
  std::string_view bestFrom;
  for (std::int32_t slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    std::string_view name = extras_.identities[static_cast<std::size_t>(slot)].fullName.view();
    if (name.empty() || name.size() < best) continue;
    for (std::string_view from : {rest, afterNumber}) {
      if (from.size() >= name.size() + 2 && from.starts_with(name) &&
          from.substr(name.size(), 2) == ": " && (name.size() > best || chat.slot < 0)) {
        best = name.size();
        bestFrom = from;
        chat.slot = slot;
      }
    }
  }
  if (chat.slot >= 0) {
    chat.name = bestFrom.substr(0, best);
    chat.text = bestFrom.substr(best + 2);
  } else if (std::size_t colon = rest.find(": "); colon != std::string_view::npos) {
    chat.name = rest.substr(0, colon);
    chat.text = rest.substr(colon + 2);
  } else {
    chat.text = rest;
  }
}

SlotIdentity& StoreSink::Occupant(std::int32_t slot) {
  auto index = static_cast<std::size_t>(slot);
  if (vacated_[index]) {
    vacated_[index] = false;
    extras_.identities[index] = SlotIdentity{};
  }
  return extras_.identities[index];
}

void StoreSink::OnDate(const GameDate& date) {
  if (!extras_.date) extras_.date = date;
}

void StoreSink::OnAccuracy(const AccuracyRow& row) {
  if (extras_.accuracy.size() < GameExtras::kMaxAccuracy) extras_.accuracy.push_back(row);
}

void StoreSink::OnDamage(std::int32_t slot, const DamageRow& row) {
  if (slot >= kFirstSlot && slot <= kLastSlot) extras_.damage[slot] = row;
}

void StoreSink::GameStored(const GameRecord& game, std::uint32_t number, const LocalTime& now,
                           const zrp::GameExtras& logExtras) {
  // What the dialect found (outside the classic reading).
  if (logExtras.dateCount() > 0) OnDate(FromLog(logExtras.date(0)));
  for (int i = 0; i < logExtras.statsCount(); ++i) {
    const WeaponStats& stats = logExtras.stats(i);
    for (int w = 0; w < stats.weaponCount; ++w) {
      const WeaponStat& weapon = stats.weapons[w];
      AccuracyRow row;
      row.slot = stats.client;
      row.weapon = weapon.weapon.view();
      row.shots = weapon.shots;
      row.hits = weapon.hits;
      row.kills = weapon.kills;
      row.deaths = weapon.deaths;
      OnAccuracy(row);
    }
    OnDamage(stats.client, DamageRow{stats.given, stats.received, stats.armor, stats.health});
  }
  extras_.lastLine = game.lineNumber;
  extras_.lastByte = LineLast(game);
  if (extras_.firstLine == 0) {
    extras_.firstLine = game.lineNumber;
    extras_.firstByte = LineStart(game);
  }
  if (!extras_.firstByte || !extras_.lastByte) extras_.firstByte = extras_.lastByte = std::nullopt;
  if (!extras_.date) {
    std::uint32_t seconds = game.endTime >= game.startTime ? game.endTime - game.startTime : 0;
    extras_.date = RunClockDate(now, seconds);
  }
  store_->Begin();
  store_->AddGame(game, number, &extras_, logId_);
  if (++uncommitted_ >= kGamesPerCommit) {
    uncommitted_ = 0;
    store_->Commit(false);
    store_->Begin();
  }
  GameDropped();
}

void StoreSink::GameDropped() {
  extras_.Clear();
  vacated_.fill(false);
  started_ = false;
}

}  // namespace zrp::store
