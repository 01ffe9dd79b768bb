// The log before and after a run: the DOS build's working copy, and the
// disposal of the processed log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/context.h"

namespace zrp {

// The DOS build's working copy of the log.
inline constexpr std::string_view kWorkingCopy = "zrplog.tmp";

// Copies `source` into the working copy `target`: every LF becomes CR LF,
// lines longer than 255 bytes are cut into pieces of 255, and a final piece
// that no LF ends is left out.
void ConvertLog(RunContext& ctx, std::string_view source, std::string_view target);
// The same from the open file `in`, from its position, of at most `limit` bytes.
void ConvertLogPart(RunContext& ctx, File& in, std::uint64_t limit, std::string_view target);
// The offset just after the last LF of `file` (0 when it holds none). Moves
// the file's position.
std::uint64_t LastLineEnd(File& file);

// What becomes of the processed server log, found before it is touched.
struct LogDisposal {
  enum class Action { kKeep, kErase, kRename };
  Action action = Action::kKeep;
  std::string archive;  // the archive name, for kRename
  int number = 0;       // its number
  // "MOVE" found no free archive name: the log stays although it should go.
  bool blocked = false;
};

// The steps of DisposeLog before the last one, with their messages: for
// "MOVE" the archive directory and the first free archive name (or, when all
// 999 are taken, the two warning lines, kKeep and `blocked`); for "KILL" kErase; for
// "NONE" kKeep.
LogDisposal PrepareLogDisposal(RunContext& ctx);
// The last step: erases the server log or renames it to its archive name.
// The rename never replaces a file: when another run has taken the name since
// it was found, the next free number is taken. A failure stops the run with
// the "erase" or "rename" file error.
void CompleteLogDisposal(RunContext& ctx, const LogDisposal& disposal);

// The folder that holds `path` ("." for a bare name), in the build's spelling.
std::string FolderOf(std::string_view path, const Flavor& flavor);

// Moves the server log into the numbered archive beside it, deletes it, or
// leaves it, as LOGACTION says: the two steps above in turn.
void DisposeLog(RunContext& ctx);

}  // namespace zrp
