// The settings read from "zrp.cfg"; the fields carry the names of their keys.
#pragma once

#include <cstdint>

#include "dialect/log_event.h"
#include "platform/text.h"

namespace zrp {

struct Settings {
  bool LOGZEROTIMES = false;
  Text LOGFILE{"GAMES.LOG"};
  bool PROCESSCHATLOGS = false;
  Text HTMLOUTPUT;  // set to the build's default (".\" or "./") by the context
  bool LOCALDATABASE = false;
  ShortString<10> LOGACTION{"MOVE"};
  bool LINKDOCS = true;
  bool LINKLEVELSHOTS = false;
  bool WARNEXITCODE = false;
  bool LogMissing = false;
  // Follow a live log: each run reads what is new since the last one.
  bool FOLLOWLOG = false;
  // A folder that holds the log's rotated files besides the log's own
  // folder (a rotation that moves them away); empty for none.
  Text ROTATEDLOGDIR;
  // The lines (from 1) of the FOLLOWLOG and LOGACTION settings, 0 when absent.
  unsigned followLogLine = 0;
  unsigned logActionLine = 0;
  // How the log is read: kBaseq3 (the classic reading), a dialect, or one
  // per game (kAuto).
  LogDialect LOGDIALECT = LogDialect::kBaseq3;
  // Set by the follow mode (FOLLOWLOG=TRUE): a line that a parser cannot read
  // is skipped in the classic reading too, so that no line stops a run for
  // good. Every other dialect always reads so.
  bool SkipUnreadableLines = false;
  bool SQLDATABASE = false;
  // The site's pages: CLASSIC or MODERN (and the line that chose them).
  ShortString<10> SITESTYLE{"CLASSIC"};
  unsigned SiteStyleLine = 0;
  // The modern site's rankings: the games a player needs to be listed, and
  // whether bots are rated and listed.
  std::int32_t RANKMINGAMES = 10;
  bool RANKBOTS = false;
};

}  // namespace zrp
