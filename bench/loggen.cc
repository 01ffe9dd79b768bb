// zrp-loggen: writes a deterministic game server log for the benchmarks.
//
//   zrp-loggen [--games N | --size BYTES[K|M|G]] [--seed S] [-o FILE]
//
// The log looks like what a busy server writes: every game type (free for
// all, tournament, team deathmatch, capture the flag, one flag), players who
// connect, change names, leave and come back, kills by weapons, by the world
// (client 1022) and by the players themselves, item pickups, flag takes,
// captures and returns, chat, the exit line and the final score lines. Game
// start lines are longer than 255 characters with the map name beyond that
// point, as real servers write them. Every means of death and item class name
// is one the program's tables know, every client number lies in 0..48 (1022
// for the world), and every game lasts a few minutes, so every game of the
// log is one game of the report.
//
// The same options and seed always give the same bytes (the generator uses
// its own random number generator and no library distribution). With --size
// the log ends after the first whole game that reaches the size. The number
// of games and bytes written goes to standard error.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zrp::bench {
namespace {

// xoshiro256** seeded through splitmix64: small, fast and the same on every
// platform, which std::uniform_int_distribution is not.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) {
    for (auto& s : state_) {
      seed += 0x9e3779b97f4a7c15ULL;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      s = z ^ (z >> 31);
    }
  }
  std::uint64_t Next() {
    const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }
  // Uniform in [0, n), n > 0 (the bias of the modulo is far below what matters here).
  int Below(int n) { return static_cast<int>((Next() >> 16) % static_cast<std::uint64_t>(n)); }
  // Uniform in [lo, hi].
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool Chance(double p) { return Unit() < p; }
  // A count with mean `rate` for one second: the whole part plus one more
  // with the probability of the fraction.
  int Count(double rate) {
    int whole = static_cast<int>(rate);
    return whole + (Chance(rate - whole) ? 1 : 0);
  }

 private:
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::array<std::uint64_t, 4> state_;
};

// Picks an entry with probability proportional to its weight.
template <typename Entry, std::size_t N>
const Entry& Pick(Rng& rng, const std::array<Entry, N>& table) {
  static_assert(N > 0);
  int total = 0;
  for (const Entry& e : table) total += e.weight;
  int r = rng.Below(total);
  for (const Entry& e : table) {
    if (r < e.weight) return e;
    r -= e.weight;
  }
  return table.back();
}

template <typename T, std::size_t N>
const T& Any(Rng& rng, const std::array<T, N>& table) {
  return table[static_cast<std::size_t>(rng.Below(static_cast<int>(N)))];
}

// The log being written: a large buffer flushed with few writes.
class LogOut {
 public:
  explicit LogOut(std::FILE* file) : file_(file), buffer_(kCapacity) {}
  ~LogOut() { Flush(); }

