// Writes the games of a generated log, one at a time, with the random choices
// of the given generator. Every game lasts a few minutes and ends as the
// program expects its type to end.
#pragma once

#include <memory>
#include <string_view>

#include "log_out.h"
#include "random.h"

namespace zrp::bench {

// The server that writes the whole log.
struct Server {
  std::string_view host;
  std::string_view version;
  bool hostFirst;  // sv_hostname at the start of the game start line, or in its middle
};

class GameWriter {
 public:
  // Keeps references to all three for its lifetime.
  GameWriter(Rng& rng, LogOut& out, const Server& server);
  ~GameWriter();
  GameWriter(const GameWriter&) = delete;
  GameWriter& operator=(const GameWriter&) = delete;

  // Writes a game whose first line is stamped `clock` seconds (below 60,000);
  // returns the stamp of its last line.
  int Write(int clock);

 private:
  class Game;
  std::unique_ptr<Game> game_;
};

}  // namespace zrp::bench
