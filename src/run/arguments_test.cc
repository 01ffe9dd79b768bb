/*
 * Checks that four exact words each set their own flag in the parsed arguments, and that a short
 * form, another case, an added suffix, a null pointer and an empty string set none.
 */
#include "run/arguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace zrp {
namespace {

Arguments Parse(std::vector<const char*> words) { return ParseArguments(words); }

TEST(ArgumentsTest, TheFourWordsAreKnownAndEveryOtherChangesNothing) {
  EXPECT_TRUE(Parse({"--watch"}).watch);
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"--version"}).version);
  EXPECT_TRUE(Parse({"--rebuild"}).rebuild);
  const Arguments other = Parse({"-h", "--WATCH", "watch", "--help=1", nullptr, ""});
  EXPECT_FALSE(other.watch || other.help || other.version || other.rebuild);
  const Arguments both = Parse({"x", "--watch", "--version"});
  EXPECT_TRUE(both.watch && both.version);
}

}  // namespace
}  // namespace zrp
