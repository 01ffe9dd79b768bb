// "zrp --watch": the following run, then again each time the log changes,
// until SIGTERM or SIGINT; each run holds the folder's run lock only while it
// runs, so that a run started by other means in between still works.
#pragma once

#include <functional>

#include "platform/console.h"

namespace zrp {

// Runs `runOnce` (one whole run, with the run lock, its messages on the
// console it is given; it returns `lockedExit` when another run holds the
// lock) first, and then whenever the log that zrp.cfg names changes. A run's
// messages are printed only when it stored something or failed, or for the
// first run. Ends after the run in progress when SIGTERM or SIGINT comes, with
// exit 0. Settings that do not follow the log end it at once (exit 78).
int RunWatch(const std::function<int(Console&)>& runOnce, int lockedExit);

}  // namespace zrp