  // The time stamp of a line: minutes right-aligned in three characters, a
  // colon, two digits of seconds and a blank.
  void Stamp(int seconds) {
    int minutes = seconds / 60;  // below 1000: the generator keeps its clocks there
    int secs = seconds % 60;
    char text[7] = {' ', ' ', ' ', ':', static_cast<char>('0' + secs / 10),
                    static_cast<char>('0' + secs % 10), ' '};
    int i = 2;
    do {
      text[i--] = static_cast<char>('0' + minutes % 10);
      minutes /= 10;
    } while (minutes != 0 && i >= 0);
    Put(std::string_view(text, sizeof text));
  }
  void Put(std::string_view text) {
    if (length_ + text.size() > buffer_.size()) Flush();
    std::memcpy(buffer_.data() + length_, text.data(), text.size());
    length_ += text.size();
  }
  void Put(char c) {
    if (length_ == buffer_.size()) Flush();
    buffer_[length_++] = c;
  }
  void Num(long value) {
    char text[24];
    char* end = text + sizeof text;
    char* p = end;
    unsigned long v = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                : static_cast<unsigned long>(value);
    do {
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    if (value < 0) *--p = '-';
    Put(std::string_view(p, static_cast<std::size_t>(end - p)));
  }
  void EndLine() { Put('\n'); }
  // One whole line: stamp, text, line end.
  void Line(int seconds, std::string_view text) {
    Stamp(seconds);
    Put(text);
    EndLine();
  }

  std::uint64_t written() const { return flushed_ + length_; }

  void Flush() {
    if (length_ == 0) return;
    if (std::fwrite(buffer_.data(), 1, length_, file_) != length_) {
      std::fprintf(stderr, "zrp-loggen: write failed: %s\n", std::strerror(errno));
      std::exit(1);
    }
    flushed_ += length_;
    length_ = 0;
  }

 private:
  static constexpr std::size_t kCapacity = 1 << 20;
  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t length_ = 0;
  std::uint64_t flushed_ = 0;
};

// ---------------------------------------------------------------------------
// Vocabulary. The identifiers are those of the program's means-of-death and
// item tables; the numbers are the ones the game writes before the names.

struct Mod {
  std::string_view name;
  int number;
  int weight;
};

// Kills of one player by another.
constexpr std::array<Mod, 17> kWeaponMods{{
    {"MOD_ROCKET", 6, 220},       {"MOD_ROCKET_SPLASH", 7, 150},  {"MOD_RAILGUN", 10, 150},
    {"MOD_LIGHTNING", 11, 100},   {"MOD_PLASMA", 8, 70},          {"MOD_PLASMA_SPLASH", 9, 25},
    {"MOD_SHOTGUN", 1, 70},       {"MOD_MACHINEGUN", 3, 60},      {"MOD_GRENADE", 4, 20},
    {"MOD_GRENADE_SPLASH", 5, 30}, {"MOD_GAUNTLET", 2, 15},       {"MOD_BFG", 12, 8},
    {"MOD_BFG_SPLASH", 13, 6},    {"MOD_TELEFRAG", 18, 4},        {"MOD_NAIL", 23, 1},
    {"MOD_PROXIMITY_MINE", 25, 1}, {"MOD_GRAPPLE", 28, 1},
}};
// Deaths by the map (killer 1022, the world).
constexpr std::array<Mod, 6> kWorldMods{{
    {"MOD_TRIGGER_HURT", 22, 40},
    {"MOD_FALLING", 19, 30},
    {"MOD_LAVA", 16, 12},
    {"MOD_SLIME", 15, 8},
    {"MOD_WATER", 14, 6},
    {"MOD_CRUSH", 17, 4},
}};
// Shooters of the map kill with weapons too, but rarely.
constexpr std::array<Mod, 3> kShooterMods{{
    {"MOD_ROCKET", 6, 3}, {"MOD_PLASMA", 8, 2}, {"MOD_GRENADE", 4, 1}}};
// A player who kills himself.
constexpr std::array<Mod, 5> kSelfMods{{
    {"MOD_ROCKET_SPLASH", 7, 50},
    {"MOD_GRENADE_SPLASH", 5, 20},
    {"MOD_SUICIDE", 20, 15},
    {"MOD_PLASMA_SPLASH", 9, 8},
    {"MOD_BFG_SPLASH", 13, 3},
}};

struct Item {
  std::string_view name;
  int weight;
};

// Everything but the flags, which only the flag games write.
constexpr std::array<Item, 45> kItems{{
    {"item_armor_shard", 170},
    {"item_health", 100},
    {"item_health_small", 80},
    {"item_health_large", 60},
    {"item_health_mega", 15},
    {"item_armor_combat", 40},
    {"item_armor_body", 25},
    {"weapon_rocketlauncher", 60},
    {"weapon_railgun", 35},
    {"weapon_shotgun", 35},
    {"weapon_lightning", 30},
    {"weapon_plasmagun", 30},
    {"weapon_grenadelauncher", 20},
    {"weapon_bfg", 2},
    {"ammo_rockets", 45},
    {"ammo_bullets", 35},
    {"ammo_shells", 30},
    {"ammo_slugs", 25},
    {"ammo_lightning", 20},
    {"ammo_cells", 20},
    {"ammo_grenades", 15},
    {"ammo_bfg", 1},
    {"item_quad", 6},
    {"item_regen", 3},
    {"item_haste", 3},
    {"item_invis", 2},
    {"item_enviro", 2},
    {"item_flight", 1},
    {"holdable_teleporter", 4},
    {"holdable_medkit", 4},
    // Mission pack pickups, on servers that run its maps now and then.
    {"weapon_grapplinghook", 1},
    {"item_ammoregen", 1},
    {"item_doubler", 1},
    {"holdable_kamikaze", 1},
    {"ammo_mines", 1},
    {"weapon_prox_launcher", 1},
    {"item_guard", 1},
    {"weapon_nailgun", 1},
    {"ammo_nails", 1},
    {"item_scout", 1},
    {"holdable_invulnerability", 1},
    {"ammo_belt", 1},
    {"weapon_chaingun", 1},
    {"item_bluecube", 1},
    {"item_redcube", 1},
}};

constexpr std::string_view kNeutralFlag = "team_CTF_neutralflag";
constexpr std::array<std::string_view, 3> kTeamFlags{"", "team_CTF_redflag", "team_CTF_blueflag"};

// Player names: colour codes, blanks, markup characters and one name longer
// than the 20 characters that the report keeps. None holds a backslash, a
// colon or " by ", which the game itself does not allow or which no real
// name of a log carries.
constexpr std::array<std::string_view, 48> kNames{
    "Isgalamido",  "Dono da Bola", "Zeh",        "Assasinu Credi", "Oootsimo",
    "Mal",         "Chessus",      "^1Ra^7zor",  "^4Blue^7Steel",  "xXSniperXx",
    "Ph0enix",     "Grunt",        "Major",      "Sarge",          "Visor",
    "Anarki",      "Klesk",        "<b>Sarge</b>", "Tom & Jerry",  "[NAT]Hunter",
    "|KoS|Slash",  "Doom",         "Keel",       "Lucy",           "Mynx",
    "Orbb",        "Bitterman",    "Bones",      "Crash",          "Hossman",
    "Uriel",       "Xaero",        "Ranger",     "Tank Jr",        "Biker",
    "Daemia",      "Phobos",       "Gorre",      "Stripe",         "Wrack",
    "UnnamedPlayer", "AVeryLongPlayerNameIndeed", "^3Golden^7Eagle", "Patriot",
    "Cadavre",     "Fritzkrieg",   "Angel",      "Hellchick"};

constexpr std::array<std::string_view, 26> kModels{
    "sarge",  "visor", "ranger", "xian",   "uriel",   "doom",      "keel",   "major", "klesk",
    "anarki", "bitterman", "bones", "crash", "grunt", "hunter",  "lucy",   "mynx",  "orbb",
    "razor",  "slash", "sorlag", "tankjr", "biker",   "daemia",    "hossman", "phobos"};
constexpr std::array<std::string_view, 7> kSkins{"default", "default", "default", "sharp",
                                                 "bright",  "pi",      "krusade"};

constexpr std::array<std::string_view, 34> kChat{
    "gg",
    "gg all",
    "lol",
    "nice shot",
    "rail whore!",
    "lag...",
    "brb",
    "re",
    "who took the quad?",
    "camper",
    "one more map?",
    "that was close",
    "wtf was that",
    "hi all",
    "thx",
    "np",
    "ouch",
    "stop spawn killing <_<",
    "rocket & rail only please",
    "I'll be back",
    "next map q3dm6 plz",
    "my mouse died :(",
    "\"teamplay\" they said",
    "haha",
    "omg",
    "good game everyone, see you tomorrow",
    "you got lucky there",
    "again!",
    "anyone up for a duel after this?",
    "sorry, wrong key",
    "<3",
    "bye",
    "100% accuracy, not",
    "this map is too big for 4 players",
};
constexpr std::array<std::string_view, 12> kTeamChat{
    "incoming!", "flag is home", "I have the flag", "need backup at base", "quad at mid",
    "going for the red armor", "defend the base", "enemy flag carrier in the tunnel",
    "rail in the window", "cover me", "where is everyone?", "I'll defend"};

constexpr std::array<std::string_view, 22> kFfaMaps{
    "q3dm1",  "q3dm2",  "q3dm3",  "q3dm4",  "q3dm5",      "q3dm6",       "q3dm7",    "q3dm8",
    "q3dm9",  "q3dm10", "q3dm11", "q3dm12", "q3dm13",     "q3dm14",      "q3dm15",   "q3dm16",
    "q3dm17", "q3dm18", "q3dm19", "pro-q3dm6", "pro-q3dm13", "ztn3dm1"};
constexpr std::array<std::string_view, 9> kTourneyMaps{
    "q3tourney1", "q3tourney2", "q3tourney3", "q3tourney4",    "q3tourney5",
    "q3tourney6", "ztn3tourney1", "pro-q3tourney4", "q3dm13"};
constexpr std::array<std::string_view, 6> kCtfMaps{
    "q3ctf1", "q3ctf2", "q3ctf3", "q3ctf4", "q3tourney6_ctf", "q3wctf1"};
constexpr std::array<std::string_view, 6> kOneFlagMaps{
    "mpteam1", "mpteam2", "mpteam3", "mpteam4", "mpteam6", "mpteam8"};

constexpr std::array<std::string_view, 6> kHostNames{
    "Frag Factory", "^1Rail^7Arena ^3EU #2", "LAN party server", "Midnight Deathmatch",
    "The Longest Yard 24/7", "office q3 - do not tell the boss"};
constexpr std::array<std::string_view, 4> kVersions{
    "ioq3 1.36 linux-x86_64 Apr 12 2009", "ioq3 1.36 win_mingw-x86 Apr 12 2009",
    "Q3 1.32c linux-i386 May  8 2006", "ioq3+oa 1.36_SVN1910M linux-i386 Jun 12 2011"};
constexpr std::array<std::string_view, 4> kRedTeams{"Stroggs", "Red Devils", "Crimson", "Reds"};
constexpr std::array<std::string_view, 4> kBlueTeams{"Pagans", "Blue Angels", "Azure", "Blues"};

// ---------------------------------------------------------------------------

enum class Kind { kFfa, kTournament, kTeam, kCtf, kOneFlag };

struct KindEntry {
  Kind kind;
  char digit;
  int weight;
};
constexpr std::array<KindEntry, 5> kKinds{{
    {Kind::kFfa, '0', 40},
    {Kind::kTournament, '1', 15},
    {Kind::kTeam, '3', 20},
    {Kind::kCtf, '4', 20},
    {Kind::kOneFlag, '5', 5},
}};

constexpr int kWorld = 1022;
constexpr int kSlots = 49;  // client numbers 0..48

// The server that writes the whole log.
struct Server {
  std::string_view host;
  std::string_view version;
  bool hostFirst;  // sv_hostname at the start of the game start line, or in its middle
};

struct Player {
  bool present = false;  // connected to the slot
  bool begun = false;    // entered the game
  std::string_view name;
  std::string_view model;
  std::string_view skin;
  int team = 0;  // 0 none, 1 red, 2 blue
  int score = 0;
  int ping = 0;
  std::uint32_t id = 0;  // seed of the GUID some servers add to the userinfo
};

// The state of one flag of a flag game.
struct Flag {
  enum State { kBase, kCarried, kDropped } state = kBase;
  int carrier = -1;
  int since = 0;  // time it was dropped
};

// Writes one game of the log.
class GameWriter {
 public:
  GameWriter(Rng& rng, LogOut& out, const Server& server) : rng_(rng), out_(out), server_(server) {}

