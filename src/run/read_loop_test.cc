#include "run/read_loop.h"

#include <gtest/gtest.h>

namespace zrp {
namespace {

TEST(EventStart, SkipsBlanksAStampAndOneBlank) {
  struct Case {
    const char* line;
    const char* event;
  } cases[] = {
      {"  0:00 InitGame: x", "InitGame: x"},
      {" 12:34 Kill: 1 2 3", "Kill: 1 2 3"},
      {"1101:28ClientConnect: 0", "ClientConnect: 0"},
      {"1:02:03 say: a", "say: a"},
      {" 20:37  ShutdownGame:", " ShutdownGame:"},  // at most one blank goes with the stamp
      {"Kill: 1 2", "Kill: 1 2"},
      {"   Warmup:", "Warmup:"},
      {"\t0:00 Kill:", "\t0:00 Kill:"},             // a tab is no blank
      {"1012.4 Kill: 1 2", ".4 Kill: 1 2"},         // seconds and tenths are no stamp
      {":00 Kill:", ":00 Kill:"},                   // a stamp begins with a digit
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) {
    std::string_view line(c.line);
    EXPECT_EQ(line.substr(EventStart(line)), c.event) << '"' << c.line << '"';
  }
}

}  // namespace
}  // namespace zrp
