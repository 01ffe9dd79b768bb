#include "dialect/event_fields.h"

#include <algorithm>

#include "platform/text.h"

namespace zrp {

namespace {

// The position (from 1) where the value after the first `key` of `line`
// begins. An absent key counts as found at position 0, so its value then
// begins at position key.size(): the classic rules read a window there.
long long ValueStart(std::string_view line, std::string_view key) {
  return static_cast<long long>(Pos(key, line) + key.size());
}

// The `width` characters after the first `key` (fewer at the end of the line).
std::string_view WindowAfter(std::string_view line, std::string_view key, long long width) {
  return Copy(line, ValueStart(line, key), width);
}

// Everything after the first `key` to the end of the line.
std::string_view RestAfter(std::string_view line, std::string_view key) {
  return CopyFrom(line, ValueStart(line, key));
}

// `text` up to, not including, its first `c`; empty when it holds none.
std::string_view UpToOrEmpty(std::string_view text, char c) {
  std::size_t at = text.find(c);
  return at == std::string_view::npos ? std::string_view() : text.substr(0, at);
}

// `text` up to, not including, its first `c`; all of it when it holds none.
std::string_view UpToOrEnd(std::string_view text, char c) {
  return text.substr(0, std::min(text.find(c), text.size()));
}

// `text` from `at` on (empty past its end).
std::string_view From(std::string_view text, std::size_t at) {
  return text.substr(std::min(at, text.size()));
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The client number at the start of `rest`, up to its blank, and the text
// after that blank.
bool ClientNumber(std::string_view rest, std::int32_t* client, std::string_view* after) {
  std::string_view field = UpToOrEnd(rest, ' ');
  if (!ToInt(field, client)) return false;
  *after = field.size() < rest.size() ? rest.substr(field.size() + 1) : std::string_view();
  return true;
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

bool Plausible(const LogDate& d) {
  return d.year >= 1990 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 &&
         d.hour <= 23 && d.minute <= 59 && d.second <= 60;
}

// "ServerTime:" TAB-or-blanks "YYYYMMDDhhmmss" ...
LogDate ServerTime(std::string_view rest) {
  rest = Trim(rest);
  LogDate d;
  d.form = LogDateForm::kServerTime;
  d.valid = Digits(rest, 0, 4, &d.year) && Digits(rest, 4, 2, &d.month) &&
            Digits(rest, 6, 2, &d.day) && Digits(rest, 8, 2, &d.hour) &&
            Digits(rest, 10, 2, &d.minute) && Digits(rest, 12, 2, &d.second) && Plausible(d);
  return d;
}

// The g_timestamp value: "YYYY-MM-DD hh:mm:ss", the server's local time.
LogDate Timestamp(std::string_view value) {
  LogDate d;
  d.form = LogDateForm::kGTimestamp;
  d.valid = value.size() >= 19 && value[4] == '-' && value[7] == '-' && value[10] == ' ' &&
            value[13] == ':' && value[16] == ':' && Digits(value, 0, 4, &d.year) &&
            Digits(value, 5, 2, &d.month) && Digits(value, 8, 2, &d.day) &&
            Digits(value, 11, 2, &d.hour) && Digits(value, 14, 2, &d.minute) &&
            Digits(value, 17, 2, &d.second) && Plausible(d);
  return d;
}

constexpr std::string_view kNotSet = "n/a";

// The value in the window of `width` characters after `key`: up to the
// window's first backslash, empty when it holds none.
std::string_view ValueAfter(std::string_view line, std::string_view key, long long width) {
  return UpToOrEmpty(WindowAfter(line, key, width), '\\');
}

// A limit: its value, or "n/a" when the key is absent or the value is "0".
std::string_view LimitAfter(std::string_view line, std::string_view key) {
  if (Pos(key, line) == 0) return kNotSet;
  std::string_view value = ValueAfter(line, key, 10);
  return value == "0" ? kNotSet : value;
}

void ReadGameStart(const LogEvent& event, GameStartFields& f) {
  constexpr std::string_view kGameTypeKey = "\\g_gametype\\";
  constexpr std::string_view kHostKey = "\\sv_hostname\\";
  constexpr std::string_view kRedTeamKey = "\\g_redTeam\\";
  constexpr std::string_view kBlueTeamKey = "\\g_blueTeam\\";
  constexpr std::string_view kTimestampKey = "\\g_timestamp\\";
  constexpr std::size_t kHostWidth = 255;
  std::string_view line = event.text;

  // A line too short to hold the type character looks up no digit.
  std::string_view typeWindow = WindowAfter(line, kGameTypeKey, 1);
  f.gameType = typeWindow.empty() ? '\0' : typeWindow[0];
  if (std::size_t at = event.event.find(kGameTypeKey); at != std::string_view::npos) {
    std::int32_t mode = 0;
    if (ToInt(UpToOrEnd(event.event.substr(at + kGameTypeKey.size()), '\\'), &mode) && mode >= 0)
      f.mode = mode;
  }
  // The host name may end the line: a backslash appended to its window ends
  // it there, unless the window fills the 255 characters of the text it is
  // appended in (then it holds no backslash, and the name is empty).
  std::string_view host = WindowAfter(line, kHostKey, kHostWidth);
  std::size_t slash = host.find('\\');
  if (slash != std::string_view::npos) {
    f.serverName = host.substr(0, slash);
  } else {
    f.serverName = host.size() < kHostWidth ? host : std::string_view();
  }
  f.mapName = ValueAfter(line, "\\mapname\\", 50);
  f.hasRedTeam = Pos(kRedTeamKey, line) != 0;
  if (f.hasRedTeam) f.redTeam = ValueAfter(line, kRedTeamKey, 50);
  f.hasBlueTeam = Pos(kBlueTeamKey, line) != 0;
  if (f.hasBlueTeam) f.blueTeam = ValueAfter(line, kBlueTeamKey, 50);
  f.fragLimit = LimitAfter(line, "\\fraglimit\\");
  f.captureLimit = LimitAfter(line, "\\capturelimit\\");
  f.timeLimit = LimitAfter(line, "\\timelimit\\");

  std::size_t at = event.event.find(kTimestampKey);
  if (at != std::string_view::npos) {
    f.timestamp = Timestamp(UpToOrEnd(event.event.substr(at + kTimestampKey.size()), '\\'));
  }
}

// The team that the line names in its "\t\" pair, or 0 when it names none
// there ("0", a spectator's "3", no pair at all): then the skin decides.
std::uint8_t TeamKey(std::string_view line) {
  constexpr std::string_view kTeamKey = "\\t\\";
  std::size_t at = Pos(kTeamKey, line);
  if (at == 0) return 0;
  std::string_view value =
      UpToOrEnd(CopyFrom(line, static_cast<long long>(at + kTeamKey.size())), '\\');
  if (value == "1") return 1;
  if (value == "2") return 2;
  return 0;
}

void ReadUserinfo(const LogEvent& event, UserinfoFields& f) {
  std::string_view line = event.text;
  // The client number up to the next blank or the end of the line.
  f.clientText = UpToOrEnd(RestAfter(line, "Changed: "), ' ');
  f.clientIsNumber = ToInt(f.clientText, &f.client);
  if (!f.clientIsNumber) return;

  f.name = UpToOrEnd(RestAfter(line, " n\\"), '\\');
  std::string_view rest = RestAfter(line, "model\\");
  std::size_t slash = Pos("/", rest);
  f.modelName = UpToOrEmpty(rest, '/');
  rest = DeletePrefix(rest, static_cast<long long>(slash));
  f.skin = UpToOrEmpty(rest, '\\');
  f.teamKey = TeamKey(line);

  // Who the player is comes from the whole line.
  std::string_view info = From(event.event, 23 + f.clientText.size() + 1);
  f.fullName = InfoValue(info, "n");
  f.guid = InfoValue(info, "id");
  std::string_view skill = InfoValue(info, "skill");
  f.isBot = !skill.empty();
  f.skill = Trim(skill);
}

void ReadGuid(const LogEvent& event, std::size_t wordLength, std::string_view key, GuidFields& f) {
  std::string_view info;
  f.clientIsNumber = ClientNumber(From(event.event, wordLength), &f.client, &info);
  if (f.clientIsNumber) f.guid = InfoValue(info, key);
}

void ReadClient(const LogEvent& event, std::string_view marker, ClientFields& f) {
  ToInt(WindowAfter(event.text, marker, 2), &f.client);
  std::string_view after;
  f.numberIsNumber = ClientNumber(From(event.event, marker.size()), &f.number, &after);
}

void ReadKill(const LogEvent& event, bool classic, KillFields& f) {
  std::string_view rest = RestAfter(event.text, "Kill: ");
  f.killerText = UpToOrEmpty(rest, ' ');
  rest = DeletePrefix(rest, static_cast<long long>(Pos(" ", rest)));
  f.victimText = UpToOrEmpty(rest, ' ');
  f.numbers = ToInt(f.killerText, &f.killer) && ToInt(f.victimText, &f.victim);
  // The last " by ": a name that holds " by " comes before it. A line that
  // holds none gives its text from the 4th character on.
  constexpr std::string_view kBy = " by ";
  std::size_t at = rest.rfind(kBy);
  long long pos = at == std::string_view::npos ? 0 : static_cast<long long>(at) + 1;
  f.means = CopyFrom(rest, pos + static_cast<long long>(kBy.size()));
  f.time = classic ? FixedColumnSeconds(event.line) : event.seconds;
  f.fullTime = classic ? f.time : event.fullSeconds;
}

void ReadItem(const LogEvent& event, ItemFields& f) {
  std::string_view rest = RestAfter(event.text, "Item: ");
  f.clientText = UpToOrEmpty(rest, ' ');
  f.clientIsNumber = ToInt(f.clientText, &f.client);
  f.item = CopyFrom(rest, static_cast<long long>(Pos(" ", rest)) + 1);
}

void ReadTeamScore(const LogEvent& event, TeamScoreFields& f) {
  std::string_view rest = From(event.event, 4);
  std::string_view redText = UpToOrEnd(rest, ' ');
  std::size_t at = rest.find("blue:");
  if (at == std::string_view::npos) return;
  std::string_view blueText = UpToOrEnd(rest.substr(at + 5), ' ');
  f.numbers = ToInt(redText, &f.red) && ToInt(blueText, &f.blue);
}

void ReadChat(const LogEvent& event, bool classic, bool team, ChatFields& f) {
  f.rest = From(event.event, team ? 9 : 5);
  f.afterNumber = f.rest;
  if (std::size_t blank = f.rest.find(' '); blank != std::string_view::npos && blank > 0) {
    std::int32_t number;
    if (ToInt(f.rest.substr(0, blank), &number)) f.afterNumber = f.rest.substr(blank + 1);
  }
  if (std::size_t colon = f.rest.find(": "); colon != std::string_view::npos) {
    f.name = f.rest.substr(0, colon);
    f.said = f.rest.substr(colon + 2);
  } else {
    f.said = f.rest;
  }
  f.time = classic ? FixedColumnSeconds(event.line) : event.seconds;
  f.fullTime = classic ? f.time : event.fullSeconds;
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

void ReadWeaponStats(const LogEvent& event, WeaponStats& stats) {
  stats = WeaponStats{};
  std::string_view rest = From(event.event, 13);
  stats.clientIsNumber = ToInt(NextField(&rest), &stats.client);
  if (!stats.clientIsNumber) return;
  for (std::string_view field = NextField(&rest); !field.empty(); field = NextField(&rest)) {
    std::size_t colon = field.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    std::string_view name = field.substr(0, colon);
    std::string_view values = field.substr(colon + 1);
    std::int32_t* total = name == "Given"    ? &stats.given
                          : name == "Recvd"  ? &stats.received
                          : name == "Armor"  ? &stats.armor
                          : name == "Health" ? &stats.health
                                             : nullptr;
    if (total) {
      stats.hasDamage = ToInt(values, total) || stats.hasDamage;
      continue;
    }
    // Four numbers; what follows a fourth is no part of the row.
    WeaponStat weapon;
    std::int32_t* columns[] = {&weapon.shots, &weapon.hits, &weapon.kills, &weapon.deaths};
    bool ok = true;
    for (std::int32_t* column : columns) {
      std::string_view part = UpToOrEnd(values, ':');
      values = part.size() < values.size() ? values.substr(part.size() + 1) : std::string_view();
      if (!ToInt(part, column)) ok = false;
    }
    if (ok && stats.weaponCount < WeaponStats::kMaxWeapons) {
      weapon.weapon = name;
      stats.weapons[stats.weaponCount++] = weapon;
    }
  }
}

// The numbers of `head` ("1 0 2 21"), blank-separated, into `out` (at most
// `n`); true when there are exactly `n` and each is whole.
bool Numbers(std::string_view head, std::int32_t* const* out, int n) {
  int count = 0;
  for (std::string_view field = NextField(&head); !field.empty(); field = NextField(&head)) {
    if (count == n || !ToInt(field, out[count])) return false;
    ++count;
  }
  return count == n;
}

// "<numbers>: <rest>" after the word: the numbers read into `out`, the text
// after ": " returned.
std::string_view NumbersThenText(std::string_view rest, std::int32_t* const* out, int n,
                                 bool* numbers) {
  std::size_t colon = rest.find(':');
  *numbers = colon != std::string_view::npos && Numbers(rest.substr(0, colon), out, n);
  if (colon == std::string_view::npos) return {};
  std::string_view text = rest.substr(colon + 1);
  if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// The client number that ends a bomb line ("... by 3", "... by 3!", "... is 3").
std::int32_t TrailingClient(std::string_view text) {
  while (!text.empty() && (text.back() == '!' || text.back() == ' ')) text.remove_suffix(1);
  std::size_t blank = text.rfind(' ');
  std::int32_t client = -1;
  if (blank == std::string_view::npos || !ToInt(text.substr(blank + 1), &client)) return -1;
  return client;
}

void ReadUrbanTerror(EventWord word, std::string_view event, UrbanTerrorFields& f) {
  std::string_view rest = From(event, event.find(':') + 1);
  if (word != EventWord::kBomb && !rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  switch (word) {
    case EventWord::kHit: {
      std::int32_t* out[] = {&f.first, &f.second, &f.value, &f.weapon};
      std::string_view text = NumbersThenText(rest, out, 4, &f.numbers);
      // The region as written: after the last " in the ".
      constexpr std::string_view kIn = " in the ";
      std::size_t at = text.rfind(kIn);
      if (at != std::string_view::npos) f.text = Trim(text.substr(at + kIn.size()));
      return;
    }
    case EventWord::kAssist: {
      std::int32_t* out[] = {&f.first, &f.second, &f.third};
      NumbersThenText(rest, out, 3, &f.numbers);
      return;
    }
    case EventWord::kFlag: {
      std::int32_t* out[] = {&f.first, &f.value};
      f.text = Trim(NumbersThenText(rest, out, 2, &f.numbers));
      return;
    }
    case EventWord::kFlagCaptureTime: {
      std::int32_t* out[] = {&f.first};
      std::string_view text = Trim(NumbersThenText(rest, out, 1, &f.numbers));
      f.numbers = f.numbers && ToInt(text, &f.value);
      return;
    }
    case EventWord::kFlagReturn: f.text = Trim(rest); return;
    case EventWord::kSurvivorWinner:
      f.text = Trim(rest);
      f.numbers = ToInt(f.text, &f.first);
      if (!f.numbers) f.first = -1;
      return;
    case EventWord::kBomb: {
      // The whole line names what happened.
      struct Form {
        std::string_view marker, action;
      };
      constexpr Form kForms[] = {
          {"planted", "planted"},     {"defused", "defused"}, {"Bombholder", "holder"},
          {"collected", "collected"}, {"tossed", "tossed"},   {"Pop!", "exploded"},
      };
      for (const Form& form : kForms) {
        if (event.find(form.marker) != std::string_view::npos) {
          f.text = form.action;
          break;
        }
      }
      f.first = TrailingClient(event);
      f.numbers = !f.text.empty();
      return;
    }
    case EventWord::kFreeze: {
      std::int32_t* out[] = {&f.first, &f.second, &f.weapon};
      std::string_view text = NumbersThenText(rest, out, 3, &f.numbers);
      std::size_t by = text.rfind(" by ");
      if (by != std::string_view::npos) f.text = UpToOrEnd(text.substr(by + 4), ' ');
      return;
    }
    case EventWord::kThaw: {
      std::int32_t* out[] = {&f.first, &f.second};
      NumbersThenText(rest, out, 2, &f.numbers);
      return;
    }
    case EventWord::kAccountValidated: {
      // "<client> - <account> - <level> - "<notoriety>"".
      constexpr std::string_view kDash = " - ";
      std::size_t dash = rest.find(kDash);
      f.numbers = dash != std::string_view::npos && ToInt(rest.substr(0, dash), &f.first);
      if (!f.numbers) return;
      std::string_view account = rest.substr(dash + kDash.size());
      f.text = Trim(account.substr(0, std::min(account.find(kDash), account.size())));
      return;
    }
    default: return;
  }
}

}  // namespace

std::uint16_t FixedColumnSeconds(std::string_view line) {
  std::int32_t minutes = 0;
  std::int32_t seconds = 0;
  ToInt(Copy(line, 1, 3), &minutes);
  ToInt(Copy(line, 5, 2), &seconds);
  long long total = static_cast<long long>(minutes) * 60 + seconds;
  return static_cast<std::uint16_t>(std::clamp<long long>(total, 0, 65535));
}

LogDate DateOfEpoch(std::int64_t seconds) {
  LogDate date;
  date.valid = true;
  date.form = LogDateForm::kEpochPrefix;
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

ScoreFields ReadScoreFields(std::string_view text) {
  // The field after a marker in a window of `width` characters, up to the
  // window's first blank (empty when it holds none).
  auto field = [&](std::string_view marker, long long width) {
    return UpToOrEmpty(WindowAfter(text, marker, width), ' ');
  };
  ScoreFields f;
  f.hasScore = Pos("score: ", text) != 0;
  f.score = field("score: ", 10);
  f.client = field("client: ", 10);
  f.ping = field("ping: ", 10);
  f.score4 = field("score: ", 4);
  f.client4 = field("client: ", 4);
  return f;
}

void ReadEventFields(EventWord word, bool classic, LogEvent& event, WeaponStats& stats) {
  // Each case makes its word's fields whole first: the event may hold those
  // of an earlier line.
  switch (word) {
    case EventWord::kInitGame:
      event.start = {};
      ReadGameStart(event, event.start);
      return;
    case EventWord::kShutdownGame:
      // A tournament's end line is read as a game start by the classic rules.
      event.start = {};
      if (classic) ReadGameStart(event, event.start);
      return;
    case EventWord::kUserinfo:
      event.userinfo = {};
      ReadUserinfo(event, event.userinfo);
      return;
    case EventWord::kClientUserinfo:
      event.guid = {};
      ReadGuid(event, 16, "cl_guid", event.guid);
      return;
    case EventWord::kClientConnect:
      event.guid = {};
      ReadGuid(event, 15, "guid", event.guid);
      return;
    case EventWord::kClientBegin:
      event.client = {};
      ReadClient(event, "ClientBegin: ", event.client);
      return;
    case EventWord::kClientDisconnect:
      event.client = {};
      ReadClient(event, "ClientDisconnect: ", event.client);
      return;
    case EventWord::kKill:
      event.kill = {};
      ReadKill(event, classic, event.kill);
      return;
    case EventWord::kItem:
      event.item = {};
      ReadItem(event, event.item);
      return;
    case EventWord::kScore: event.score = ReadScoreFields(event.text); return;
    case EventWord::kTeamScore:
      event.teamScore = {};
      ReadTeamScore(event, event.teamScore);
      return;
    case EventWord::kSay:
    case EventWord::kSayTeam:
      event.chat = {};
      ReadChat(event, classic, word == EventWord::kSayTeam, event.chat);
      return;
    case EventWord::kServerTime: event.date = ServerTime(From(event.event, 11)); return;
    case EventWord::kWeaponStats:
      ReadWeaponStats(event, stats);
      event.weaponStats = &stats;
      return;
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
      event.urt = {};
      ReadUrbanTerror(word, event.event, event.urt);
      return;
    default: return;
  }
}

}  // namespace zrp
