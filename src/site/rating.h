// The skill rating: a Bayesian rating (mu, sigma) per player, updated after
// each game from the game's ranking with the Plackett-Luce model of Weng and
// Lin ("A Bayesian Approximation Method for Online Ranking", 2011).
//
// A game is a list of sides (a player alone in a free-for-all or a
// tournament, a team otherwise), each with a rank: 1 is best, equal ranks are
// a tie. Before a game every member's variance grows by tau^2; a side's mean
// and variance are the sums of its members'.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace zrp::site {

struct RatingModel {
  double mu = 25.0;
  double sigma = 25.0 / 3.0;
  double beta = 25.0 / 6.0;
  double tau = 25.0 / 300.0;
  double kappa = 0.0001;
};

struct Rating {
  double mu = 25.0;
  double sigma = 25.0 / 3.0;
  // The value the rankings sort by: mu - 3 sigma.
  double Conservative() const { return mu - 3.0 * sigma; }
};

inline Rating InitialRating(const RatingModel& model = {}) { return {model.mu, model.sigma}; }

// One side of a game: its members' ratings (updated in place) and its rank.
struct Side {
  std::vector<Rating*> members;
  int rank = 1;
};

// Updates every member of every side by one game. Sides without members are
// ignored; a game of fewer than two sides changes nothing (not even tau).
void RateGame(std::span<Side> sides, const RatingModel& model = {});

// Ranks (1 = best) for sides by a score where higher is better; equal scores
// share the better rank ("1, 2, 2, 4").
std::vector<int> RanksFromScores(std::span<const long long> scores);

}  // namespace zrp::site
