// The state of one run: the platform it runs on, the settings, the game
// being read, the games database's header, the game number and the two page
// output handles. Every procedure of src/run works on one RunContext (tests
// make their own); the pages and the games database are handed the narrower
// contexts made from it (Pages, Database).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "database/database_context.h"
#include "model/game_record.h"
#include "platform/build.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/text_writer.h"
#include "report/page_context.h"
#include "run/hints.h"
#include "run/settings.h"

namespace zrp {

namespace store {
class StoreSink;
}

// The platform a run works on.
struct Platform {
  const Flavor& flavor;
  FileSystem& fs;
  Console& console;
  Clock& clock;
  // What tells this program file from another of the same version (see
  // ProgramIdentity); empty: nothing.
  std::string_view program = {};
};

struct RunContext {
  explicit RunContext(const Platform& platform);

  const Flavor& flavor;
  FileSystem& fs;
  Console& console;
  Clock& clock;
  // Held by a thread that uses `fs` while another may (the modern site's
  // page writer and the store's and site cache's SQLite files).
  std::recursive_mutex fsTurn;

  Settings settings;
  RunNotes notes;  // what the hints are made of
  GameRecord game;
  GamesDatabaseState database;
  // The classic pages' game counter: advanced as each game's pages are
  // written (by the classic pages' sink, or by the rebuild from the
  // database); the game list and the game index number their games by it.
  std::uint32_t gameNumber = 0;
  TextWriter page;  // PageFile
  TextWriter chat;  // ChatFile
  // "--rebuild": every page is written again, and no record of earlier runs
  // is trusted.
  bool rebuild = false;
  // Platform::program.
  std::string program;
  // The chat file WriteChatLine created last, until it is moved or discarded.
  std::string chatPath;
  // The SQLite store's sink, when SQLDATABASE is on (run/store_run.h).
  std::shared_ptr<store::StoreSink> store;
  // The game start lines dispatched so far (a followed log's safe points
  // never fall right after one).
  std::uint64_t startLines = 0;

  // What the classic pages are written with, for the current game.
  PageContext Pages();
  // What the games database and the pages made from it work with.
  DatabaseContext Database();

  // A path of the site: the output directory followed by `tail`, which is
  // written with the build's separator ("LOGS\\INDEX.HTM").
  std::string SitePath(std::string_view tail) const;  // htmlOutput + tail
  char sep() const { return flavor.separator; }
};

}  // namespace zrp
