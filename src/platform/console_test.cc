#include "platform/console.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zrp {
namespace {

TEST(Console, ProgressGoesOnlyToItsOwnStream) {
  std::ostringstream out;
  std::ostringstream progress;
  Console console(out, &progress);
  console.Write("opening log... ");
  console.Progress("game", 1, 2);
  console.Progress("game", 2, 2);
  console.Line("done");
  EXPECT_EQ(out.str(), "opening log... done\n");
  EXPECT_EQ(progress.str(), "\rgame 1 of 2\rgame 2 of 2\n");

  std::ostringstream quiet;
  Console silent(quiet);
  silent.Progress("game", 1, 1);
  EXPECT_EQ(quiet.str(), "");
}

}  // namespace
}  // namespace zrp
