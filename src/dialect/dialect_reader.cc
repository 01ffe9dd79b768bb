#include "dialect/dialect_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "platform/text.h"

namespace zrp {

namespace {

struct WordEntry {
  std::string_view prefix;
  EventWord word;
  bool classic;              // a word of the classic reading
  bool urbanTerror = false;  // a word of a game read by Urban Terror's rules only
};

// The prefixes are disjoint: no word's prefix begins another's. The most
// frequent words come first.
constexpr WordEntry kWords[] = {
    {"Kill: ", EventWord::kKill, true},
    {"Item: ", EventWord::kItem, true},
    {"InitGame: ", EventWord::kInitGame, true},
    {"ClientUserinfoChanged: ", EventWord::kUserinfo, true},
    {"ClientBegin: ", EventWord::kClientBegin, true},
    {"ClientDisconnect: ", EventWord::kClientDisconnect, true},
    {"score: ", EventWord::kScore, true},
    {"ShutdownGame:", EventWord::kShutdownGame, true},
    {"Warmup:", EventWord::kWarmup, true},
    {"say: ", EventWord::kSay, true},
    {"sayteam: ", EventWord::kSayTeam, true},
    {"ClientUserinfo: ", EventWord::kClientUserinfo, true},
    {"ClientConnect: ", EventWord::kClientConnect, true},
    {"red:", EventWord::kTeamScore, true},
    {"ServerTime:", EventWord::kServerTime, true},
    {"Weapon_Stats:", EventWord::kWeaponStats, true},
    {"Game_Start:", EventWord::kGameStart, false},
    {"Hit: ", EventWord::kHit, false, true},
    {"Assist: ", EventWord::kAssist, false, true},
    {"Flag: ", EventWord::kFlag, false, true},
    {"FlagCaptureTime: ", EventWord::kFlagCaptureTime, false, true},
    {"Flag Return: ", EventWord::kFlagReturn, false, true},
    {"InitRound: ", EventWord::kInitRound, false, true},
    {"SurvivorWinner: ", EventWord::kSurvivorWinner, false, true},
    {"Bomb", EventWord::kBomb, false, true},
    {"Pop!", EventWord::kBomb, false, true},
    {"Freeze: ", EventWord::kFreeze, false, true},
    {"ThawOutFinished: ", EventWord::kThaw, false, true},
    {"AccountValidated: ", EventWord::kAccountValidated, false, true},
};

// Whether a word begins with each byte: most lines are told by their first
// byte before any comparison of a prefix.
constexpr std::array<bool, 256> kFirstBytes = [] {
  std::array<bool, 256> first{};
  for (const WordEntry& entry : kWords) first[static_cast<unsigned char>(entry.prefix[0])] = true;
  return first;
}();

constexpr DialectRules kDialects[] = {
    {LogDialect::kBaseq3, true, GameRules::kClassic, false},
    {LogDialect::kOsp, false, GameRules::kOsp, false},
    {LogDialect::kCpma, false, GameRules::kOsp, false},
    {LogDialect::kOpenArena, false, GameRules::kOpenArena, false},
    {LogDialect::kAuto, false, GameRules::kClassic, true, true},
    {LogDialect::kUrbanTerror, false, GameRules::kUrbanTerror, false, true},
};

// The gamenames of a start line that name a game's rules (compared without
// case; `prefix`: every name that begins so).
struct GameName {
  std::string_view name;
  bool prefix;
  GameRules rules;
};
constexpr GameName kGameNames[] = {
    {"osp", false, GameRules::kOsp},           {"cpma", false, GameRules::kOsp},
    {"excessiveplus", false, GameRules::kOsp}, {"baseoa", false, GameRules::kOpenArena},
    {"q3ut", true, GameRules::kUrbanTerror},   {"q3urt", true, GameRules::kUrbanTerror},
    {"defrag", false, GameRules::kDefrag},
};

// A game of a kind that no dialect's rules overrule (the dialect may still
// read it as foreign: see DialectRules::readsUrbanTerror).
bool Foreign(GameRules rules) {
  return rules == GameRules::kUrbanTerror || rules == GameRules::kDefrag;
}

bool Starts(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The word of an event text; `urbanTerror`: the game is read by Urban
// Terror's rules, whose words count too.
EventWord Classify(std::string_view event, bool classic, bool urbanTerror = false) {
  if (event.empty() || !kFirstBytes[static_cast<unsigned char>(event[0])]) return EventWord::kNone;
  for (const WordEntry& entry : kWords) {
    if (entry.prefix[0] == event[0] && (entry.classic || !classic) &&
        (!entry.urbanTerror || urbanTerror) && Starts(event, entry.prefix))
      return entry.word;
  }
  return EventWord::kNone;
}

// The words whose events carry a time in the classic reading.
bool ReadsTime(EventWord word) {
  return word == EventWord::kInitGame || word == EventWord::kClientBegin ||
         word == EventWord::kClientDisconnect || word == EventWord::kShutdownGame ||
         word == EventWord::kWarmup;
}

// The classic rules read at most this much of every line but the game start.
constexpr std::size_t kTextLimit = 255;

std::string_view Cut(std::string_view text) {
  return text.substr(0, std::min(text.size(), kTextLimit));
}

// The value of `key` ("\gamename\") in a start line, up to the next "\".
std::string_view KeyValue(std::string_view line, std::string_view key) {
  // In "\gamename\osp\mapname\q3dm6" the key "\gamename\" gives "osp". A value that ends the line
  // runs to its end, and a missing key looks the same as an empty value.
  std::size_t at = line.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view rest = line.substr(at + key.size());
  return rest.substr(0, std::min(rest.find('\\'), rest.size()));
}

// Only `text` is folded, and only in A to Z, so `lower` must already be in lower case.
bool EqualsLower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// The rules that a start line's gamename names; null when it names none of
// the known games.
const GameName* GameOfName(std::string_view name) {
  for (const GameName& game : kGameNames) {
    std::string_view compared =
        game.prefix ? name.substr(0, std::min(name.size(), game.name.size())) : name;
    if (EqualsLower(compared, game.name)) return &game;
  }
  return nullptr;
}

}  // namespace

const DialectRules& RulesOf(LogDialect dialect) {
  for (const DialectRules& rules : kDialects) {
    if (rules.dialect == dialect) return rules;
  }
  return kDialects[0];
}

void DialectReader::Feed(std::string_view line, std::int32_t lineNumber) {
  // Emptying the queue happens only here: FeedPart calls itself for the rest of a cut line, and
  // the events of all parts must collect.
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
  event.event = line.substr(EventStart(line));
  event.word = Classify(event.event, true);
  // The game start is read whole, and so is an end line: a tournament reads
  // its end line as a game start.
  bool whole = event.word == EventWord::kInitGame || event.word == EventWord::kShutdownGame;
  event.text = whole ? line : Cut(line);
  event.line = line;
  event.lineNumber = lineNumber;
  if (ReadsTime(event.word)) event.seconds = ClassicSeconds(event.text);
  event.fullSeconds = event.seconds;
  // The store ends a game's play at its Exit: line: it is timed by the
  // columns the kill lines are read by, which never stop the run.
  if (event.word == EventWord::kNone && Starts(event.event, "Exit:"))
    event.fullSeconds = FixedColumnSeconds(line);
  ReadFields(event, event.word);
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
    LogEvent& part = PushNew();
    part.word = EventWord::kCutLine;
    part.event = first.substr(std::min(stamp.eventStart, first.size()));
    part.text = Cut(part.event);
    part.line = first;
    part.lineNumber = lineNumber;
    part.partWord = Classify(part.event, false, urbanTerror_);
    ReadFields(part, part.partWord);
    FeedPart(line.substr(cut), lineNumber);
    return;
  }

