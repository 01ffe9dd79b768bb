// The settings read from "zrp.cfg"; the fields carry the names of their keys.
#pragma once

#include <cstdint>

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