  // Writes a game whose first line is stamped `clock` seconds; returns the
  // stamp of its last line.
  int Write(int clock) {
    const KindEntry& kind = Pick(rng_, kKinds);
    kind_ = kind.kind;
    digit_ = kind.digit;
    players_ = {};
    flags_ = {};
    neutral_ = {};
    teamScore_ = {};
    t_ = clock;
    PickSettings();

    out_.Line(t_, "------------------------------------------------------------");
    WriteInitGame();

    int wanted = 2;
    switch (kind_) {
      case Kind::kFfa: wanted = rng_.Between(3, 12); break;
      case Kind::kTournament: wanted = 2; break;
      case Kind::kTeam: wanted = rng_.Between(4, 12); break;
      case Kind::kCtf: wanted = rng_.Between(6, 14); break;
      case Kind::kOneFlag: wanted = rng_.Between(6, 10); break;
    }
    // The players come in during the first seconds.
    for (int i = 0; i < wanted; ++i) {
      t_ += rng_.Between(0, 2);
      int slot = Join(t_);
      Begin(slot, t_);
    }
    t_ += 2;

    if (kind_ == Kind::kTournament && rng_.Chance(0.5)) {
      // The warmup ends with a restart of the map: the server shuts the game
      // down and starts it again, and the players enter once more.
      t_ += rng_.Between(5, 30);
      out_.Line(t_, "ShutdownGame:");
      out_.Line(t_, "------------------------------------------------------------");
      out_.Line(t_, "------------------------------------------------------------");
      WriteInitGame();
      for (int slot = 0; slot < kSlots; ++slot) {
        if (!players_[slot].present) continue;
        Connect(slot, t_);
        Begin(slot, t_);
      }
    }

    int length = 60 * (kind_ == Kind::kTournament ? rng_.Between(4, 11) : rng_.Between(5, 18)) +
                 rng_.Between(0, 59);
    int end = t_ + length;
    for (; t_ < end; ++t_) Second();
    WriteEnd();
    return t_;
  }

