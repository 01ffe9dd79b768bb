// The commit record of a run that reads the whole log: written before the
// count, it lets the next run know a log whose games are stored already.
#pragma once

#include <cstdint>

#include "run/context.h"
#include "run/log_identity.h"

namespace zrp {

// Before a run that reads the whole log, with the database's header probed
// and the settings read. When the commit record names the log at LOGFILE
// (its identity unchanged) and GAMES.QDB holds the count that its commit
// wrote, the log's games are stored: finishes the log's disposal and returns
// true (the run then only rebuilds the site). Any other record of this kind
// is removed and false returned. A follow record, and any record while
// following, is left alone (false).
bool FinishCommittedLog(RunContext& ctx);

// The identity of the log at LOGFILE as a whole (position at its end), taken
// once it has been read.
LogIdentity IdentifyWholeLog(RunContext& ctx);

// Writes the record of a commit from `before` to `after` games of the log
// with identity `log`.
void RecordWholeLogCommit(RunContext& ctx, const LogIdentity& log, std::uint32_t before,
                          std::uint32_t after);

}  // namespace zrp
