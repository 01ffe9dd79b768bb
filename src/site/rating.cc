/*
 * Applies the outcome of one ranked game to the ratings its sides point to, and makes ranks out of
 * scores. RateGame gathers the sums and the changes per side first and writes the new means last,
 * so no side is measured against another's new values.
 */
#include "site/rating.h"

#include <algorithm>
#include <cmath>

namespace zrp::site {

void RateGame(std::span<Side> allSides, const RatingModel& model) {
  std::vector<Side*> sides;
  for (Side& side : allSides) {
    if (!side.members.empty()) sides.push_back(&side);
  }
  const std::size_t k = sides.size();
  if (k < 2) return;

  // The dynamics: each member's variance grows by tau^2 before the game.
  const double tau2 = model.tau * model.tau;
  for (Side* side : sides) {
    for (Rating* r : side->members) r->sigma = std::sqrt(r->sigma * r->sigma + tau2);
  }

  std::vector<double> mu(k, 0.0), var(k, 0.0);
  double c2 = 0.0;
  for (std::size_t i = 0; i < k; ++i) {
    for (const Rating* r : sides[i]->members) {
      mu[i] += r->mu;
      var[i] += r->sigma * r->sigma;
    }
    c2 += var[i] + model.beta * model.beta;
  }
  const double c = std::sqrt(c2);

  // A_q: the number of sides that share q's rank; sum_q: the sum of
  // exp(mu_s / c) over the sides s ranked no better than q.
  std::vector<double> strength(k), tied(k, 0.0), sum(k, 0.0);
  for (std::size_t i = 0; i < k; ++i) strength[i] = std::exp(mu[i] / c);
  // Both end up above zero and can be divided by below, as s == q adds side q itself to its own
  // count and sum.
  for (std::size_t q = 0; q < k; ++q) {
    for (std::size_t s = 0; s < k; ++s) {
      if (sides[s]->rank == sides[q]->rank) tied[q] += 1.0;
      if (sides[s]->rank >= sides[q]->rank) sum[q] += strength[s];
    }
  }

  std::vector<double> omega(k, 0.0), delta(k, 0.0);
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t q = 0; q < k; ++q) {
      // Sides ranked worse than i add nothing to its change; those tied with it do.
      if (sides[q]->rank > sides[i]->rank) continue;
      const double p = strength[i] / sum[q];
      omega[i] += ((q == i ? 1.0 : 0.0) - p) / tied[q];
      delta[i] += p * (1.0 - p) / tied[q];
    }
    const double gamma = std::sqrt(var[i]) / c;
    omega[i] *= var[i] / c;
    delta[i] *= gamma * var[i] / c2;
  }

  for (std::size_t i = 0; i < k; ++i) {
    for (Rating* r : sides[i]->members) {
      // The shares within a side add up to 1: variances of 3 and 1 take 3/4 and 1/4 of the change.
      const double share = r->sigma * r->sigma / var[i];
      r->mu += share * omega[i];
      // With kappa at 0.0001 one game leaves at least a hundredth of sigma.
      r->sigma *= std::sqrt(std::max(1.0 - share * delta[i], model.kappa));
    }
  }
}

std::vector<int> RanksFromScores(std::span<const long long> scores) {
  std::vector<int> ranks(scores.size(), 1);
  for (std::size_t i = 0; i < scores.size(); ++i) {
    for (long long other : scores) {
      // Strictly greater scores count, so 9, 4, 4, 1 give 1, 2, 2, 4.
      if (other > scores[i]) ++ranks[i];
    }
  }
  return ranks;
}

}  // namespace zrp::site