 private:
  void PickSettings() {
    switch (kind_) {
      case Kind::kFfa: map_ = Any(rng_, kFfaMaps); break;
      case Kind::kTournament: map_ = Any(rng_, kTourneyMaps); break;
      case Kind::kTeam: map_ = Any(rng_, kFfaMaps); break;
      case Kind::kCtf: map_ = Any(rng_, kCtfMaps); break;
      case Kind::kOneFlag: map_ = Any(rng_, kOneFlagMaps); break;
    }
    fragLimit_ = kind_ == Kind::kCtf || kind_ == Kind::kOneFlag ? 0 : 10 * rng_.Between(0, 5);
    timeLimit_ = 5 * rng_.Between(2, 4);
    captureLimit_ = rng_.Chance(0.8) ? 8 : 5;
    redTeam_ = Any(rng_, kRedTeams);
    blueTeam_ = Any(rng_, kBlueTeams);
    layout_ = rng_.Below(2);
  }

  bool TeamGame() const { return kind_ == Kind::kTeam || kind_ == Kind::kCtf || kind_ == Kind::kOneFlag; }
  bool FlagGame() const { return kind_ == Kind::kCtf || kind_ == Kind::kOneFlag; }

  void Key(std::string_view key, std::string_view value) {
    out_.Put('\\');
    out_.Put(key);
    out_.Put('\\');
    out_.Put(value);
  }
  void Key(std::string_view key, long value) {
    out_.Put('\\');
    out_.Put(key);
    out_.Put('\\');
    out_.Num(value);
  }

