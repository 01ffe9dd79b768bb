// The report of a line that the run passes over.
#include <algorithm>
#include <string_view>

#include "model/parsers.h"

namespace zrp {

void SkipLine(RunContext& ctx, std::string_view message) {
  ctx.console.Write("Skipped line ");
  ctx.console.Write(Dec(ctx.game.lineNumber));
  ctx.console.Write(": ");
  ctx.console.Write(message.substr(0, std::min<std::size_t>(message.size(), 255)));
  ctx.console.EndLine();
}

}  // namespace zrp
