// "LOGS\OVERALL.HTM": totals over every stored game, or the notice of a run
// without the database.
#pragma once

#include <cstdint>

#include "database/database_context.h"
#include "model/indexed_array.h"
#include "model/tables.h"

namespace zrp {

// The overall page's totals, signed 32-bit; a sum beyond that is the
// overflow stop.
struct OverallTotals {
  std::int32_t kills = 0;
  std::int32_t suicides = 0;
  std::int32_t flagTakes = 0;
  std::int32_t flagCaptures = 0;
  std::int32_t flagSaves = 0;
  IndexedArray<std::int32_t, 1, kItemCount> items;
  IndexedArray<std::int32_t, 1, kMedalCount> medals;
};

// Where adding up may begin: the totals of the first `games` stored games,
// whose blocks end at `offset` in the database file.
struct OverallStart {
  OverallTotals totals;
  std::uint32_t games = 0;
  std::uint64_t offset = 0;
};

void WriteOverallPage(const DatabaseContext& ctx);
// The same with the database on, adding up from `start` (null: from the
// first game); returns the totals of every stored game.
OverallTotals WriteOverallPage(const DatabaseContext& ctx, const OverallStart* start);

}  // namespace zrp
