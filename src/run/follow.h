// The run that follows a live log (FOLLOWLOG=TRUE): it reads the log from
// where the last committed run stopped, stores every game that has ended
// since, and stops at the last point where a game ended (a safe resume
// point), leaving a game still being played and a line still being written
// for a later run. The position and the game count are one commit: the
// commit record holds the position before and after, and GAMES.QDB's count
// says which one is committed.
//
// The position belongs to one file. A log that is not the file of the stored
// position (a new file, one cut short, one rewritten before the position) is
// read from its first byte; when the file of the position has been renamed
// beside the log (rotation), its rest is read first and the new log after it.
#pragma once

#include "run/context.h"

namespace zrp {

// Stops the run (a refusal, nothing changed) when the commit record in DB
// holds the follow position of another working folder: a DB folder shared
// by two working folders would read each one's log as a new one on every
// run. Call it before anything is stored.
void RefuseAnotherFoldersPosition(RunContext& ctx);

// The log part of a following run, from reading the commit record to the
// rebuilt site. The settings have been read and the log is there.
void FollowRun(RunContext& ctx);

}  // namespace zrp
