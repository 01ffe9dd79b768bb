// The log run's read loop and the dispatch of each line to its handlers.
#pragma once

#include <string_view>

#include "run/context.h"

namespace zrp {

// Where the event text of a log line begins (0-based offset): after the
// leading blanks, a time stamp (a run of digits and colons that begins with a
// digit) and at most one blank.
std::size_t EventStart(std::string_view line);

// Offers ctx.game.currentLine to the handlers in the order of the dispatch table.
void DispatchLine(RunContext& ctx);

// Reads the log file `path` line by line by the build's rules and dispatches
// every complete line.
void ReadLog(RunContext& ctx, File& log);

}  // namespace zrp
