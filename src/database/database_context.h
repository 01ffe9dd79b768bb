// What the games database and the pages made from it work with: the classic
// pages' context, the console and clock, the database's in-memory header and
// what the run knows of the database. The context refers to what its owner
// (the run) keeps.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "model/game_record.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "report/page_context.h"

namespace zrp {

// The in-memory header of the games database and what this run did to it.
struct GamesDatabaseState {
  std::uint16_t magic = 0;
  std::uint16_t count = 0;        // advanced by every append of the run
  std::uint16_t storedCount = 0;  // the count the file's header holds
  bool endKnown = false;          // endOffset has been found by the first append
  std::uint64_t endOffset = 0;    // where the next block goes
  bool appended = false;          // a game was appended in this run
  // Games appended since the file's header was read (storedCount + this is
  // what the commit writes).
  std::uint16_t appendedGames = 0;
  // The file, open for reading and writing from the first append of the run
  // to the commit.
  std::unique_ptr<File> file;
  // The file's stamp when the run began, before this run changed it
  // (stampKnown false: there was none to be had).
  FileStamp stampAtStart;
  bool stampKnown = false;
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
  std::uint16_t& gameNumber;
  // Every page is written again, and no record of earlier runs is trusted.
  bool rebuild = false;
  // What tells this program file from another of the same version.
  std::string_view program;
};

}  // namespace zrp
