#include "run/arguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace zrp {
namespace {

TEST(ArgumentsTest, RebuildIsTheOneWordKnownAndOthersChangeNothing) {
  struct Case {
    std::vector<const char*> words;
    bool rebuild;
  } cases[] = {
      {{}, false},
      {{"--rebuild"}, true},
      {{"x", "--rebuild", "-v"}, true},
      {{"--REBUILD", "rebuild", "--rebuild=1", "-r"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseArguments(c.words).rebuild, c.rebuild) << c.words.size();
  }
}

}  // namespace
}  // namespace zrp