  // The game start line, always longer than 255 characters with the map
  // name (and in the second layout the game type too) beyond character 255.
  void WriteInitGame() {
    out_.Stamp(t_);
    out_.Put("InitGame: ");
    std::string_view type(&digit_, 1);
    if (layout_ == 0) {
      // The order of current servers: settings, host, type, ..., map.
      if (TeamGame() || rng_.Chance(0.3)) {
        Key("g_blueTeam", blueTeam_);
        Key("g_redTeam", redTeam_);
      }
      Key("sv_floodProtect", 1);
      Key("sv_maxPing", 0);
      Key("sv_minPing", 0);
      Key("sv_maxRate", 10000);
      Key("sv_minRate", 0);
      Key("sv_hostname", server_.host);
      Key("g_gametype", type);
      Key("sv_privateClients", 2);
      Key("sv_maxclients", 64);
      Key("sv_allowDownload", 0);
      Key("bot_minplayers", 0);
      Key("dmflags", 0);
      Key("fraglimit", fragLimit_);
      Key("timelimit", timeLimit_);
      Key("g_maxGameClients", 0);
      Key("capturelimit", captureLimit_);
      Key("version", server_.version);
      Key("protocol", 68);
      Key("g_motd", "Welcome! Be nice, no spawn camping, have fun.");
      Key("mapname", map_);
      Key("gamename", "baseq3");
      Key("g_needpass", 0);
    } else {
      // The order of older servers: the host first, the limits at the end.
      if (server_.hostFirst) Key("sv_hostname", server_.host);
      Key("sv_minRate", 0);
      Key("sv_maxRate", 25000);
      Key("sv_minPing", 0);
      Key("sv_maxPing", 100);
      Key("sv_floodProtect", 1);
      Key("version", server_.version);
      Key("dmflags", 0);
      Key("g_motd", "Welcome! Be nice, no spawn camping, have fun.");
      Key("sv_privateClients", 0);
      Key("sv_maxclients", 64);
      Key("sv_fps", 20);
      Key("sv_allowDownload", 1);
      if (!server_.hostFirst) Key("sv_hostname", server_.host);
      Key("g_gametype", type);
      Key("protocol", 68);
      Key("mapname", map_);
      Key("fraglimit", fragLimit_);
      Key("timelimit", timeLimit_);
      Key("capturelimit", captureLimit_);
      if (TeamGame()) {
        Key("g_redTeam", redTeam_);
        Key("g_blueTeam", blueTeam_);
      }
      Key("gamename", "baseq3");
      Key("g_maxGameClients", 0);
      Key("g_needpass", 0);
    }
    out_.EndLine();
  }

  // Takes a free slot (mostly the lowest, as the server does) for a new
  // player; returns -1 when none is free.
  int FreeSlot() {
    if (rng_.Chance(0.75)) {
      for (int s = 0; s < kSlots; ++s)
        if (!players_[s].present) return s;
      return -1;
    }
    for (int tries = 0; tries < 64; ++tries) {
      int s = rng_.Below(kSlots);
      if (!players_[s].present) return s;
    }
    return -1;
  }

  bool NameInUse(std::string_view name) const {
    for (const Player& p : players_)
      if (p.present && p.name == name) return true;
    return false;
  }
  std::string_view FreshName() {
    for (;;) {
      std::string_view name = Any(rng_, kNames);
      if (!NameInUse(name)) return name;
    }
  }

  int TeamSize(int team) const {
    int n = 0;
    for (const Player& p : players_)
      if (p.present && p.team == team) ++n;
    return n;
  }

  // A new player connects: connect and user information lines.
  int Join(int when) {
    int slot = FreeSlot();
    if (slot < 0) return -1;
    Player& p = players_[slot];
    p = Player{};
    p.present = true;
    p.name = FreshName();
    p.model = Any(rng_, kModels);
    p.skin = Any(rng_, kSkins);
    p.ping = rng_.Chance(0.2) ? 0 : rng_.Between(5, 180);
    p.id = static_cast<std::uint32_t>(rng_.Next());
    if (TeamGame()) p.team = TeamSize(1) <= TeamSize(2) ? 1 : 2;
    Connect(slot, when);
    if (rng_.Chance(0.5)) Userinfo(slot, when);  // servers often write it twice
    return slot;
  }

  void Connect(int slot, int when) {
    out_.Stamp(when);
    out_.Put("ClientConnect: ");
    out_.Num(slot);
    out_.EndLine();
    Userinfo(slot, when);
  }

  void Begin(int slot, int when) {
    if (slot < 0) return;
    players_[slot].begun = true;
    out_.Stamp(when);
    out_.Put("ClientBegin: ");
    out_.Num(slot);
    out_.EndLine();
  }

