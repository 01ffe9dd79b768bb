// An Urban Terror career: what a player's games read by Urban Terror's own
// rules add up to (kills, assists, hits by body region, flags, rounds, the
// best streak), kept in his cached career and shown as a section of its
// page. A player with no such game has none, and his page shows none.
#pragma once

#include <string>
#include <vector>

#include "site/cache_record.h"
#include "site/views.h"

namespace zrp::site {

// Adds `p`'s line of `game` to `career`; a game of another kind adds
// nothing. The body regions stay bounded (kMaxRegions), whatever the log
// names.
void AddUrbanTerrorGame(UrbanTerrorCareer& career, const GameView& game, const GamePlayer& p);
inline constexpr std::size_t kMaxRegions = 32;

// The career as cache bytes, and back: a record that ends before it (one
// written before careers kept it) reads as none.
void PutUrbanTerrorCareer(Encoder& e, const UrbanTerrorCareer& career);
void GetUrbanTerrorCareer(Decoder& d, UrbanTerrorCareer& career);

// The career page's section: nothing when he played no such game.
void AppendUrbanTerrorCareer(std::string& out, const UrbanTerrorCareer& career);

// Shared with the game pages (pages.cc): the hits of `regions` with their
// numbers, most first, and a drawing of the body with the shares; the
// share of hits that are to the head ("-" without hits); "14.29 s" for a
// capture's milliseconds ("-" for none).
void AppendHitRegions(std::string& out, const std::vector<CountRow>& regions);
std::string HeadshotShare(const std::vector<CountRow>& regions);
std::string CaptureSeconds(int milliseconds);

}  // namespace zrp::site
