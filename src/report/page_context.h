// What the classic pages are written with: the platform's rules and file
// system, the settings that change the pages, the two page files and the chat
// file's path (the game is handed to each writer). The context refers to what
// its owner (the run) keeps; a page writer changes only the pages' files and
// the chat file's path (and the chat page marks its game's hasChatLog), never
// the run's state: the game's number is given to it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/build.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "platform/text_writer.h"

namespace zrp {

// The settings that change the classic pages (keys HTMLOUTPUT, LOCALDATABASE,
// LINKDOCS and LINKLEVELSHOTS).
struct PageSettings {
  // The output directory, ending in the build's separator, or empty.
  Text htmlOutput;
  // Games go to the games database, and their pages are made from it.
  bool localDatabase = false;
  bool linkDocs = true;
  bool linkLevelShots = false;
};

struct PageContext {
  const Flavor& flavor;
  FileSystem& fs;
  const PageSettings& settings;
  TextWriter& page;  // the page being written
  TextWriter& chat;  // the current game's chat file, while it is open
  // The chat file WriteChatLine created last, until it is moved or discarded.
  std::string& chatPath;
  // The number that the current game's chat file takes (ChatNumber).
  std::uint32_t chatNumber = 0;

  // A path of the site: the output directory followed by `tail`, which is
  // written with the build's separator ("LOGS\\INDEX.HTM").
  std::string SitePath(std::string_view tail) const {
    std::string path(settings.htmlOutput.view());
    path += tail;
    return path;
  }
  char sep() const { return flavor.separator; }
};

// A game's directory under LOGS, as its summary page made it.
struct GameDirectory {
  Text name;           // "00000001.LOG"
  bool isNew = false;  // made by the summary page, so it held no page before
};

}  // namespace zrp
