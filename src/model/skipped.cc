// The report of a line that the run passes over.
#include <algorithm>
#include <string_view>

#include "model/parser_env.h"
#include "model/parsers.h"

namespace zrp {

void ConsoleSkips::Skip(std::int32_t lineNumber, std::string_view message) {
  console_.Write("Skipped line ");
  console_.Write(Dec(lineNumber));
  console_.Write(": ");
  console_.Write(message.substr(0, std::min<std::size_t>(message.size(), 255)));
  console_.EndLine();
}

void SkipLine(const GameRecord& game, ParserEnv& env, std::string_view message) {
  env.skips.Skip(game.lineNumber, message);
}

}  // namespace zrp
