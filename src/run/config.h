// Reading "zrp.cfg" into the settings.
#pragma once

#include "run/context.h"

namespace zrp {

// Reads "zrp.cfg" from the working directory into ctx.settings, echoing each
// setting it takes; stops the run with a config error on a line it cannot
// accept. A missing file leaves the defaults.
void ReadConfig(RunContext& ctx);

}  // namespace zrp
