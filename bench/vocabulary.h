// The words of the generated log. The means of death and item class names
// are those of the program's tables (bench/check_log.awk checks every log
// against them); the numbers before the means of death are the ones the game
// writes. Names, models, chat, maps and servers are made up in the manner of
// real logs.
#pragma once

#include <array>
#include <string_view>

namespace zrp::bench {

// One means of death. KillLine writes the number, a colon, the players' names and last this name:
// "Kill: 3 5 6: Visor killed Keel by MOD_ROCKET". A means that stands in several tables, such as
// MOD_ROCKET among weapons and shooters, must have the same number in each.
struct Mod {
  std::string_view name;
  int number;
  // Counts only against the other weights of its table. kWeaponMods adds up to 931, so MOD_ROCKET
  // with 220 makes about 24% of those kills; kShooterMods adds up to 6, where a weight of 3 is
  // half. The sum must be positive, because Pick draws below it, and an entry of weight 0 is never
  // picked.
  int weight;
};

// Kills of one player by another.
inline constexpr std::array<Mod, 17> kWeaponMods{{
    {"MOD_ROCKET", 6, 220},
    {"MOD_ROCKET_SPLASH", 7, 150},
    {"MOD_RAILGUN", 10, 150},
    {"MOD_LIGHTNING", 11, 100},
    {"MOD_PLASMA", 8, 70},
    {"MOD_PLASMA_SPLASH", 9, 25},
    {"MOD_SHOTGUN", 1, 70},
    {"MOD_MACHINEGUN", 3, 60},
    {"MOD_GRENADE", 4, 20},
    {"MOD_GRENADE_SPLASH", 5, 30},
    {"MOD_GAUNTLET", 2, 15},
    {"MOD_BFG", 12, 8},
    {"MOD_BFG_SPLASH", 13, 6},
    {"MOD_TELEFRAG", 18, 4},
    {"MOD_NAIL", 23, 1},
    {"MOD_PROXIMITY_MINE", 25, 1},
    {"MOD_GRAPPLE", 28, 1},
}};
// Deaths by the map (killer 1022, the world).
inline constexpr std::array<Mod, 6> kWorldMods{{
    {"MOD_TRIGGER_HURT", 22, 40},
    {"MOD_FALLING", 19, 30},
    {"MOD_LAVA", 16, 12},
    {"MOD_SLIME", 15, 8},
    {"MOD_WATER", 14, 6},
    {"MOD_CRUSH", 17, 4},
}};
// Shooters of the map kill with weapons too, but rarely.
inline constexpr std::array<Mod, 3> kShooterMods{
    {{"MOD_ROCKET", 6, 3}, {"MOD_PLASMA", 8, 2}, {"MOD_GRENADE", 4, 1}}};
// A player who kills himself.
inline constexpr std::array<Mod, 5> kSelfMods{{
    {"MOD_ROCKET_SPLASH", 7, 50},
    {"MOD_GRENADE_SPLASH", 5, 20},
    {"MOD_SUICIDE", 20, 15},
    {"MOD_PLASMA_SPLASH", 9, 8},
    {"MOD_BFG_SPLASH", 13, 3},
}};

struct Item {
  std::string_view name;
  // The weights of kItems add up to 933, so item_armor_shard with 170 is about 18% of the pickups
  // and an entry of weight 1 about one pickup in 933. Adding an entry makes the others a little
  // rarer.
  int weight;
};

// Everything but the flags, which only the flag games write.
inline constexpr std::array<Item, 45> kItems{{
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

// Written when a player takes the flag of a one flag game, from its base or from where it was
// dropped. The score itself is written with the enemy's entry of kTeamFlags.
inline constexpr std::string_view kNeutralFlag = "team_CTF_neutralflag";
// Indexed by team number, 1 red and 2 blue, as in Player; entry 0 only fills the place and is not
// read. The colour alone does not tell what happened: in capture the flag a red player with
// team_CTF_redflag returns or captures, a blue one takes it, and in a one flag game a blue player
// scores with it.
inline constexpr std::array<std::string_view, 3> kTeamFlags{"", "team_CTF_redflag",
                                                            "team_CTF_blueflag"};

// Player names: colour codes, blanks, markup characters and one name longer
// than the 20 characters that the report keeps. None holds a backslash, a
// colon or " by ", which the game itself does not allow or which no real
// name of a log carries.
inline constexpr std::array<std::string_view, 48> kNames{"Isgalamido",
                                                         "Dono da Bola",
                                                         "Zeh",
                                                         "Assasinu Credi",
                                                         "Oootsimo",
                                                         "Mal",
                                                         "Chessus",
                                                         "^1Ra^7zor",
                                                         "^4Blue^7Steel",
                                                         "xXSniperXx",
                                                         "Ph0enix",
                                                         "Grunt",
                                                         "Major",
                                                         "Sarge",
                                                         "Visor",
                                                         "Anarki",
                                                         "Klesk",
                                                         "<b>Sarge</b>",
                                                         "Tom & Jerry",
                                                         "[NAT]Hunter",
                                                         "|KoS|Slash",
                                                         "Doom",
                                                         "Keel",
                                                         "Lucy",
                                                         "Mynx",
                                                         "Orbb",
                                                         "Bitterman",
                                                         "Bones",
                                                         "Crash",
                                                         "Hossman",
                                                         "Uriel",
                                                         "Xaero",
                                                         "Ranger",
                                                         "Tank Jr",
                                                         "Biker",
                                                         "Daemia",
                                                         "Phobos",
                                                         "Gorre",
                                                         "Stripe",
                                                         "Wrack",
                                                         "UnnamedPlayer",
                                                         "AVeryLongPlayerNameIndeed",
                                                         "^3Golden^7Eagle",
                                                         "Patriot",
                                                         "Cadavre",
                                                         "Fritzkrieg",
                                                         "Angel",
                                                         "Hellchick"};

// Any gives each entry the same chance. The array size is written out: an extra name does not
// compile, but a missing one leaves an empty entry that Any would pick like the others, so change
// the size with the list. This holds for the other tables drawn with Any too.
inline constexpr std::array<std::string_view, 26> kModels{
    "sarge",  "visor",     "ranger", "xian",   "uriel", "doom",   "keel",    "major", "klesk",
    "anarki", "bitterman", "bones",  "crash",  "grunt", "hunter", "lucy",    "mynx",  "orbb",
    "razor",  "slash",     "sorlag", "tankjr", "biker", "daemia", "hossman", "phobos"};
// Naming an entry again raises its chance: default stands three times among seven, so about 43% of
// the draws give it. In team games Userinfo replaces the choice by red or blue in two of three
// slots.
inline constexpr std::array<std::string_view, 7> kSkins{"default", "default", "default", "sharp",
                                                        "bright",  "pi",      "krusade"};

// Written by Chat(false) during play and after the exit line. The text is copied byte for byte, so
// the percent sign is no format character, and <, & and quotes reach the log unescaped. An entry
// must not hold a line break, which would split the log line.
inline constexpr std::array<std::string_view, 34> kChat{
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
// Only team games write these, as sayteam lines. The text is drawn without a look at the flags, so
// "flag is home" may appear while the flag is carried, or in a team deathmatch, which has none.
inline constexpr std::array<std::string_view, 12> kTeamChat{
    "incoming!",          "flag is home",
    "I have the flag",    "need backup at base",
    "quad at mid",        "going for the red armor",
    "defend the base",    "enemy flag carrier in the tunnel",
    "rail in the window", "cover me",
    "where is everyone?", "I'll defend"};

// Serves free for all and team deathmatch alike. q3dm13 is also in kTourneyMaps, so a map name
// does not tell the type; g_gametype does.
inline constexpr std::array<std::string_view, 22> kFfaMaps{
    "q3dm1",  "q3dm2",  "q3dm3",  "q3dm4",     "q3dm5",      "q3dm6",  "q3dm7",  "q3dm8",
    "q3dm9",  "q3dm10", "q3dm11", "q3dm12",    "q3dm13",     "q3dm14", "q3dm15", "q3dm16",
    "q3dm17", "q3dm18", "q3dm19", "pro-q3dm6", "pro-q3dm13", "ztn3dm1"};
inline constexpr std::array<std::string_view, 9> kTourneyMaps{
    "q3tourney1", "q3tourney2",   "q3tourney3",     "q3tourney4", "q3tourney5",
    "q3tourney6", "ztn3tourney1", "pro-q3tourney4", "q3dm13"};
// q3tourney6_ctf begins with the name of a tournament map, so a reader has to compare whole names.
inline constexpr std::array<std::string_view, 6> kCtfMaps{"q3ctf1", "q3ctf2",         "q3ctf3",
                                                          "q3ctf4", "q3tourney6_ctf", "q3wctf1"};
inline constexpr std::array<std::string_view, 6> kOneFlagMaps{"mpteam1", "mpteam2", "mpteam3",
                                                              "mpteam4", "mpteam6", "mpteam8"};

// Main draws one entry before the first game, and the whole log keeps it. A name may hold blanks,
// colour codes and slashes but no backslash, which would begin a new key in the game start line.
inline constexpr std::array<std::string_view, 6> kHostNames{
    "Frag Factory",        "^1Rail^7Arena ^3EU #2", "LAN party server",
    "Midnight Deathmatch", "The Longest Yard 24/7", "office q3 - do not tell the boss"};
inline constexpr std::array<std::string_view, 4> kVersions{
    "ioq3 1.36 linux-x86_64 Apr 12 2009", "ioq3 1.36 win_mingw-x86 Apr 12 2009",
    "Q3 1.32c linux-i386 May  8 2006", "ioq3+oa 1.36_SVN1910M linux-i386 Jun 12 2011"};
// Drawn for each game, whatever its type, and apart from the blue name, so 16 pairs can occur.
// Changing the length of a list gives other picks, and so another log, for the same seed.
inline constexpr std::array<std::string_view, 4> kRedTeams{"Stroggs", "Red Devils", "Crimson",
                                                           "Reds"};
// Shares no entry with kRedTeams, so the two teams of a game always have different names.
inline constexpr std::array<std::string_view, 4> kBlueTeams{"Pagans", "Blue Angels", "Azure",
                                                            "Blues"};

}  // namespace zrp::bench
