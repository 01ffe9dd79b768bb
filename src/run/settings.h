// The settings read from "zrp.cfg"; the fields carry the names of their keys.
#pragma once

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
  bool LogMissing = false;
  bool SQLDATABASE = false;
};

}  // namespace zrp
