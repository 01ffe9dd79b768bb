#!/usr/bin/env python3
"""A second, separate implementation of the skill rating, for the tests.

Written from the published description of the Bayesian approximation with
the Plackett-Luce model (Weng and Lin 2011, algorithm 4), in variances and
with exact ties, without reference to the C++ code.

Input on stdin, one game after the other:
    game
    RANK NAME [NAME...]     one line per side (team or single player)
    ...
Output: one line per player, sorted by name: "NAME MU SIGMA" with 12 decimals.
"""
import math
import sys

MU, SIGMA, BETA, TAU, KAPPA = 25.0, 25.0 / 3.0, 25.0 / 6.0, 25.0 / 300.0, 0.0001


def play(table, sides):
    """sides: list of (rank, [names]); table: name -> [mu, variance]."""
    for _, names in sides:
        for n in names:
            table.setdefault(n, [MU, SIGMA * SIGMA])
            table[n][1] += TAU * TAU
    if len(sides) < 2:
        return
    team_mu = [sum(table[n][0] for n in names) for _, names in sides]
    team_var = [sum(table[n][1] for n in names) for _, names in sides]
    ranks = [r for r, _ in sides]
    c = math.sqrt(sum(v + BETA * BETA for v in team_var))
    e = [math.exp(m / c) for m in team_mu]
    # C_q = the sides whose rank is r(q) or worse; A_q = the sides tied with q.
    denominators = [sum(e[s] for s in range(len(sides)) if ranks[s] >= ranks[q])
                    for q in range(len(sides))]
    a = [ranks.count(ranks[q]) for q in range(len(sides))]
    updates = []
    for i in range(len(sides)):
        omega_sum = 0.0
        delta_sum = 0.0
        for q in range(len(sides)):
            if ranks[q] <= ranks[i]:
                p_iq = e[i] / denominators[q]
                indicator = 1.0 if q == i else 0.0
                omega_sum += (indicator - p_iq) / a[q]
                delta_sum += p_iq * (1.0 - p_iq) / a[q]
        gamma = math.sqrt(team_var[i]) / c
        omega = team_var[i] / c * omega_sum
        delta = gamma * team_var[i] / (c * c) * delta_sum
        updates.append((omega, delta))
    for i, (_, names) in enumerate(sides):
        omega, delta = updates[i]
        for n in names:
            m, v = table[n]
            ratio = v / team_var[i]
            table[n] = [m + ratio * omega, v * max(1.0 - ratio * delta, KAPPA)]


def main():
    table = {}
    game = None
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "game":
            if game is not None:
                play(table, game)
            game = []
        else:
            game.append((int(words[0]), words[1:]))
    if game is not None:
        play(table, game)
    for name in sorted(table):
        m, v = table[name]
        print("%s %.12f %.12f" % (name, m, math.sqrt(v)))


if __name__ == "__main__":
    main()