  std::string_view text = line.substr(stamp.eventStart);
  const EventWord word = Classify(text, false, urbanTerror_);

  // A log of Unix-time stamps that begins inside a game: the game's clock
  // counts from its first line, and that line's time dates it.
  if (!hasBase_ && stamp.form == StampForm::kEpoch && word != EventWord::kInitGame) {
    hasBase_ = true;
    baseTenths_ = stamp.tenths;
    lastSeconds_ = 0;
    LogEvent& dated = PushNew();
    dated.word = EventWord::kServerTime;
    dated.line = line;
    dated.lineNumber = lineNumber;
    dated.date = DateOfEpoch(stamp.tenths / 10);
  }

  if (word == EventWord::kInitGame) {
    // The open game, if any, ends at the time of its last line.
    LogEvent& end = PushNew();
    // A warm-up that no end line closed is still no game.
    end.word = rules_ == GameRules::kOsp && sawWarmup_ && !sawGameStart_ ? EventWord::kDropWarmup
                                                                         : EventWord::kEndGame;
    SetTime(end, lastSeconds_);
    end.lineNumber = lineNumber;
    end.line = line;
    bool goesOn = StartGame(stamp, text);
    // A classic tournament's restart ends nothing.
    if (goesOn) end.word = EventWord::kNone;
    LogEvent& event = PushNew();
    event.word = word;
    event.line = line;
    event.lineNumber = lineNumber;
    event.event = event.text = text;
    event.startsAfresh = !goesOn;
    ReadFields(event, word);
    if (goesOn) SetTime(event, GameSeconds(stamp));
    if (stamp.form == StampForm::kEpoch) event.start.epoch = DateOfEpoch(stamp.tenths / 10);
    return;
  }

