// Reading "zrp.cfg" into the settings.
#pragma once

#include "run/context.h"

namespace zrp {

// Reads "zrp.cfg" from the working directory into ctx.settings, echoing each
// setting it takes; stops the run with a config error on a line it cannot
// accept. A missing file (or a directory of that name) leaves the defaults;
// any other failure to open it stops the run with the "open" file error.
void ReadConfig(RunContext& ctx);

}  // namespace zrp
