// The state of one run: the platform it runs on, the settings, the game
// being read, the games database's header, the game number and the two page
// output handles. Every procedure of the program works on one RunContext;
// tests make their own.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "dialect/game_extras.h"
#include "model/game_record.h"
#include "platform/build.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/text_writer.h"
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
  std::uint16_t gameNumber = 0;  // GameNumber
  TextWriter page;               // PageFile
  TextWriter chat;               // ChatFile
  // The current game's directory was made by BeginSummaryPage (so it held
  // no page before).
  bool gameDirIsNew = false;
  // The last summary page written links a level shot.
  bool levelShotLinked = false;
  // "--rebuild": every page is written again, and no record of earlier runs
  // is trusted.
  bool rebuild = false;
  // Platform::program.
  std::string program;
  // The games database's stamp when the run began, before this run changed
  // it (databaseStampKnown false: there was none to be had).
  FileStamp databaseStampAtStart;
  bool databaseStampKnown = false;
  // The chat file WriteChatLine created last, until it is moved or discarded.
  std::string chatPath;
  // What the log's dialect found beyond the classic fields in the game
  // being read (dates, accuracy): the sinks of a finished game read it.
  GameExtras extras;
  // The SQLite store's sink, when SQLDATABASE is on (run/store_run.h).
  std::shared_ptr<store::StoreSink> store;
  // The game start lines dispatched so far (a followed log's safe points
  // never fall right after one).
  std::uint64_t startLines = 0;

  // A path of the site: the output directory followed by `tail`, which is
  // written with the build's separator ("LOGS\\INDEX.HTM").
  std::string SitePath(std::string_view tail) const;  // HTMLOUTPUT + tail
  char sep() const { return flavor.separator; }
};

}  // namespace zrp
