// The ranges of client numbers that the model's records are addressed by.
#pragma once

#include "model/game_record.h"

namespace zrp {

// A client number that names one of the player slots 0..48.
inline bool IsPlayerSlot(long long n) { return n >= kFirstSlot && n <= kLastSlot; }
// A number that addresses a record of `players` (the world -1 included), and
// equally an entry of the per-opponent arrays.
inline bool IsRecordIndex(long long n) { return n >= kWorldSlot && n <= kLastSlot; }

}  // namespace zrp