  void Userinfo(int slot, int when) {
    const Player& p = players_[slot];
    // Team games: the team is in \t\, and many servers force the team's skin.
    std::string_view skin = p.skin;
    if (p.team != 0 && (slot % 3 != 0)) skin = p.team == 1 ? "red" : "blue";
    out_.Stamp(when);
    out_.Put("ClientUserinfoChanged: ");
    out_.Num(slot);
    out_.Put(" n\\");
    out_.Put(p.name);
    out_.Put("\\t\\");
    out_.Num(p.team);
    out_.Put("\\model\\");
    out_.Put(p.model);
    out_.Put('/');
    out_.Put(skin);
    out_.Put("\\hmodel\\");
    out_.Put(p.model);
    out_.Put('/');
    out_.Put(skin);
    out_.Put("\\g_redteam\\\\g_blueteam\\\\c1\\");
    out_.Num(1 + static_cast<long>(p.id % 7));
    out_.Put("\\c2\\");
    out_.Num(1 + static_cast<long>((p.id >> 3) % 7));
    out_.Put("\\hc\\100\\w\\0\\l\\0\\tt\\0\\tl\\0");
    if (p.id % 4 == 0) {
      // A GUID, as some servers add.
      out_.Put("\\id\\");
      char hex[33];
      std::uint64_t a = p.id * 0x9e3779b97f4a7c15ULL, b = ~a * 0xbf58476d1ce4e5b9ULL;
      std::snprintf(hex, sizeof hex, "%016llX%016llX", static_cast<unsigned long long>(a),
                    static_cast<unsigned long long>(b));
      out_.Put(std::string_view(hex, 32));
    }
    out_.EndLine();
  }

  // A random player who is in the game (optionally of a team), or -1.
  int Someone(int team = -1, int except = -1) {
    std::array<int, kSlots> candidates;
    int n = 0;
    for (int s = 0; s < kSlots; ++s) {
      const Player& p = players_[s];
      if (p.begun && s != except && (team < 0 || p.team == team)) candidates[n++] = s;
    }
    return n == 0 ? -1 : candidates[rng_.Below(n)];
  }
  int Enemy(int slot) {
    if (!TeamGame()) return Someone(-1, slot);
    if (rng_.Chance(0.03)) return Someone(players_[slot].team, slot);  // a team kill
    return Someone(3 - players_[slot].team, slot);
  }

  void KillLine(int killer, int victim, const Mod& mod) {
    out_.Stamp(t_);
    out_.Put("Kill: ");
    out_.Num(killer);
    out_.Put(' ');
    out_.Num(victim);
    out_.Put(' ');
    out_.Num(mod.number);
    out_.Put(": ");
    out_.Put(killer == kWorld ? std::string_view("<world>") : players_[killer].name);
    out_.Put(" killed ");
    out_.Put(players_[victim].name);
    out_.Put(" by ");
    out_.Put(mod.name);
    out_.EndLine();

    Player& v = players_[victim];
    if (killer == kWorld || killer == victim) {
      --v.score;
    } else if (TeamGame() && players_[killer].team == v.team) {
      --players_[killer].score;
    } else {
      ++players_[killer].score;
      if (kind_ == Kind::kTeam) ++teamScore_[players_[killer].team];
    }
    DropFlagOf(victim);
  }

  void Kill() {
    double r = rng_.Unit();
    if (r < 0.05) {
      int victim = Someone();
      if (victim >= 0) KillLine(kWorld, victim, Pick(rng_, kWorldMods));
    } else if (r < 0.052) {
      int victim = Someone();
      if (victim >= 0) KillLine(kWorld, victim, Pick(rng_, kShooterMods));
    } else if (r < 0.09) {
      int victim = Someone();
      if (victim >= 0) KillLine(victim, victim, Pick(rng_, kSelfMods));
    } else {
      int killer = Someone();
      if (killer < 0) return;
      int victim = Enemy(killer);
      if (victim < 0) return;
      KillLine(killer, victim, Pick(rng_, kWeaponMods));
    }
  }

  void ItemLine(int slot, std::string_view item) {
    out_.Stamp(t_);
    out_.Put("Item: ");
    out_.Num(slot);
    out_.Put(' ');
    out_.Put(item);
    out_.EndLine();
  }

  void Chat(bool team) {
    int slot = Someone();
    if (slot < 0) return;
    out_.Stamp(t_);
    out_.Put(team ? "sayteam: " : "say: ");
    out_.Put(players_[slot].name);
    out_.Put(": ");
    out_.Put(team ? Any(rng_, kTeamChat) : Any(rng_, kChat));
    out_.EndLine();
  }

  // ---- flags ----

  void DropFlagOf(int slot) {
    for (int team = 1; team <= 2; ++team) {
      if (flags_[team].state == Flag::kCarried && flags_[team].carrier == slot)
        flags_[team] = Flag{Flag::kDropped, -1, t_};
    }
    if (neutral_.state == Flag::kCarried && neutral_.carrier == slot)
      neutral_ = Flag{Flag::kDropped, -1, t_};
  }

  bool Carries(int slot) const {
    for (int team = 1; team <= 2; ++team)
      if (flags_[team].state == Flag::kCarried && flags_[team].carrier == slot) return true;
    return neutral_.state == Flag::kCarried && neutral_.carrier == slot;
  }

