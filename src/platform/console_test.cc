/*
 * Runs Console over string streams and compares the exact text each one received, for progress
 * output and for a failed standard output.
 */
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
  // 1 of 2 leaves the line open for the next "\r" to overwrite; 2 of 2 ends it.
  EXPECT_EQ(progress.str(), "\rgame 1 of 2\rgame 2 of 2\n");

  std::ostringstream quiet;
  Console silent(quiet);
  // With no progress stream the call returns early, writing nothing.
  silent.Progress("game", 1, 1);
  EXPECT_EQ(quiet.str(), "");
}

TEST(Console, LinesGoToTheErrorStreamOnceTheOutputHasFailed) {
  std::ostringstream out;
  std::ostringstream errors;
  Console console(out, nullptr, &errors);
  console.Line("one");
  EXPECT_TRUE(console.ok());
  out.setstate(std::ios::badbit);  // as a write to a closed pipe leaves it
  EXPECT_FALSE(console.ok());
  console.Line("Runtime error 32: write standard output");
  console.Flush();
  // The stream is chosen at each write, so the earlier line is not repeated on the other.
  EXPECT_EQ(out.str(), "one\n");
  EXPECT_EQ(errors.str(), "Runtime error 32: write standard output\n");
}

}  // namespace
}  // namespace zrp
