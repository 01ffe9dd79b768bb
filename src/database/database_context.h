// What the games database and the pages made from it work with: the classic
// pages' context, the console and clock, the database's in-memory header and
// what the run knows of the database. The context refers to what its owner
// (the run) keeps.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "model/game_record.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "report/page_context.h"

namespace zrp {

// Where the games past GAMES.QDB's limit are kept (the store), each given in
// the file's block format, so that whatever reads the file's blocks reads
// them as well.
class GamesPastLimit {
 public:
  virtual ~GamesPastLimit() = default;
  // The block of game `number` (past the file's limit; asked for in rising
  // order, a smaller number starts again) into `block`; false when there is
  // no such game.
  virtual bool Block(std::uint32_t number, std::vector<std::uint8_t>& block) = 0;
  // The number of the last game kept (0 for none).
  virtual std::uint32_t LastGame() = 0;
  // Lets go of what reading the blocks holds open (the next Block starts
  // again): called when the reading is done, while the keeper is still open.
  virtual void Release() = 0;
};

// The in-memory header of the games database and what this run did to it.
// The counts are the games of the file and, past its limit, those that
// `pastLimit` keeps.
struct GamesDatabaseState {
  std::uint16_t magic = 0;
  std::uint32_t count = 0;        // advanced by every append of the run
  std::uint32_t storedCount = 0;  // the count committed (the file's header, then DB/GAMES.CNT)
  std::uint16_t fileCount = 0;    // the count the file's header holds
  bool endKnown = false;          // endOffset has been found by the first append
  std::uint64_t endOffset = 0;    // where the next block goes
  bool appended = false;          // a game was appended in this run
  // Games appended since the file's header was read (storedCount + this is
  // what the commit writes).
  std::uint32_t appendedGames = 0;
  // The file, open for reading and writing from the first append of the run
  // to the commit.
  std::unique_ptr<File> file;
  // The file's stamp when the run began, before this run changed it
  // (stampKnown false: there was none to be had).
  FileStamp stampAtStart;
  bool stampKnown = false;
  // Null: a full file stops the run. Else the games past the file's limit
  // are counted (the file stays full) and kept there.
  std::shared_ptr<GamesPastLimit> pastLimit;
};

struct DatabaseContext : PageContext {
  // The record that a game is appended from and that stored games are read
  // into.
  GameRecord& game;
  Console& console;
  Clock& clock;
  GamesDatabaseState& database;
  // The classic pages' game counter: the game index lists games
  // 1..gameNumber, and the rebuild from the database counts through them.
  std::uint32_t& gameNumber;
  // Every page is written again, and no record of earlier runs is trusted.
  bool rebuild = false;
  // What tells this program file from another of the same version.
  std::string_view program;
};

}  // namespace zrp