  // Two flags: takes, returns of dropped flags and captures.
  void CtfSecond() {
    for (int team = 1; team <= 2; ++team) {
      Flag& flag = flags_[team];
      int enemy = 3 - team;
      if (flag.state == Flag::kDropped) {
        if (t_ - flag.since >= 30) {
          flag = Flag{};  // back at its base by itself
        } else if (rng_.Chance(0.08)) {
          int defender = Someone(team);
          if (defender >= 0 && !Carries(defender)) {
            ItemLine(defender, kTeamFlags[team]);  // a return
            flag = Flag{};
          }
        } else if (rng_.Chance(0.05)) {
          int attacker = Someone(enemy);
          if (attacker >= 0 && !Carries(attacker)) {
            ItemLine(attacker, kTeamFlags[team]);  // taken again
            flag = Flag{Flag::kCarried, attacker, 0};
          }
        }
      } else if (flag.state == Flag::kBase && rng_.Chance(0.012)) {
        int attacker = Someone(enemy);
        if (attacker >= 0 && !Carries(attacker)) {
          ItemLine(attacker, kTeamFlags[team]);
          flag = Flag{Flag::kCarried, attacker, 0};
        }
      } else if (flag.state == Flag::kCarried) {
        int carrier = flag.carrier;
        if (rng_.Chance(0.04)) {
          // The carrier is hunted down.
          int hunter = Someone(team);
          if (hunter >= 0) {
            KillLine(hunter, carrier, Pick(rng_, kWeaponMods));
            continue;
          }
        }
        if (flags_[enemy].state == Flag::kBase && rng_.Chance(0.03)) {
          // Home with the enemy flag: touching his own flag captures it.
          ItemLine(carrier, kTeamFlags[enemy]);
          flag = Flag{};
          ++teamScore_[enemy];
          players_[carrier].score += 5;
        }
      }
    }
  }

  // One flag: the neutral flag is taken to the enemy base.
  void OneFlagSecond() {
    Flag& flag = neutral_;
    if (flag.state == Flag::kDropped && t_ - flag.since >= 30) flag = Flag{};
    if (flag.state != Flag::kCarried) {
      if (rng_.Chance(flag.state == Flag::kBase ? 0.015 : 0.06)) {
        int taker = Someone();
        if (taker >= 0) {
          ItemLine(taker, kNeutralFlag);
          flag = Flag{Flag::kCarried, taker, 0};
        }
      }
      return;
    }
    int carrier = flag.carrier;
    int team = players_[carrier].team;
    if (rng_.Chance(0.05)) {
      int hunter = Someone(3 - team);
      if (hunter >= 0) {
        KillLine(hunter, carrier, Pick(rng_, kWeaponMods));
        return;
      }
    }
    if (rng_.Chance(0.035)) {
      ItemLine(carrier, kTeamFlags[3 - team]);  // scores at the enemy flag
      flag = Flag{};
      ++teamScore_[team];
      players_[carrier].score += 5;
    }
  }

  // ---- the course of a game ----

  int Present() const {
    int n = 0;
    for (const Player& p : players_)
      if (p.present) ++n;
    return n;
  }

  void Second() {
    int present = Present();
    if (kind_ != Kind::kTournament) {
      if (present > 2 && rng_.Chance(0.003)) {
        int slot = Someone();
        if (slot >= 0) {
          out_.Stamp(t_);
          out_.Put("ClientDisconnect: ");
          out_.Num(slot);
          out_.EndLine();
          DropFlagOf(slot);
          players_[slot].present = false;
          players_[slot].begun = false;
        }
      }
      if (present < 16 && rng_.Chance(0.003)) Begin(Join(t_), t_);
    }
    if (rng_.Chance(0.0005)) {
      // A new name (or team) in the middle of the game.
      int slot = Someone();
      if (slot >= 0) {
        players_[slot].name = FreshName();
        Userinfo(slot, t_);
      }
    }
    int playing = 0;
    for (const Player& p : players_)
      if (p.begun) ++playing;
    double killRate = kind_ == Kind::kTournament ? 0.05 : 0.014 * playing;
    for (int n = rng_.Count(killRate); n > 0; --n) Kill();
    for (int n = rng_.Count(0.068 * playing); n > 0; --n) {
      int slot = Someone();
      if (slot >= 0) ItemLine(slot, Pick(rng_, kItems).name);
    }
    if (kind_ == Kind::kCtf) CtfSecond();
    if (kind_ == Kind::kOneFlag) OneFlagSecond();
    if (rng_.Chance(0.01)) Chat(false);
    if (TeamGame() && rng_.Chance(0.008)) Chat(true);
  }

