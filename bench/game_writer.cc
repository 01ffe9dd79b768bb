/*
 * Simulates a game second by second and writes the log lines a server would produce for it. Each
 * call of Write resets the state, draws the type and settings, lets the players join, runs Second
 * for every second of play and closes with WriteEnd. Kills, flag takes and captures write their
 * line and update the shared players, flags and scores together, so later choices and the final
 * scores agree with the log. Every choice draws from one shared generator, so adding, removing or
 * reordering a draw changes the rest of the log for a given seed.
 */
#include "game_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "vocabulary.h"

namespace zrp::bench {
namespace {

enum class Kind { kFfa, kTournament, kTeam, kCtf, kOneFlag };

// Ties a game type to the digit written as g_gametype and to its share of the games. The digit is
// stored because it does not follow the enumerator's position: kTeam is 2 in Kind but '3' here.
struct KindEntry {
  Kind kind;
  char digit;
  int weight;
};
// The weights add up to 100, so each is a percentage. Pick subtracts them in turn: a draw of 60
// leaves 20 after kFfa and 5 after kTournament, which is below 20 and gives kTeam.
constexpr std::array<KindEntry, 5> kKinds{{
    {Kind::kFfa, '0', 40},
    {Kind::kTournament, '1', 15},
    {Kind::kTeam, '3', 20},
    {Kind::kCtf, '4', 20},
    {Kind::kOneFlag, '5', 5},
}};

constexpr int kWorld = 1022;
constexpr int kSlots = 49;  // client numbers 0..48

// One client slot. begun implies present, since Begin follows Join and a disconnect clears both,
// so the methods that choose a player test begun alone. The text fields view string literals of
// the vocabulary; a Player owns nothing.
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
  // carrier holds a slot only while the state is kCarried, and since counts only while it is
  // kDropped; a default Flag is one at its base.
  enum State { kBase, kCarried, kDropped } state = kBase;
  int carrier = -1;
  int since = 0;  // time it was dropped
};

}  // namespace