  LogEvent& event = PushNew();
  event.word = word;
  event.line = line;
  event.lineNumber = lineNumber;
  event.event = text;
  event.text = Cut(text);
  if (stamp.form != StampForm::kNone) {
    SetTime(event, GameSeconds(stamp));
    // A separator is no line of play: a restarted server writes one at 0:00
    // before its first start line, and the game that its crash cut ends at
    // its own last line.
    if (!Starts(text, "------")) lastSeconds_ = event.fullSeconds;
  }

  switch (event.word) {
    case EventWord::kGameStart:
      if (rules_ == GameRules::kOsp) {
        // The game proper: its clock, players, kills and items count from here.
        hasBase_ = stamp.form != StampForm::kNone;
        baseTenths_ = stamp.tenths;
        SetTime(event, 0);
        lastSeconds_ = 0;
        sawGameStart_ = true;
      } else {
        event.word = EventWord::kNone;
      }
      break;
    case EventWord::kWarmup:
      if (rules_ == GameRules::kOsp) sawWarmup_ = true;
      // The classic rules end a tournament here.
      if (rules_ == GameRules::kClassic) classicTournament_ = false;
      break;
    case EventWord::kNone:
      // A tournament that has been played to its end goes on through no
      // restart: its end line ends it.
      if (rules_ == GameRules::kClassic && Starts(text, "Exit:")) classicTournament_ = false;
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
  ReadFields(event, event.word);
}

bool DialectReader::StartGame(const Stamp& stamp, std::string_view text) {
  sawWarmup_ = false;
  sawGameStart_ = false;

  const GameName* named = GameOfName(KeyValue(text, "\\gamename\\"));
  GameRules rules = named ? named->rules : GameRules::kClassic;
  if (!Foreign(rules)) {
    if (!dialect_->byGameName) {
      rules = dialect_->rules;
    } else if (!named) {
      // A game of no known name: the stamp's form tells its kin.
      rules = dialect_->rules;
      if (stamp.form == StampForm::kTenths) rules = GameRules::kOsp;
      if (stamp.form == StampForm::kEpoch) rules = GameRules::kOpenArena;
    }
  }
  rules_ = rules;
  keepsPlayers_ = dialect_->dialect == LogDialect::kCpma || (named && named->name == "cpma");
  // A tournament read by the classic rules goes on through the restarts of
  // its map (the warm-up's) until its Exit: or Warmup: line: its clock goes
  // on too. A start line whose clock went back begins a new level (a map
  // change, a restarted server): that ends the tournament.
  bool goesOn = classicTournament_ && rules == GameRules::kClassic &&
                (!hasBase_ || stamp.form == StampForm::kNone ||
                 stamp.tenths >= baseTenths_ + std::int64_t{lastSeconds_} * 10);
  if (!goesOn) {
    hasBase_ = stamp.form != StampForm::kNone;
    baseTenths_ = stamp.tenths;
    lastSeconds_ = 0;
  }
  classicTournament_ = rules == GameRules::kClassic &&
                       (goesOn || KeyValue(text, "\\g_gametype\\").substr(0, 1) == "1");
  urbanTerror_ = rules == GameRules::kUrbanTerror && dialect_->readsUrbanTerror;
  // A foreign game is read with care, and hinted at once after the run.
  if (rules == GameRules::kUrbanTerror && !urbanTerror_ && !hintedUrbanTerror_) {
    hintedUrbanTerror_ = foreignHint_ = true;
  }
  if (rules == GameRules::kDefrag && !hintedDefrag_) hintedDefrag_ = foreignHint_ = true;
  return goesOn;
}

std::uint32_t DialectReader::GameSeconds(const Stamp& stamp) const {
  std::int64_t tenths = hasBase_ ? stamp.tenths - baseTenths_ : stamp.tenths;
  if (tenths < 0) return 0;
  std::int64_t seconds = tenths / 10;
  return static_cast<std::uint32_t>(
      std::min<std::int64_t>(seconds, std::numeric_limits<std::uint32_t>::max()));
}

void DialectReader::SetTime(LogEvent& event, std::uint32_t seconds) {
  event.fullSeconds = seconds;
  event.seconds = static_cast<std::uint16_t>(std::min<std::uint32_t>(seconds, 65535));
}

}  // namespace zrp
