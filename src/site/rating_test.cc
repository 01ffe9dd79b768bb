#include "site/rating.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace zrp::site {
namespace {

constexpr double kTolerance = 1e-6;

// Every start rating is mu 25, sigma 25/3; before the game the variance is
// v = (25/3)^2 + (25/300)^2, and beta^2 = (25/6)^2.
const double kV = 625.0 / 9.0 + 625.0 / 90000.0;
const double kBeta2 = 625.0 / 36.0;

struct Game {
  // Per side: its rank and its members' names.
  std::vector<std::pair<int, std::vector<std::string>>> sides;
};

using Table = std::map<std::string, Rating>;

void Play(Table& table, const Game& game) {
  std::vector<Side> sides;
  for (const auto& [rank, names] : game.sides) {
    Side side;
    side.rank = rank;
    for (const std::string& name : names) {
      auto [it, added] = table.try_emplace(name, InitialRating());
      side.members.push_back(&it->second);
    }
    sides.push_back(side);
  }
  RateGame(sides);
}

// Worked by hand: two equal players, one game. Both sides have sum
// exp(mu/c) over the players ranked no better than the winner = 2e, so
// p = 1/2; c^2 = 2(v + beta^2).
//   winner: omega = v/c (1 - 1/2),            delta = g v/c^2 (1/2 1/2)
//   loser:  omega = v/c ((0 - 1/2) + (1 - 1)), delta = g v/c^2 (1/4 + 0)
// with g = sqrt(v)/c; sigma'^2 = v (1 - delta).
TEST(RatingTest, OneOnOneByHand) {
  const double c = std::sqrt(2 * (kV + kBeta2));
  const double g = std::sqrt(kV) / c;
  Table table;
  Play(table, {{{1, {"a"}}, {2, {"b"}}}});
  EXPECT_NEAR(table["a"].mu, 25 + kV / c / 2, kTolerance);
  EXPECT_NEAR(table["b"].mu, 25 - kV / c / 2, kTolerance);
  const double sigma = std::sqrt(kV * (1 - g * kV / (c * c) / 4));
  EXPECT_NEAR(table["a"].sigma, sigma, kTolerance);
  EXPECT_NEAR(table["b"].sigma, sigma, kTolerance);
  // The same numbers, written out: c = 13.1767, omega = 2.6354.
  EXPECT_NEAR(table["a"].mu, 27.635389493, kTolerance);
  EXPECT_NEAR(table["b"].sigma, 8.065901414, kTolerance);
}

// A tie: A_q = 2 for both, and each one's omega is (1/2 - 1/2)/2 = 0; the
// variance shrinks as in a decided game (delta = g v/c^2 (1/4 + 1/4)/2).
TEST(RatingTest, TieByHandMovesNoMean) {
  const double c = std::sqrt(2 * (kV + kBeta2));
  const double g = std::sqrt(kV) / c;
  Table table;
  Play(table, {{{1, {"a"}}, {1, {"b"}}}});
  for (const char* name : {"a", "b"}) {
    EXPECT_NEAR(table[name].mu, 25, kTolerance) << name;
    EXPECT_NEAR(table[name].sigma, std::sqrt(kV * (1 - g * kV / (c * c) / 4)), kTolerance);
  }
}

// Three equal players ranked 1, 2, 3: the sums are 3e, 2e and e, so
// p = 1/3 for q = 1, 1/2 for q = 2, 1 for q = 3; c^2 = 3(v + beta^2).
//   first:  omega = v/c (2/3)              delta = g v/c^2 (2/9)
//   second: omega = v/c (-1/3 + 1/2)       delta = g v/c^2 (2/9 + 1/4)
//   third:  omega = v/c (-1/3 - 1/2 + 0)   delta = g v/c^2 (2/9 + 1/4 + 0)
TEST(RatingTest, ThreePlayersByHand) {
  const double c = std::sqrt(3 * (kV + kBeta2));
  const double g = std::sqrt(kV) / c;
  Table table;
  Play(table, {{{1, {"a"}}, {2, {"b"}}, {3, {"c"}}}});
  EXPECT_NEAR(table["a"].mu, 25 + kV / c * 2 / 3, kTolerance);
  EXPECT_NEAR(table["b"].mu, 25 + kV / c / 6, kTolerance);
  EXPECT_NEAR(table["c"].mu, 25 - kV / c * 5 / 6, kTolerance);
  EXPECT_NEAR(table["a"].sigma, std::sqrt(kV * (1 - g * kV / (c * c) * 2 / 9)), kTolerance);
  const double later = std::sqrt(kV * (1 - g * kV / (c * c) * (2.0 / 9 + 1.0 / 4)));
  EXPECT_NEAR(table["b"].sigma, later, kTolerance);
  EXPECT_NEAR(table["c"].sigma, later, kTolerance);
}

// Two teams of two equal players: the team's variance is 2v, c^2 = 2(2v +
// beta^2), g = sqrt(2v)/c; each member takes half of the team's change
// (share v / 2v), so mu' = 25 +- (1/2)(2v/c)(1/2).
TEST(RatingTest, TwoTeamsByHand) {
  const double c = std::sqrt(2 * (2 * kV + kBeta2));
  const double g = std::sqrt(2 * kV) / c;
  Table table;
  Play(table, {{{1, {"a", "b"}}, {2, {"c", "d"}}}});
  const double delta = g * 2 * kV / (c * c) / 4;
  for (const char* name : {"a", "b"}) EXPECT_NEAR(table[name].mu, 25 + kV / c / 2, kTolerance);
  for (const char* name : {"c", "d"}) EXPECT_NEAR(table[name].mu, 25 - kV / c / 2, kTolerance);
  for (const char* name : {"a", "b", "c", "d"}) {
    EXPECT_NEAR(table[name].sigma, std::sqrt(kV * (1 - delta / 2)), kTolerance) << name;
  }
}

TEST(RatingTest, AGameOfOneSideChangesNothing) {
  Table table;
  Play(table, {{{1, {"a"}}}});
  Play(table, {{{1, {"b"}}, {2, {}}}});
  EXPECT_EQ(table["a"].mu, 25);
  EXPECT_EQ(table["a"].sigma, 25.0 / 3.0);
  EXPECT_EQ(table["b"].sigma, 25.0 / 3.0);
}

// Kappa bounds the shrinking of the variance: thousands of games between
// two nearly certain players leave both a positive, finite rating.
TEST(RatingTest, KappaKeepsTheVariancePositive) {
  Table table;
  table["a"] = {25, 0.5};
  table["z"] = {25, 0.5};
  for (int i = 0; i < 2000; ++i) Play(table, {{{1, {"a"}}, {2, {"z"}}}});
  EXPECT_GT(table["a"].sigma, 0);
  EXPECT_GT(table["a"].mu, table["z"].mu);
  EXPECT_TRUE(std::isfinite(table["a"].mu));
}

TEST(RatingTest, RanksFromScoresShareTies) {
  struct Case {
    std::vector<long long> scores;
    std::vector<int> ranks;
  } cases[] = {
      {{}, {}},
      {{5}, {1}},
      {{10, 30, 20}, {3, 1, 2}},
      {{7, 7, 3, 7}, {1, 1, 4, 1}},
      {{-1, 0, 0}, {3, 1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(RanksFromScores(c.scores), c.ranks);
}

// Recorded from tests/site/weng_lin_reference.py, a separate
// implementation of the published algorithm, on these four games:
//   game: 1 a | 2 b | 2 c | 4 d      game: 1 a c | 2 b d
//   game: 2 a | 1 b e                game: 1 c | 2 a | 3 d
TEST(RatingTest, AgreesWithRecordedReference) {
  Table table;
  Play(table, {{{1, {"a"}}, {2, {"b"}}, {2, {"c"}}, {4, {"d"}}}});
  Play(table, {{{1, {"a", "c"}}, {2, {"b", "d"}}}});
  Play(table, {{{2, {"a"}}, {1, {"b", "e"}}}});
  Play(table, {{{1, {"c"}}, {2, {"a"}}, {3, {"d"}}}});
  struct Row {
    const char* name;
    double mu, sigma;
  } rows[] = {
      {"a", 28.430686923506, 7.745221725722}, {"b", 24.007738128436, 7.883626884681},
      {"c", 29.020009441102, 7.907794723650}, {"d", 18.556499749959, 7.798907173384},
      {"e", 26.039922198110, 8.167234070717},
  };
  for (const Row& row : rows) {
    EXPECT_NEAR(table[row.name].mu, row.mu, kTolerance) << row.name;
    EXPECT_NEAR(table[row.name].sigma, row.sigma, kTolerance) << row.name;
  }
}

// Random games (free-for-alls with ties and team games) rated here and by
// the reference script must agree to 1e-6 for every player.
TEST(RatingTest, AgreesWithTheReferenceOnRandomGames) {
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  std::mt19937 random(14);
  std::vector<Game> games;
  std::ostringstream input;
  for (int g = 0; g < 300; ++g) {
    Game game;
    std::vector<int> pool(12);
    for (int i = 0; i < 12; ++i) pool[i] = i;
    std::shuffle(pool.begin(), pool.end(), random);
    const bool teams = random() % 3 == 0;
    const int sides = teams ? 2 : 2 + static_cast<int>(random() % 7);
    const int perSide = teams ? 1 + static_cast<int>(random() % 4) : 1;
    input << "game\n";
    for (int s = 0; s < sides; ++s) {
      std::vector<std::string> names;
      for (int m = 0; m < perSide; ++m)
        names.push_back("p" + std::to_string(pool[s * perSide + m]));
      const int rank = 1 + static_cast<int>(random() % sides);  // ties are common
      input << rank;
      for (const std::string& n : names) input << ' ' << n;
      input << '\n';
      game.sides.push_back({rank, names});
    }
    games.push_back(game);
  }
  // Both builds' tests may run at once: the files carry the process id.
  const std::string stem = ::testing::TempDir() + "zrp_rating_" + std::to_string(getpid());
  const std::string in = stem + "_in.txt";
  const std::string out = stem + "_out.txt";
  std::ofstream(in) << input.str();
  const std::string command = std::string("python3 ") + ZRP_SOURCE_DIR +
                              "/tests/site/weng_lin_reference.py <" + in + " >" + out;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  Table table;
  for (const Game& game : games) Play(table, game);
  std::ifstream results(out);
  std::string name;
  double mu = 0, sigma = 0;
  int players = 0;
  while (results >> name >> mu >> sigma) {
    ++players;
    ASSERT_TRUE(table.count(name)) << name;
    EXPECT_NEAR(table[name].mu, mu, kTolerance) << name;
    EXPECT_NEAR(table[name].sigma, sigma, kTolerance) << name;
  }
  EXPECT_EQ(players, static_cast<int>(table.size()));
  std::remove(in.c_str());
  std::remove(out.c_str());
}

}  // namespace
}  // namespace zrp::site
