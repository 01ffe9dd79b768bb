// The settings read from "zrp.cfg". A field is named after its key in the
// code's casing (the key LOGZEROTIMES= sets logZeroTimes); the few fields that
// no key sets say so.
#pragma once

#include <cstdint>

#include "dialect/log_event.h"
#include "platform/text.h"
#include "report/page_context.h"

namespace zrp {

// The keys of the pages (HTMLOUTPUT, LOCALDATABASE, LINKDOCS, LINKLEVELSHOTS)
// are those of PageSettings; htmlOutput is set to the build's default (".\"
// or "./") by the run's context.
struct Settings : PageSettings {
  bool logZeroTimes = false;
  Text logFile{"GAMES.LOG"};
  bool processChatLogs = false;
  ShortString<10> logAction{"MOVE"};
  bool warnExitCode = false;
  // Set by the test of the LOGFILE line, not by a key of its own: the log
  // cannot be opened or is shorter than one 128-byte block.
  bool logMissing = false;
  // Follow a live log: each run reads what is new since the last one.
  bool followLog = false;
  // A folder that holds the log's rotated files besides the log's own
  // folder (a rotation that moves them away); empty for none.
  Text rotatedLogDir;
  // The lines (from 1) of the FOLLOWLOG and LOGACTION settings, 0 when absent.
  unsigned followLogLine = 0;
  unsigned logActionLine = 0;
  // How the log is read: kBaseq3 (the classic reading), a dialect, or one
  // per game (kAuto).
  LogDialect logDialect = LogDialect::kBaseq3;
  // Set by the follow mode (FOLLOWLOG=TRUE), not by a key of its own: a line
  // that a parser cannot read is skipped in the classic reading too, so that
  // no line stops a run for good. Every other dialect always reads so.
  bool skipUnreadableLines = false;
  bool sqlDatabase = false;
  // The site's pages: CLASSIC or MODERN (and the line that chose them).
  ShortString<10> siteStyle{"CLASSIC"};
  unsigned siteStyleLine = 0;
  // The modern site's rankings: the games a player needs to be listed, and
  // whether bots are rated and listed.
  std::int32_t rankMinGames = 10;
  bool rankBots = false;
  // The human players a game needs to count on the modern site (fewer, or
  // no kill, make a practice game); 0 counts every game.
  std::int32_t minHumans = 2;
  // The server's name in the store (letters, digits, '-' and '_'); empty
  // for the working folder's name. Its line, 0 when absent.
  ShortString<64> serverKey;
  unsigned serverKeyLine = 0;
  // A store shared with other working folders (an SQLite file outside this
  // one, or a PostgreSQL database by its libpq connection string, which
  // gives no password); empty for this folder's own DB/STORE.DB. Its line,
  // 0 when absent.
  Text storePath;
  unsigned storePathLine = 0;
  // Set by the settings read together, not by a key of its own: STORE= and
  // SITESTYLE=MODERN with no LOGFILE line and no database of its own make
  // this folder the site of every server in the store (run/community_run.h).
  bool communitySite = false;
  // SITEJSON=TRUE: the modern pages' data also as JSON beside them.
  bool siteJson = false;
};

}  // namespace zrp