// One game after the other, with the state of the game being written.
class GameWriter::Game {
 public:
  Game(Rng& rng, LogOut& out, const Server& server) : rng_(rng), out_(out), server_(server) {}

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
        // Connect instead of Join: the players keep their slot, name and id. The settings are not
        // drawn again either, so the second start line repeats the map and limits of the first.
        Connect(slot, t_);
        Begin(slot, t_);
      }
    }

    // Minutes times 60 plus odd seconds: 4 and 0 give 240 for a tournament, 18 and 59 give 1139
    // for other types, the longest. Arrivals take at most 28 seconds for 14 players, plus 2, and
    // the end at most 16, so a game adds no more than 1185 seconds to the clock it was given.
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
    // Flag games get 0, the others 0 to 50 in tens. WriteEnd takes 0 as no limit and then never
    // names the frag limit as the reason.
    fragLimit_ = kind_ == Kind::kCtf || kind_ == Kind::kOneFlag ? 0 : 10 * rng_.Between(0, 5);
    timeLimit_ = 5 * rng_.Between(2, 4);
    captureLimit_ = rng_.Chance(0.8) ? 8 : 5;
    redTeam_ = Any(rng_, kRedTeams);
    blueTeam_ = Any(rng_, kBlueTeams);
    layout_ = rng_.Below(2);
  }

  bool TeamGame() const {
    return kind_ == Kind::kTeam || kind_ == Kind::kCtf || kind_ == Kind::kOneFlag;
  }
  bool FlagGame() const { return kind_ == Kind::kCtf || kind_ == Kind::kOneFlag; }

  void Key(std::string_view key, std::string_view value) {
    out_.Put('\\');
    out_.Put(key);
    out_.Put('\\');
    out_.Put(value);
  }
  // A literal 0 could also become a null pointer for the string_view overload, but the built-in
  // conversion to long ranks higher, so calls such as Key("dmflags", 0) land here.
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
    // Scattered slots come from random tries. They stop after 64 so that a full table cannot loop
    // forever.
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
  // Draws until a name is unused. This ends because at most 16 players are present at once,
  // against 48 names; raising the player limits towards the size of kNames would make it slow and
  // then endless.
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
    // Clears what the slot's last player left, above all score and team. The team must be 0 while
    // the sizes are compared below, or the newcomer would count himself.
    p = Player{};
    p.present = true;
    p.name = FreshName();
    p.model = Any(rng_, kModels);
    p.skin = Any(rng_, kSkins);
    p.ping = rng_.Chance(0.2) ? 0 : rng_.Between(5, 180);
    // Drawn once per connection, so the colours and the GUID stay the same on each Userinfo line
    // of this player, even after a new name.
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
    // Join returns -1 when it finds no slot, and callers pass its result straight on.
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
    // Colours 1 to 7 taken from the id. With id 20 the remainder 6 gives c1 7, and 20 >> 3 is 2,
    // which gives c2 3; 20 is also a multiple of 4, so a GUID follows.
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
    // Below needs a positive bound, so an empty list must be caught before the draw.
    return n == 0 ? -1 : candidates[rng_.Below(n)];
  }
  // Teams are 1 and 2, so 3 - team is the other one. The result is -1 when nobody fits, for
  // example for a team kill by a player without team mates.
  int Enemy(int slot) {
    if (!TeamGame()) return Someone(-1, slot);
    if (rng_.Chance(0.03)) return Someone(players_[slot].team, slot);  // a team kill
    return Someone(3 - players_[slot].team, slot);
  }

  // Writes the line and keeps the score: a death by the world or by oneself costs the victim a
  // point, a team kill costs the killer one, another kill earns him one. The victim then drops the
  // flag he carries, which the flag methods rely on.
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

  // One draw splits the kills: 5% by the map, 0.2% by its shooters, 3.8% by the player himself and
  // 91% by another player. The thresholds are cumulative, so 0.06 falls in the third range, from
  // 0.052 to 0.09. Nothing is written when no fitting player exists.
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
    // Runs for each death and each disconnect, so that no flag stays with a slot that is dead,
    // empty or given to someone new. The drop writes no line; its time starts the 30 seconds after
    // which the flag goes home.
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
    // Here team owns the flag and enemy is the side that takes it, so a carrier of flags_[1] plays
    // for blue.
    for (int team = 1; team <= 2; ++team) {
      Flag& flag = flags_[team];
      int enemy = 3 - team;
      if (flag.state == Flag::kDropped) {
        if (t_ - flag.since >= 30) {
          flag = Flag{};  // back at its base by itself
        } else if (rng_.Chance(0.08)) {
          int defender = Someone(team);
          // A defender who holds the enemy flag is passed over: his line would read exactly like
          // the capture below, but nothing would be scored.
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
            // KillLine has dropped the flag through DropFlagOf, so the dead carrier must not go on
            // to capture it.
            continue;
          }
        }
        // A capture needs the carrier's own flag at its base. With the red flag carried, team is 1
        // and the carrier is blue: he picks up team_CTF_blueflag, the red flag goes home and blue
        // scores.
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

  // One second of play. Departures and arrivals come first, so the kills, items and flag moves use
  // the players who are in the game now. Tournaments skip them and stay at two players.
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
          // Must happen before the slot can go to someone new, who would otherwise inherit the
          // flag.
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
    // Rates are per second and grow with the players. For 15 players 0.068 * 15 is 1.02: Count
    // gives one pickup and, in 2% of the seconds, a second one.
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
    if (FlagGame() && rng_.Chance(0.4))
      reason = "Exit: Capturelimit hit.";
    else if (fragLimit_ != 0 && rng_.Chance(0.5))
      reason = "Exit: Fraglimit hit.";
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
    // Equal scores keep the order of their slots, so the result does not depend on the sort's
    // implementation. Clamping after the sort cannot break the order, since it never swaps two
    // scores.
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

GameWriter::GameWriter(Rng& rng, LogOut& out, const Server& server)
    : game_(std::make_unique<Game>(rng, out, server)) {}
// Defined here because unique_ptr can delete Game only where the class is complete; the header
// only declares it.
GameWriter::~GameWriter() = default;

int GameWriter::Write(int clock) { return game_->Write(clock); }

}  // namespace zrp::bench
