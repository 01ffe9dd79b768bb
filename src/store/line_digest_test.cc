#include "store/line_digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zrp::store {
namespace {

std::string DigestOf(const std::vector<std::string>& lines) {
  LineDigest digest, line;
  digest.Reset();
  for (const std::string& text : lines) {
    line.HashLine(text);
    digest.Add(line);
  }
  return digest.Hex();
}

// Lines that differ in a byte, in their order or in where one ends and the
// next begins are other lines; the same lines are the same digest.
TEST(LineDigest, TellsLinesApartByEveryByteTheirOrderAndTheirBreaks) {
  const std::vector<std::string> game = {"  0:00 InitGame: \\mapname\\q3dm7",
                                         "  0:05 Kill: 0 1 7: A killed B by MOD_ROCKET",
                                         "  1:00 ShutdownGame:"};
  const std::string digest = DigestOf(game);
  EXPECT_EQ(digest.size(), 32u);
  EXPECT_EQ(DigestOf(game), digest);
  const std::vector<std::vector<std::string>> others = {
      {game[0], "  0:05 Kill: 0 1 7: A killed B by MOD_ROCKEt", game[2]},
      {game[0], game[2], game[1]},
      {game[0], game[1]},
      {game[0], game[1], game[2], ""},
      {game[0] + game[1], game[2]},
      {"ab", ""},
      {"a", "b"},
      {std::string(8, '\0'), ""},
      {std::string(9, '\0')},
  };
  std::vector<std::string> seen = {digest};
  for (const auto& lines : others) {
    const std::string other = DigestOf(lines);
    for (const std::string& before : seen) EXPECT_NE(other, before);
    seen.push_back(other);
  }
}

}  // namespace
}  // namespace zrp::store
