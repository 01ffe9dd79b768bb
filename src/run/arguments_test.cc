/*
 * Checks how words become flags, which unknown word is kept, and the exact texts for errors and
 * help. Parsing cases go through Parse, while the text functions are called directly.
 */
#include "run/arguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace zrp {
namespace {

// The vector converts to the span that ParseArguments takes and lives until the call returns.
Arguments Parse(std::vector<const char*> words) { return ParseArguments(words); }

TEST(ArgumentsTest, TheKnownWordsAndTheirShortForms) {
  EXPECT_TRUE(Parse({"--watch"}).watch);
  EXPECT_TRUE(Parse({"--help"}).help);
  EXPECT_TRUE(Parse({"-h"}).help);
  EXPECT_TRUE(Parse({"--version"}).version);
  EXPECT_TRUE(Parse({"-V"}).version);
  EXPECT_TRUE(Parse({"--rebuild"}).rebuild);
  // Flags add up, and the plain word "x" in front does not end the parsing.
  const Arguments both = Parse({"x", "--watch", "--version"});
  EXPECT_TRUE(both.watch && both.version);
  EXPECT_TRUE(both.unknown.empty());
}

TEST(ArgumentsTest, AWordWithoutADashChangesNothingAndAnUnknownDashWordIsKept) {
  // The null pointer must be skipped before a string_view is made from it.
  const Arguments plain = Parse({"watch", "help", "", nullptr, "games.log"});
  EXPECT_FALSE(plain.watch || plain.help || plain.version || plain.rebuild);
  EXPECT_TRUE(plain.unknown.empty());

  struct Case {
    std::vector<const char*> words;
    const char* unknown;  // the first unknown dash word
  };
  // Options match exactly, including case, and a bare "-" or "--" is unknown too. In the last case
  // "-x" comes before "--y" and is kept.
  const Case cases[] = {
      {{"--rebuld"}, "--rebuld"},
      {{"--WATCH"}, "--WATCH"},
      {{"--Help"}, "--Help"},
      {{"--help=1"}, "--help=1"},
      {{"-v"}, "-v"},
      {{"-H"}, "-H"},
      {{"-"}, "-"},
      {{"--"}, "--"},
      {{"--watch", "-x", "--y"}, "-x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.words).unknown, c.unknown) << c.unknown;
}

TEST(ArgumentsTest, TheUsageErrorIsTwoLinesWhateverTheWordHolds) {
  EXPECT_EQ(UsageError("--rebuld"),
            "zrp: unknown option --rebuld (nothing was read or changed)\n"
            "Usage: zrp [--watch | --rebuild | --help | --version]\n");
  // LF and CR lie below 0x20, so each becomes one "?".
  EXPECT_EQ(UsageError("-\n\r"),
            "zrp: unknown option -?? (nothing was read or changed)\n"
            "Usage: zrp [--watch | --rebuild | --help | --version]\n");
}

TEST(ArgumentsTest, TheWindowsHelpSpeaksOfWindows) {
  const std::string linux = HelpText(false);
  const std::string windows = HelpText(true);
  EXPECT_NE(linux.find("zrp(1)"), std::string::npos);
  EXPECT_NE(linux.find("SIGTERM"), std::string::npos);
  EXPECT_NE(windows.find("MANUAL.HTM"), std::string::npos);
  EXPECT_NE(windows.find("Ctrl+C"), std::string::npos);
  // The Windows text must also be free of the other system's words.
  EXPECT_EQ(windows.find("SIGTERM"), std::string::npos);
  EXPECT_EQ(windows.find("zrp(1)"), std::string::npos);
}

}  // namespace
}  // namespace zrp
