// zrp-loggen: writes a deterministic game server log for the benchmarks.
//
//   zrp-loggen [--games N | --size BYTES[K|M|G]] [--seed S] [-o FILE]
//
// The log looks like what a busy server writes: every game type (free for
// all, tournament, team deathmatch, capture the flag, one flag), players who
// connect, change names, leave and come back, kills by weapons, by the world
// (client 1022) and by the players themselves, item pickups, flag takes,
// captures and returns, chat, the exit line and the final score lines. Game
// start lines are longer than 255 characters with the map name beyond that
// point, as real servers write them. Every means of death and item class name
// is one the program's tables know, every client number lies in 0..48 (1022
// for the world), and every game lasts a few minutes, so every game of the
// log is one game of the report.
//
// The same options and seed always give the same bytes (the generator uses
// its own random number generator and no library distribution). With --size
// the log ends after the first whole game that reaches the size. The number
// of games and bytes written goes to standard error.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "game_writer.h"
#include "log_out.h"
#include "random.h"
#include "vocabulary.h"

namespace zrp::bench {
namespace {

[[noreturn]] void Usage(int code) {
  std::fprintf(
      code == 0 ? stdout : stderr,
      "usage: zrp-loggen [--games N | --size BYTES[K|M|G]] [--seed S] [-o FILE]\n"
      "  --games N   number of games (default 100)\n"
      "  --size B    write whole games until the log holds B bytes (K, M, G: powers of 1024)\n"
      "  --seed S    seed of the random choices (default 1)\n"
      "  -o FILE     output file (default: standard output)\n");
  std::exit(code);
}

bool ParseCount(const char* text, std::uint64_t& value, bool allowSuffix) {
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text) return false;
  if (allowSuffix && *end != '\0') {
    switch (*end) {
      case 'K':
      case 'k': v <<= 10; break;
      case 'M':
      case 'm': v <<= 20; break;
      case 'G':
      case 'g': v <<= 30; break;
      default: return false;
    }
    ++end;
  }
  if (*end != '\0') return false;
  value = v;
  return true;
}

int Main(int argc, char** argv) {
  std::uint64_t games = 100, size = 0, seed = 1;
  bool gamesGiven = false;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage(2);
      return argv[++i];
    };
    if (arg == "--games") {
      if (!ParseCount(value(), games, false)) Usage(2);
      gamesGiven = true;
    } else if (arg == "--size") {
      if (!ParseCount(value(), size, true) || size == 0) Usage(2);
    } else if (arg == "--seed") {
      if (!ParseCount(value(), seed, false)) Usage(2);
    } else if (arg == "-o" || arg == "--output") {
      output = value();
    } else if (arg == "-h" || arg == "--help") {
      Usage(0);
    } else {
      Usage(2);
    }
  }
  if (gamesGiven && size != 0) Usage(2);

  std::FILE* file = stdout;
  if (output != nullptr) {
    file = std::fopen(output, "wb");
    if (file == nullptr) {
      std::fprintf(stderr, "zrp-loggen: cannot create %s: %s\n", output, std::strerror(errno));
      return 1;
    }
  }
  Rng rng(seed);
  Server server{Any(rng, kHostNames), Any(rng, kVersions), rng.Chance(0.5)};
  std::uint64_t written = 0;
  std::uint64_t g = 0;
  {
    LogOut out(file);
    GameWriter writer(rng, out, server);
    int clock = 0;
    for (; size != 0 ? out.written() < size : g < games; ++g) {
      int last = writer.Write(clock);
      // Most servers restart the level clock with each map; some let it run
      // on (but not past the three digits of the stamp's minutes).
      clock = rng.Chance(0.3) && last < 900 * 60 ? last : 0;
    }
    out.Flush();
    written = out.written();
  }
  if (output != nullptr && std::fclose(file) != 0) {
    std::fprintf(stderr, "zrp-loggen: write failed: %s\n", std::strerror(errno));
    return 1;
  }
  if (output == nullptr && std::fflush(stdout) != 0) return 1;
  std::fprintf(stderr, "zrp-loggen: %llu games, %llu bytes\n", static_cast<unsigned long long>(g),
               static_cast<unsigned long long>(written));
  return 0;
}

}  // namespace
}  // namespace zrp::bench

int main(int argc, char** argv) { return zrp::bench::Main(argc, argv); }
