// The log run's read loop and the dispatch of each line to its handlers.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/context.h"

namespace zrp {

// Where the event text of a log line begins (0-based offset): after the
// leading blanks, a time stamp (a run of digits and colons that begins with a
// digit) and at most one blank.
std::size_t EventStart(std::string_view line);

// Offers ctx.game.currentLine to the handlers in the order of the dispatch table.
void DispatchLine(RunContext& ctx);

// A point of the log where a following run may stop: the game record is as a
// reset leaves it, and reading the log again from there (with the game's
// carried texts and the line counter put back) goes on as reading on would.
struct SafePoint {
  std::uint64_t consumed = 0;  // bytes of the read file before the point
  bool lfPending = false;      // DOS rules: an LF right at `consumed` still ends the line
  std::int32_t lineNumber = 0;
  std::uint16_t appendedGames = 0;  // games appended by the run before the point
};

// Told of every safe point of the read, in order.
class SafePoints {
 public:
  virtual ~SafePoints() = default;
  virtual void At(const SafePoint& point) = 0;
};

// Reads the log file line by line by the build's rules and dispatches every
// complete line. The line counter goes on from ctx.game.lineNumber when
// `continueLines`, else starts at 0. `points`, when given, hears of each
// point after a line that ended a game (and after the empty lines that follow
// one).
void ReadLog(RunContext& ctx, File& log, SafePoints* points = nullptr,
             bool continueLines = false);

}  // namespace zrp
