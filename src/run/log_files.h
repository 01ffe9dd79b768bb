// The log before and after a run: the DOS build's working copy, and the
// disposal of the processed log.
#pragma once

#include <string_view>

#include "run/context.h"

namespace zrp {

// Copies `source` into the working copy `target`: every LF becomes CR LF,
// lines longer than 255 bytes are cut into pieces of 255, and a final piece
// that no LF ends is left out.
void ConvertLog(RunContext& ctx, std::string_view source, std::string_view target);

// Moves the server log into the numbered archive beside it, deletes it, or
// leaves it, as LOGACTION says.
void DisposeLog(RunContext& ctx);

}  // namespace zrp
