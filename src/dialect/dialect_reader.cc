#include "dialect/dialect_reader.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "model/tables.h"
#include "platform/text.h"

namespace zrp {

namespace {

struct WordEntry {
  std::string_view prefix;
  EventWord word;
  bool classic;  // a word of the classic reading
};

// The classic words first, in the order of the classic dispatch; Classify
// names them by their index.
constexpr WordEntry kWords[] = {
    {"InitGame: ", EventWord::kInitGame, true},
    {"ClientUserinfoChanged: ", EventWord::kUserinfo, true},
    {"ClientBegin: ", EventWord::kClientBegin, true},
    {"ClientDisconnect: ", EventWord::kClientDisconnect, true},
    {"Kill: ", EventWord::kKill, true},
    {"score: ", EventWord::kScore, true},
    {"ShutdownGame:", EventWord::kShutdownGame, true},
    {"Warmup:", EventWord::kWarmup, true},
    {"Item: ", EventWord::kItem, true},
    {"say: ", EventWord::kSay, true},
    {"sayteam: ", EventWord::kSayTeam, true},
    {"Game_Start:", EventWord::kGameStart, false},
    {"ServerTime:", EventWord::kServerTime, false},
    {"Weapon_Stats:", EventWord::kWeaponStats, false},
};

bool Starts(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The word of an event text. Most lines are told by their first byte before
// any comparison of a whole prefix.
EventWord Classify(std::string_view event, bool classic) {
  if (event.empty()) return EventWord::kNone;
  auto first = [&](std::initializer_list<const WordEntry*> entries) {
    for (const WordEntry* entry : entries) {
      if ((entry->classic || !classic) && Starts(event, entry->prefix)) return entry->word;
    }
    return EventWord::kNone;
  };
  switch (event[0]) {
    case 'I': return first({&kWords[0], &kWords[8]});
    case 'C': return first({&kWords[1], &kWords[2], &kWords[3]});
    case 'K': return first({&kWords[4]});
    case 's': return first({&kWords[5], &kWords[9], &kWords[10]});
    case 'S': return first({&kWords[6], &kWords[12]});
    case 'W': return first({&kWords[7], &kWords[13]});
    case 'G': return first({&kWords[11]});
    default: return EventWord::kNone;
  }
}

// The words whose events carry a time in the classic reading.
bool ReadsTime(EventWord word) {
  return word == EventWord::kInitGame || word == EventWord::kClientBegin ||
         word == EventWord::kClientDisconnect || word == EventWord::kShutdownGame ||
         word == EventWord::kWarmup;
}

// The parsers read at most this much of every line but the game start.
constexpr std::size_t kTextLimit = 255;

std::string_view Cut(std::string_view text) {
  return text.substr(0, std::min(text.size(), kTextLimit));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// `count` digits at `at` of `text` as a number, or -1.
int Number(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// The value of `key` ("\gamename\") in a start line, up to the next "\".
std::string_view KeyValue(std::string_view line, std::string_view key) {
  std::size_t at = line.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view rest = line.substr(at + key.size());
  return rest.substr(0, std::min(rest.find('\\'), rest.size()));
}

// The calendar date of a Unix time (UTC).
LogDate DateOfEpoch(std::int64_t seconds) {
  LogDate date;
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  date.hour = static_cast<int>(rest / 3600);
  date.minute = static_cast<int>(rest / 60 % 60);
  date.second = static_cast<int>(rest % 60);
  // Days to the civil calendar (proleptic Gregorian), eras of 400 years.
  days += 719468;
  std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  std::int64_t doe = days - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

bool ValidDate(const LogDate& d) {
  return d.year >= 1970 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 &&
         d.hour >= 0 && d.hour <= 23 && d.minute >= 0 && d.minute <= 59 && d.second >= 0 &&
         d.second <= 60;
}

bool EqualsLower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

bool StartsLower(std::string_view text, std::string_view lower) {
  return text.size() >= lower.size() && EqualsLower(text.substr(0, lower.size()), lower);
}

// The rules that a start line's gamename names; kClassic when it names none
// of the known mods.
GameRules RulesOfGameName(std::string_view name, bool* known) {
  *known = true;
  if (EqualsLower(name, "osp") || EqualsLower(name, "cpma") || EqualsLower(name, "excessiveplus")) {
    return GameRules::kOsp;
  }
  if (EqualsLower(name, "baseoa")) return GameRules::kOpenArena;
  if (StartsLower(name, "q3ut") || StartsLower(name, "q3urt")) return GameRules::kUrbanTerror;
  if (EqualsLower(name, "defrag")) return GameRules::kDefrag;
  *known = false;
  return GameRules::kClassic;
}

// Splits at blanks: the next field of *rest.
std::string_view NextField(std::string_view* rest) {
  std::size_t i = 0;
  while (i < rest->size() && (*rest)[i] == ' ') ++i;
  std::size_t j = i;
  while (j < rest->size() && (*rest)[j] != ' ') ++j;
  std::string_view field = rest->substr(i, j - i);
  *rest = rest->substr(j);
  return field;
}

bool ReadInt(std::string_view text, std::int32_t* value) { return ToInt(text, value); }

}  // namespace

void DialectReader::Feed(std::string_view line, std::int32_t lineNumber) {
  count_ = 0;
  next_ = 0;
  if (classic()) {
    FeedClassic(line, lineNumber);
  } else {
    FeedPart(line, lineNumber);
  }
}

void DialectReader::FeedClassic(std::string_view line, std::int32_t lineNumber) {
  LogEvent& event = PushNew();
  event.seconds = 0;
  event.event = line.substr(EventStart(line));
  event.word = Classify(event.event, true);
  // The game start is read whole, and so is an end line: a tournament reads
  // its end line as a game start.
  bool whole = event.word == EventWord::kInitGame || event.word == EventWord::kShutdownGame;
  event.text = whole ? line : Cut(line);
  event.line = line;
  event.lineNumber = lineNumber;
  if (ReadsTime(event.word)) event.seconds = ClassicSeconds(event.text);
}

void DialectReader::FeedPart(std::string_view line, std::int32_t lineNumber) {
  Stamp stamp = ReadLineStamp(line);

  // A line cut short runs into the next game's separator or start line: the
  // second stamp begins the line that follows the cut.
  std::size_t cut = std::string_view::npos;
  for (std::string_view marker : {std::string_view("------"), std::string_view("InitGame: ")}) {
    std::size_t from = stamp.eventStart + 1;
    while (from < line.size()) {
      std::size_t at = line.find(marker, from);
      if (at == std::string_view::npos || at >= cut) break;
      std::size_t begin = StampEndingAt(line, at - 1, stamp.eventStart);
      if (begin != std::string_view::npos && begin > stamp.eventStart) {
        cut = begin;
        break;
      }
      from = at + 1;
    }
  }
  if (cut != std::string_view::npos && count_ + 2 < kMaxEvents) {
    std::string_view first = line.substr(0, cut);
    while (!first.empty() && first.back() == ' ') first.remove_suffix(1);
    LogEvent part;
    part.word = EventWord::kCutLine;
    part.event = first.substr(std::min(stamp.eventStart, first.size()));
    part.text = Cut(part.event);
    part.line = first;
    part.lineNumber = lineNumber;
    Push(part);
    FeedPart(line.substr(cut), lineNumber);
    return;
  }

  std::string_view text = line.substr(stamp.eventStart);
  LogEvent event;
  event.word = Classify(text, false);
  event.line = line;
  event.lineNumber = lineNumber;
  event.event = text;
  event.text = Cut(text);

  if (event.word == EventWord::kInitGame) {
    // The open game, if any, ends at the time of its last line.
    LogEvent end;
    // A warm-up that no end line closed is still no game.
    end.word = rules_ == GameRules::kOsp && sawWarmup_ && !sawGameStart_ ? EventWord::kDropWarmup
                                                                         : EventWord::kEndGame;
    end.seconds = lastSeconds_;
    end.lineNumber = lineNumber;
    end.line = event.line;
    Push(end);
    StartGame(stamp, text);
    event.text = text;
    event.seconds = 0;
    Push(event);
    return;
  }

  if (stamp.form != StampForm::kNone) {
    event.seconds = GameSeconds(stamp);
    lastSeconds_ = event.seconds;
  }

  switch (event.word) {
    case EventWord::kGameStart:
      if (rules_ == GameRules::kOsp) {
        // The game proper: its clock, players, kills and items count from here.
        hasBase_ = stamp.form != StampForm::kNone;
        baseTenths_ = stamp.tenths;
        event.seconds = 0;
        lastSeconds_ = 0;
        sawGameStart_ = true;
      } else {
        event.word = EventWord::kNone;
      }
      break;
    case EventWord::kWarmup:
      if (rules_ == GameRules::kOsp) sawWarmup_ = true;
      break;
    case EventWord::kShutdownGame:
      if (rules_ == GameRules::kOsp && sawWarmup_ && !sawGameStart_) {
        event.word = EventWord::kDropWarmup;
      }
      break;
    case EventWord::kKill: {
      // What follows the means of death ("7", "7 in arena 0") is no part of it.
      std::size_t by = text.rfind(" by ");
      if (by != std::string_view::npos) {
        std::size_t end = text.find(' ', by + 4);
        if (end == std::string_view::npos) end = text.size();
        event.event = text.substr(0, end);
        event.text = Cut(event.event);
      }
      break;
    }
    default: break;
  }
  Push(event);
}

void DialectReader::StartGame(const Stamp& stamp, std::string_view text) {
  hasBase_ = stamp.form != StampForm::kNone;
  baseTenths_ = stamp.tenths;
  lastSeconds_ = 0;
  sawWarmup_ = false;
  sawGameStart_ = false;

  bool named = false;
  GameRules rules = RulesOfGameName(KeyValue(text, "\\gamename\\"), &named);
  bool foreign = rules == GameRules::kUrbanTerror || rules == GameRules::kDefrag;
  switch (dialect_) {
    case LogDialect::kOsp:
    case LogDialect::kCpma:
      if (!foreign) rules = GameRules::kOsp;
      break;
    case LogDialect::kOpenArena:
      if (!foreign) rules = GameRules::kOpenArena;
      break;
    default:
      if (!named) {
        if (stamp.form == StampForm::kTenths) rules = GameRules::kOsp;
        if (stamp.form == StampForm::kEpoch) rules = GameRules::kOpenArena;
      }
      break;
  }
  rules_ = rules;
  if (rules == GameRules::kUrbanTerror && !hintedUrbanTerror_) {
    hintedUrbanTerror_ = foreignHint_ = true;
  }
  if (rules == GameRules::kDefrag && !hintedDefrag_) hintedDefrag_ = foreignHint_ = true;
}

std::uint16_t DialectReader::GameSeconds(const Stamp& stamp) {
  std::int64_t tenths = hasBase_ ? stamp.tenths - baseTenths_ : stamp.tenths;
  if (tenths < 0) return 0;
  std::int64_t seconds = tenths / 10;
  return static_cast<std::uint16_t>(std::min<std::int64_t>(seconds, 65535));
}

namespace {

void ReadServerTime(std::string_view fields, std::int32_t lineNumber, LogExtras& extras) {
  // "<TAB>20170621112856<TAB>11:28:56 (21 Jun 2017)" or with blanks.
  std::size_t i = 0;
  while (i < fields.size() && (fields[i] == ' ' || fields[i] == '\t')) ++i;
  LogDate date;
  date.source = DateSource::kServerTime;
  date.year = Number(fields, i, 4);
  date.month = Number(fields, i + 4, 2);
  date.day = Number(fields, i + 6, 2);
  date.hour = Number(fields, i + 8, 2);
  date.minute = Number(fields, i + 10, 2);
  date.second = Number(fields, i + 12, 2);
  date.lineNumber = lineNumber;
  if (ValidDate(date)) extras.OnDate(date);
}

void ReadWeaponStats(std::string_view fields, std::int32_t lineNumber, LogExtras& extras) {
  // "<client> MachineGun:1235:270:0:0 ... Given:6005 Recvd:6279 Armor:210 Health:210"
  WeaponStats stats;
  stats.lineNumber = lineNumber;
  std::string_view rest = fields;
  if (!ReadInt(NextField(&rest), &stats.client)) return;
  for (std::string_view field = NextField(&rest); !field.empty(); field = NextField(&rest)) {
    std::size_t colon = field.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    std::string_view name = field.substr(0, colon);
    std::string_view numbers = field.substr(colon + 1);
    std::int32_t values[4] = {0, 0, 0, 0};
    int count = 0;
    while (count < 4) {
      std::size_t next = numbers.find(':');
      if (!ReadInt(numbers.substr(0, next), &values[count])) break;
      ++count;
      if (next == std::string_view::npos) break;
      numbers = numbers.substr(next + 1);
    }
    if (count == 1) {
      if (name == "Given") stats.given = values[0];
      if (name == "Recvd") stats.received = values[0];
      if (name == "Armor") stats.armor = values[0];
      if (name == "Health") stats.health = values[0];
    } else if (count == 4 && stats.weaponCount < WeaponStats::kMaxWeapons) {
      WeaponStat& weapon = stats.weapons[stats.weaponCount++];
      weapon.weapon = name;
      weapon.shots = values[0];
      weapon.hits = values[1];
      weapon.kills = values[2];
      weapon.deaths = values[3];
    }
  }
  extras.OnWeaponStats(stats);
}

void NoteForeignKill(std::string_view fields, std::string_view means, std::int32_t lineNumber,
                     LogExtras& extras) {
  ForeignKill kill;
  std::string_view rest = fields;
  if (!ReadInt(NextField(&rest), &kill.killer)) return;
  if (!ReadInt(NextField(&rest), &kill.victim)) return;
  kill.means = means;
  kill.lineNumber = lineNumber;
  extras.OnForeignKill(kill);
}

}  // namespace

void ReadExtras(const LogEvent& event, LogExtras& extras) {
  std::string_view text = event.event;
  switch (event.word) {
    case EventWord::kInitGame: {
      Stamp stamp = ReadLineStamp(event.line);
      if (stamp.form == StampForm::kEpoch) {
        LogDate date = DateOfEpoch(stamp.tenths / 10);
        date.source = DateSource::kEpochPrefix;
        date.lineNumber = event.lineNumber;
        extras.OnDate(date);
      }
      // "2012-05-16 12:18:03", the server's local time.
      std::string_view stampText = KeyValue(text, "\\g_timestamp\\");
      if (stampText.size() >= 19 && stampText[4] == '-' && stampText[7] == '-' &&
          stampText[13] == ':' && stampText[16] == ':') {
        LogDate date;
        date.source = DateSource::kGTimestamp;
        date.year = Number(stampText, 0, 4);
        date.month = Number(stampText, 5, 2);
        date.day = Number(stampText, 8, 2);
        date.hour = Number(stampText, 11, 2);
        date.minute = Number(stampText, 14, 2);
        date.second = Number(stampText, 17, 2);
        date.lineNumber = event.lineNumber;
        if (ValidDate(date)) extras.OnDate(date);
      }
      break;
    }
    case EventWord::kServerTime:
      ReadServerTime(text.substr(std::min<std::size_t>(text.size(), 11)), event.lineNumber, extras);
      break;
    case EventWord::kWeaponStats:
      ReadWeaponStats(text.substr(std::min<std::size_t>(text.size(), 13)), event.lineNumber,
                      extras);
      break;
    case EventWord::kKill: {
      std::size_t by = text.rfind(" by ");
      if (by == std::string_view::npos) break;
      std::string_view means = text.substr(by + 4);
      if (FindMod(means) == 0) NoteForeignKill(text.substr(6), means, event.lineNumber, extras);
      break;
    }
    case EventWord::kItem: {
      // "Item: <client> <item>", as the item parser reads it.
      std::string_view rest = text.substr(6);
      std::size_t blank = rest.find(' ');
      if (blank == std::string_view::npos) break;
      ForeignItem item;
      std::string_view name = rest.substr(blank + 1);
      if (!ReadInt(rest.substr(0, blank), &item.client) || name.empty() || FindItem(name) != 0)
        break;
      item.item = name;
      item.lineNumber = event.lineNumber;
      extras.OnForeignItem(item);
      break;
    }
    default: break;
  }
}

}  // namespace zrp