  void WriteEnd() {
    std::string_view reason = "Exit: Timelimit hit.";
    if (FlagGame() && rng_.Chance(0.4)) reason = "Exit: Capturelimit hit.";
    else if (fragLimit_ != 0 && rng_.Chance(0.5)) reason = "Exit: Fraglimit hit.";
    out_.Line(t_, reason);
    if (FlagGame()) {
      out_.Stamp(t_);
      out_.Put("red:");
      out_.Num(teamScore_[1]);
      out_.Put("  blue:");
      out_.Num(teamScore_[2]);
      out_.EndLine();
    }
    // Final scores, best first; the scores of a tournament stay within what
    // its two-line reading takes (three characters).
    std::array<int, kSlots> order;
    int n = 0;
    for (int s = 0; s < kSlots; ++s)
      if (players_[s].begun) order[n++] = s;
    std::stable_sort(order.begin(), order.begin() + n,
                     [&](int a, int b) { return players_[a].score > players_[b].score; });
    for (int i = 0; i < n; ++i) {
      Player& p = players_[order[i]];
      if (kind_ == Kind::kTournament) p.score = std::clamp(p.score, -99, 999);
      out_.Stamp(t_);
      out_.Put("score: ");
      out_.Num(p.score);
      out_.Put("  ping: ");
      out_.Num(p.ping);
      out_.Put("  client: ");
      out_.Num(order[i]);
      out_.Put(' ');
      out_.Put(p.name);
      out_.EndLine();
    }
    int after = t_ + rng_.Between(5, 16);
    for (; t_ < after; ++t_)
      if (rng_.Chance(0.08)) Chat(false);
    if (kind_ == Kind::kTournament) out_.Line(t_, "Warmup:");  // ends a tournament game
    out_.Line(t_, "ShutdownGame:");
    out_.Line(t_, "------------------------------------------------------------");
  }

  Rng& rng_;
  LogOut& out_;
  const Server& server_;
  Kind kind_ = Kind::kFfa;
  char digit_ = '0';
  int t_ = 0;
  std::string_view map_, redTeam_, blueTeam_;
  int fragLimit_ = 0, timeLimit_ = 0, captureLimit_ = 0;
  int layout_ = 0;
  std::array<Player, kSlots> players_;
  std::array<Flag, 3> flags_;  // entries 1 red, 2 blue
  Flag neutral_;
  std::array<int, 3> teamScore_{};
};

[[noreturn]] void Usage(int code) {
  std::fprintf(code == 0 ? stdout : stderr,
               "usage: zrp-loggen [--games N | --size BYTES[K|M|G]] [--seed S] [-o FILE]\n"
               "  --games N   number of games (default 100)\n"
               "  --size B    write whole games until the log holds B bytes (K, M, G: powers of 1024)\n"
               "  --seed S    seed of the random choices (default 1)\n"
               "  -o FILE     output file (default: standard output)\n");
  std::exit(code);
}

bool ParseCount(const char* text, std::uint64_t& value, bool allowSuffix) {
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text) return false;
  if (allowSuffix && *end != '\0') {
    switch (*end) {
      case 'K': case 'k': v <<= 10; break;
      case 'M': case 'm': v <<= 20; break;
      case 'G': case 'g': v <<= 30; break;
      default: return false;
    }
    ++end;
  }
  if (*end != '\0') return false;
  value = v;
  return true;
}

int Main(int argc, char** argv) {
  std::uint64_t games = 100, size = 0, seed = 1;
  bool gamesGiven = false;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage(2);
      return argv[++i];
    };
    if (arg == "--games") {
      if (!ParseCount(value(), games, false)) Usage(2);
      gamesGiven = true;
    } else if (arg == "--size") {
      if (!ParseCount(value(), size, true) || size == 0) Usage(2);
    } else if (arg == "--seed") {
      if (!ParseCount(value(), seed, false)) Usage(2);
    } else if (arg == "-o" || arg == "--output") {
      output = value();
    } else if (arg == "-h" || arg == "--help") {
      Usage(0);
    } else {
      Usage(2);
    }
  }
  if (gamesGiven && size != 0) Usage(2);

  std::FILE* file = stdout;
  if (output != nullptr) {
    file = std::fopen(output, "wb");
    if (file == nullptr) {
      std::fprintf(stderr, "zrp-loggen: cannot create %s: %s\n", output, std::strerror(errno));
      return 1;
    }
  }
  Rng rng(seed);
  Server server{Any(rng, kHostNames), Any(rng, kVersions), rng.Chance(0.5)};
  std::uint64_t written = 0;
  std::uint64_t g = 0;
  {
    LogOut out(file);
    GameWriter writer(rng, out, server);
    int clock = 0;
    for (; size != 0 ? out.written() < size : g < games; ++g) {
      int last = writer.Write(clock);
      // Most servers restart the level clock with each map; some let it run
      // on (but not past the three digits of the stamp's minutes).
      clock = rng.Chance(0.3) && last < 900 * 60 ? last : 0;
    }
    out.Flush();
    written = out.written();
  }
  if (output != nullptr && std::fclose(file) != 0) {
    std::fprintf(stderr, "zrp-loggen: write failed: %s\n", std::strerror(errno));
    return 1;
  }
  if (output == nullptr && std::fflush(stdout) != 0) return 1;
  std::fprintf(stderr, "zrp-loggen: %llu games, %llu bytes\n", static_cast<unsigned long long>(g),
               static_cast<unsigned long long>(written));
  return 0;
}

}  // namespace
}  // namespace zrp::bench

int main(int argc, char** argv) { return zrp::bench::Main(argc, argv); }
