// The field rules of the event words: each word's line split into the fields
// of its typed event. The model and the store read those fields and never
// the line. Everything works on views of the caller's line; nothing
// allocates.
#pragma once

#include <string_view>

#include "dialect/log_event.h"

namespace zrp {

// Fills the fields of `word` in `event`, whose text, event, line and seconds
// are set. `classic` is the classic reading (the time of kill and chat lines
// by the stamp's fixed columns). A Weapon_Stats line is read into `stats`,
// which the event then points to.
void ReadEventFields(EventWord word, bool classic, LogEvent& event, WeaponStats& stats);

// The time of a line by the classic stamp's fixed columns (minutes in
// characters 1..3, seconds in 5..6), held at 65,535: unlike ClassicSeconds
// it never stops the run.
std::uint16_t FixedColumnSeconds(std::string_view line);

// The calendar date of a Unix time (UTC).
LogDate DateOfEpoch(std::int64_t seconds);

}  // namespace zrp
