// Hints: one line each on standard error, shown after everything the run
// wrote to standard output, saying what to do about a mistake that the
// message alone leaves unexplained (a missing folder, a zrp.cfg saved with
// CR LF, a log from which no game was kept, ...). Standard output is never
// touched. The run notes a few facts as it goes (RunNotes, none of them on
// the per-line path); every rule that turns facts into a hint is here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zrp {

struct RunContext;
class File;

// What the run noted for its hints.
struct RunNotes {
  bool configMissing = false;         // no zrp.cfg in the working folder
  bool configRead = false;            // zrp.cfg was read to its end (or was missing)
  unsigned configCrLine = 0;          // Linux build: first setting line ending in a CR
  std::string_view configCaseKey;     // the key ("LOGFILE=") of a line that has it in small letters
  bool logFileLine = false;           // zrp.cfg has a LOGFILE line
  bool logNamesNoFile = false;        // ... naming a file that could not be opened
  bool logDenied = false;             // ... naming a file that may not be read
  bool logOpened = false;             // the log (or its working copy) was opened
  bool logRead = false;               // the whole log was read
  std::uint32_t startLines = 0;       // game start lines (CountGameStarts)
  std::uint32_t ospStartLines = 0;    // ... with a seconds.tenths time stamp
  std::uint32_t epochStartLines = 0;  // ... after a Unix time and "|"
  std::uint32_t droppedShort = 0;     // games dropped as shorter than a minute
  std::uint32_t keptGames = 0;        // games written or stored
  bool gamesDatabaseRefused = false;  // GAMES.QDB could not be read at the start
  // The first start line of a foreign game (every dialect but BASEQ3).
  std::int32_t urbanTerrorLine = 0;
  std::int32_t defragLine = 0;
  std::string stopPath;  // the path of the file error that stopped the run
  // The folder that a shared store notes for this folder's SERVERKEY.
  std::string serverKeyFolder;
};

// The exit code of a run that would end with 0 but showed a hint, when
// WARNEXITCODE=TRUE.
inline constexpr int kHintExit = 3;

// Counts the game start lines of `log` from its start, and those of them
// with a seconds.tenths time stamp or a Unix time prefix, into ctx.notes: a second read, made only
// for a log from which no game was kept (the read loop does not see the start
// lines of every log). Leaves the file's position at its end.
void CountGameStarts(RunContext& ctx, File& log);

// The hints for what the run noted and what the folder holds now, in the
// order they are shown. `exitCode` is that of the RunStop that ended the run,
// 0 when it finished.
std::vector<std::string> CollectHints(RunContext& ctx, int exitCode);

// Shows the hints on the console's hint stream and returns the run's exit
// code: `exitCode`, or kHintExit for a run that ended with 0, showed a hint
// and has WARNEXITCODE=TRUE.
int ShowHints(RunContext& ctx, int exitCode);

}  // namespace zrp
