#include "store/fact_collector.h"

#include <chrono>

#include "model/slots.h"
#include "model/tables.h"

namespace zrp::store {

namespace {

GameDate FromLog(const LogDate& date) {
  GameDate d;
  d.year = date.year;
  d.month = date.month;
  d.day = date.day;
  d.hour = date.hour;
  d.minute = date.minute;
  d.second = date.second;
  switch (date.form) {
    case LogDateForm::kServerTime: d.source = DateSource::kServerTime; break;
    case LogDateForm::kGTimestamp: d.source = DateSource::kTimestamp; break;
    case LogDateForm::kEpochPrefix: d.source = DateSource::kEpoch; break;
  }
  return d;
}

// The time of a stay's line, 0 counting as 1 second (0 means "none").
std::uint32_t StayTime(std::uint32_t seconds) { return seconds == 0 ? 1 : seconds; }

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
  urbanTerror = false;
  hits.clear();
  assists.clear();
  rounds.clear();
  objectives.clear();
  captureTimes.clear();
  damage.fill(std::nullopt);
  identities.fill(SlotIdentity{});
  stays.fill(SlotStay{});
  redScore.reset();
  blueScore.reset();
  firstLine = 0;
  lastLine = 0;
  firstByte.reset();
  lastByte.reset();
  sawExit = false;
  exitTime.reset();
  end = GameEnd::kUnknown;
  digest.reset();
  digestText.clear();
}

void FactCollector::Started(const GameRecord& game) {
  if (!started_) {
    started_ = true;
    facts_.firstLine = game.lineNumber;
    facts_.firstByte = LineStart(game);
    digest_.Reset();
    digest_.Add(line_);
    lineAdded_ = true;
  }
}

void FactCollector::SetByteBase(std::optional<std::uint64_t> base) {
  byteBase_ = base;
  lineNumber_ = 0;
  lineStart_ = lineEnd_ = 0;
}

std::optional<std::int64_t> FactCollector::LineStart(const GameRecord& game) const {
  if (!byteBase_ || lineEnd_ == 0 || game.lineNumber != lineNumber_) return std::nullopt;
  return static_cast<std::int64_t>(*byteBase_ + lineStart_);
}

std::optional<std::int64_t> FactCollector::LineLast(const GameRecord& game) const {
  if (!byteBase_ || lineEnd_ == 0 || game.lineNumber != lineNumber_) return std::nullopt;
  return static_cast<std::int64_t>(*byteBase_ + lineEnd_ - 1);
}

void FactCollector::Take(const GameRecord& game, const LogEvent& event) {
  // How the game ends: the end of play (an Exit: line, no word of the
  // model), then the line that ends the game; the last such line before the
  // game is stored is the one that ended it.
  switch (event.word) {
    case EventWord::kNone:
      if (event.event.substr(0, 5) == "Exit:") {
        facts_.sawExit = true;
        facts_.exitTime = event.fullSeconds;
      }
      break;
    case EventWord::kShutdownGame:
      facts_.end = facts_.sawExit ? GameEnd::kPlayed : GameEnd::kStopped;
      break;
    case EventWord::kEndGame: facts_.end = facts_.sawExit ? GameEnd::kPlayed : GameEnd::kCut; break;
    case EventWord::kWarmup:
      if (facts_.sawExit) facts_.end = GameEnd::kPlayed;
      break;
    case EventWord::kInitGame:
      // A restart of the map goes on with the game: the end line before it
      // ended nothing.
      facts_.end = GameEnd::kUnknown;
      break;
    default: break;
  }
  switch (event.word) {
    case EventWord::kGameStart:
      // The game proper begins: what its warm-up counted goes (the date and
      // who is who stay), as the game record's slots go.
      facts_.kills.clear();
      facts_.modCounts.clear();
      facts_.itemCounts.clear();
      facts_.accuracy.clear();
      facts_.damage.fill(std::nullopt);
      facts_.redScore.reset();
      facts_.blueScore.reset();
      // Play ends at an Exit: line of the game proper.
      facts_.exitTime.reset();
      // Who stays on plays from here; who left is gone with the warm-up.
      for (SlotStay& stay : facts_.stays) {
        if (stay.leave != 0) stay = SlotStay{};
        if (stay.begin != 0) stay.begin = StayTime(event.fullSeconds);
        stay.serverScore.reset();
      }
      return;
    case EventWord::kDropWarmup:
      if (game.sawGameStart) Clear();
      return;
    case EventWord::kSay:
    case EventWord::kSayTeam:
      // The lines of the chat page, and no others: "tell: " is private.
      if (keepChat_) TakeChat(event);
      return;
    case EventWord::kCutLine: TakeFields(game, event, event.partWord, true); return;
    default: TakeFields(game, event, event.word, false); return;
  }
}

void FactCollector::TakeFields(const GameRecord& game, const LogEvent& event, EventWord word,
                               bool part) {
  switch (word) {
    case EventWord::kKill: TakeKill(game, event.kill); return;
    case EventWord::kHit:
    case EventWord::kAssist:
    case EventWord::kInitRound:
    case EventWord::kSurvivorWinner:
    case EventWord::kFlag:
    case EventWord::kFlagCaptureTime:
    case EventWord::kFlagReturn:
    case EventWord::kBomb:
    case EventWord::kFreeze:
    case EventWord::kThaw:
    case EventWord::kAccountValidated:
      Started(game);
      TakeUrbanTerror(event, word);
      return;
    case EventWord::kUserinfo: {
      const UserinfoFields& info = event.userinfo;
      if (!info.clientIsNumber || !IsPlayerSlot(info.client)) return;
      SlotIdentity& identity = Occupant(info.client);
      identity.fullName = info.fullName;
      if (!info.guid.empty()) identity.guid = info.guid;
      if (info.isBot) {
        identity.isBot = true;
        identity.skill = info.skill;
      }
      return;
    }
    case EventWord::kClientUserinfo:
    case EventWord::kClientConnect:
      // Some servers write the userinfo before the connect line: only a
      // GUID on the line itself is taken, nothing is cleared.
      if (event.guid.clientIsNumber && IsPlayerSlot(event.guid.client) && !event.guid.guid.empty())
        Occupant(event.guid.client).guid = event.guid.guid;
      return;
    case EventWord::kClientDisconnect:
      // The slot is free: whoever takes it next is someone else, but the
      // game keeps the one who left until then.
      if (event.client.numberIsNumber && IsPlayerSlot(event.client.number))
        vacated_[static_cast<std::size_t>(event.client.number)] = true;
      if (!part && IsPlayerSlot(event.client.client))
        facts_.stays[static_cast<std::size_t>(event.client.client)].leave =
            StayTime(event.fullSeconds);
      return;
    case EventWord::kClientBegin:
      if (!part && IsPlayerSlot(event.client.client)) {
        SlotStay& stay = facts_.stays[static_cast<std::size_t>(event.client.client)];
        // A begin after a leave is someone's new stay (the same player back
        // or another in the freed slot); a further begin of the same stay (a
        // team change) does not restart his time.
        if (stay.leave != 0) stay = SlotStay{};
        if (stay.begin == 0) stay.begin = StayTime(event.fullSeconds);
      }
      return;
    case EventWord::kScore:
      if (!part) TakeScore(game, event.score);
      return;
    case EventWord::kItem: {
      // An item that the tables lack is counted under its own name.
      const ItemFields& item = event.item;
      if (!item.clientIsNumber || !IsPlayerSlot(item.client)) return;
      // Urban Terror writes the take of a flag as its pickup.
      if (urbanTerror_ && game.isCTF && item.item.starts_with("team_CTF_"))
        AddObjective(event, "flag", "taken", item.client, -1, item.item);
      if (item.item.empty() || FindItem(item.item) != 0) return;
      const int index = facts_.foreignItems.Index(item.item);
      if (index >= 0)
        ++ForeignCounter(facts_.itemCounts, item.client, static_cast<std::uint8_t>(index))[0];
      return;
    }
    case EventWord::kTeamScore:
      if (event.teamScore.numbers) {
        facts_.redScore = event.teamScore.red;
        facts_.blueScore = event.teamScore.blue;
      }
      return;
    default: break;
  }
  // The dates and the accuracy of a line cut short are not the log's.
  if (part) {
    if (word == EventWord::kInitGame) Started(game);
    return;
  }
  switch (word) {
    case EventWord::kInitGame:
      Started(game);
      urbanTerror_ = event.urbanTerror;
      playsRounds_ = urbanTerror_ && UrbanTerrorPlaysRounds(event.start.mode);
      // A dialect that ends the open game itself starts each game's dates
      // and accuracy afresh: what came between two games is no one's.
      if (event.startsAfresh) {
        facts_.date.reset();
        facts_.accuracy.clear();
        facts_.damage.fill(std::nullopt);
      }
      OnDate(event.start.epoch);
      OnDate(event.start.timestamp);
      return;
    case EventWord::kServerTime: OnDate(event.date); return;
    case EventWord::kWeaponStats:
      if (event.weaponStats) TakeWeaponStats(*event.weaponStats);
      return;
    default: return;
  }
}

void FactCollector::TakeKill(const GameRecord& game, const KillFields& fields) {
  // A kill that the kill parser does not count (an unknown means of death
  // aside) is no event either.
  if (!fields.numbers) return;
  KillEvent kill;
  kill.killer = fields.killer;
  kill.victim = fields.victim;
  const int mod = FindMod(fields.means);
  if (kill.killer < kWorldSlot || kill.victim < kWorldSlot) return;
  if (mod == 0) {
    // A means that the tables lack is kept under its own name.
    const int name = facts_.foreignMods.Index(fields.means);
    if (name < 0) return;
    kill.foreign = static_cast<std::uint8_t>(name + 1);
    CountForeignKill(kill, static_cast<std::uint8_t>(name));
  }
  kill.mod = static_cast<std::uint8_t>(mod);
  kill.time = fields.fullTime;
  if (IsPlayerSlot(kill.killer))
    kill.killerTeam = static_cast<std::int8_t>(game.players[kill.killer].team);
  if (IsPlayerSlot(kill.victim))
    kill.victimTeam = static_cast<std::int8_t>(game.players[kill.victim].team);
  Started(game);
  if (facts_.kills.size() < GameExtras::kMaxKills) facts_.kills.push_back(kill);
}

void FactCollector::TakeScore(const GameRecord& game, const ScoreFields& fields) {
  // The fields that the game record's score parsers read: a tournament's
  // pair of lines has narrower windows.
  std::int16_t score = 0, client = 0;
  if (!fields.hasScore) return;
  if (!ToInt16(game.isTournament ? fields.score4 : fields.score, &score) ||
      !ToInt16(game.isTournament ? fields.client4 : fields.client, &client) ||
      !IsPlayerSlot(client))
    return;
  facts_.stays[static_cast<std::size_t>(client)].serverScore = score;
}

void FactCollector::AddObjective(const LogEvent& event, std::string_view kind,
                                 std::string_view action, std::int32_t slot, std::int32_t other,
                                 std::string_view target) {
  if (facts_.objectives.size() >= GameExtras::kMaxUrbanTerrorRows) return;
  ObjectiveEvent& row = facts_.objectives.emplace_back();
  row.time = event.fullSeconds;
  row.kind = kind;
  row.action = action;
  row.slot = IsPlayerSlot(slot) ? slot : -1;
  row.other = IsPlayerSlot(other) ? other : -1;
  row.target = target;
}

void FactCollector::TakeUrbanTerror(const LogEvent& event, EventWord word) {
  const UrbanTerrorFields& f = event.urt;
  constexpr std::size_t kMax = GameExtras::kMaxUrbanTerrorRows;
  switch (word) {
    case EventWord::kHit: {
      // Victim first, then the attacker.
      if (!f.numbers || !IsPlayerSlot(f.first) || !IsPlayerSlot(f.second)) return;
      for (HitCount& count : facts_.hits) {
        if (count.attacker == f.second && count.victim == f.first && count.weapon == f.weapon &&
            count.region.view() == f.text) {
          ++count.hits;
          return;
        }
      }
      if (facts_.hits.size() >= kMax) return;
      HitCount& count = facts_.hits.emplace_back();
      count.attacker = f.second;
      count.victim = f.first;
      count.region = f.text;
      count.weapon = f.weapon;
      count.hits = 1;
      return;
    }
    case EventWord::kAssist:
      if (!f.numbers || !IsPlayerSlot(f.first) || facts_.assists.size() >= kMax) return;
      facts_.assists.push_back({event.fullSeconds, f.first, f.second, f.third});
      return;
    case EventWord::kInitRound:
      // CTF and team deathmatch write one at the match's start: no round.
      if (!playsRounds_ || facts_.rounds.size() >= kMax) return;
      if (!facts_.rounds.empty() && !facts_.rounds.back().end)
        facts_.rounds.back().end = event.fullSeconds;
      facts_.rounds.emplace_back().start = event.fullSeconds;
      return;
    case EventWord::kSurvivorWinner: {
      if (!playsRounds_) return;
      // A winner of no open round: the round began with the game.
      if (facts_.rounds.empty() || facts_.rounds.back().end) {
        if (facts_.rounds.size() >= kMax) return;
        facts_.rounds.emplace_back().start = 0;
      }
      RoundRow& round = facts_.rounds.back();
      round.end = event.fullSeconds;
      if (f.numbers) {
        round.winnerSlot = f.first;
      } else {
        round.winner = f.text;
      }
      return;
    }
    case EventWord::kFlag: {
      if (!f.numbers) return;
      // As Urban Terror numbers a flag's fate.
      constexpr std::string_view kActions[] = {"dropped", "returned", "captured"};
      std::string_view action = f.value >= 0 && f.value < 3 ? kActions[f.value] : "other";
      AddObjective(event, "flag", action, f.first, -1, f.text);
      return;
    }
    case EventWord::kFlagReturn: AddObjective(event, "flag", "returned", -1, -1, f.text); return;
    case EventWord::kFlagCaptureTime:
      if (!f.numbers || !IsPlayerSlot(f.first) || facts_.captureTimes.size() >= kMax) return;
      facts_.captureTimes.push_back({event.fullSeconds, f.first, f.value});
      return;
    case EventWord::kBomb:
      if (f.numbers) AddObjective(event, "bomb", f.text, f.first, -1, {});
      return;
    case EventWord::kFreeze:
      if (f.numbers) AddObjective(event, "freeze", "frozen", f.first, f.second, f.text);
      return;
    case EventWord::kThaw:
      if (f.numbers) AddObjective(event, "thaw", "thawed", f.first, f.second, {});
      return;
    case EventWord::kAccountValidated:
      if (f.numbers && IsPlayerSlot(f.first) && !f.text.empty()) Occupant(f.first).account = f.text;
      return;
    default: return;
  }
}

void FactCollector::TakeWeaponStats(const WeaponStats& stats) {
  if (!stats.clientIsNumber || !IsPlayerSlot(stats.client)) return;
  for (int w = 0; w < stats.weaponCount; ++w) {
    if (facts_.accuracy.size() >= GameExtras::kMaxAccuracy) break;
    const WeaponStat& weapon = stats.weapons[w];
    AccuracyRow& row = facts_.accuracy.emplace_back();
    row.slot = stats.client;
    row.weapon = weapon.weapon.view();
    row.shots = weapon.shots;
    row.hits = weapon.hits;
    row.kills = weapon.kills;
    row.deaths = weapon.deaths;
  }
  if (stats.hasDamage) {
    facts_.damage[stats.client] = DamageRow{stats.given, stats.received, stats.armor, stats.health};
  }
}

void FactCollector::OnDate(const LogDate& date) {
  // The first date of a game wins.
  if (date.valid && !facts_.date) facts_.date = FromLog(date);
}

std::array<std::int32_t, 3>& FactCollector::ForeignCounter(std::vector<ForeignCount>& counts,
                                                           std::int32_t slot, std::uint8_t name) {
  for (ForeignCount& count : counts) {
    if (count.slot == slot && count.name == name) return count.counts;
  }
  counts.push_back({slot, name, {}});
  return counts.back().counts;
}

void FactCollector::CountForeignKill(const KillEvent& kill, std::uint8_t name) {
  // As the kill parser counts a means of death that kills: a kill and a
  // death when killer and victim differ, else the victim's suicide.
  if (kill.killer != kill.victim) {
    if (IsPlayerSlot(kill.killer)) ++ForeignCounter(facts_.modCounts, kill.killer, name)[0];
    if (IsPlayerSlot(kill.victim)) ++ForeignCounter(facts_.modCounts, kill.victim, name)[1];
  } else if (IsPlayerSlot(kill.victim)) {
    ++ForeignCounter(facts_.modCounts, kill.victim, name)[2];
  }
}

void FactCollector::TakeChat(const LogEvent& event) {
  if (facts_.chat.size() >= GameExtras::kMaxChat) return;
  const std::string_view rest = event.chat.rest;
  const std::string_view afterNumber = event.chat.afterNumber;
  ChatEvent& chat = facts_.chat.emplace_back();
  chat.time = event.chat.fullTime;
  chat.team = event.word == EventWord::kSayTeam;
  // "Name: text". A name may hold ": " itself, so the longest name of a
  // player of the game that the line begins with wins; some mods put a
  // number in front of the name ("3 Name: text").
  std::size_t best = 0;
  std::string_view bestFrom;
  for (std::int32_t slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    std::string_view name = facts_.identities[static_cast<std::size_t>(slot)].fullName.view();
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
  } else {
    chat.name = event.chat.name;
    chat.text = event.chat.said;
  }
}

SlotIdentity& FactCollector::Occupant(std::int32_t slot) {
  auto index = static_cast<std::size_t>(slot);
  if (vacated_[index]) {
    vacated_[index] = false;
    facts_.identities[index] = SlotIdentity{};
  }
  return facts_.identities[index];
}

void FactCollector::Finish(const GameRecord& game, const LocalTime& now, bool clockDates) {
  facts_.lastLine = game.lineNumber;
  facts_.lastByte = LineLast(game);
  facts_.urbanTerror = urbanTerror_;
  if (facts_.firstLine == 0) {
    facts_.firstLine = game.lineNumber;
    facts_.firstByte = LineStart(game);
  }
  if (sawLines_) {
    if (!started_) {
      // A game of no event but its end is its last line alone.
      digest_.Reset();
      lineAdded_ = false;
    }
    if (!lineAdded_) digest_.Add(line_);
    lineAdded_ = true;
    facts_.digest = digest_;
  }
  if (!facts_.firstByte || !facts_.lastByte) facts_.firstByte = facts_.lastByte = std::nullopt;
  if (!facts_.date && !clockDates) {
    facts_.date = GameDate{};
    facts_.date->source = DateSource::kReadLate;
  } else if (!facts_.date) {
    const std::uint32_t start = FullStart(game), end = FullEnd(game);
    const std::uint32_t seconds = end >= start ? end - start : 0;
    facts_.date = RunClockDate(now, seconds);
  }
}

void FactCollector::Clear() {
  facts_.Clear();
  vacated_.fill(false);
  started_ = false;
}

}  // namespace zrp::store
