// What the program takes from the host it runs on: the file system, the run
// lock of the working folder and the console streams. One implementation per
// kind of host (native_posix.cc, windows/native_windows.cc); the build picks
// the one that is compiled.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "platform/build.h"
#include "platform/file_system.h"

namespace zrp {

// The file system that paths in the rules of `flavor` name: on a POSIX host
// the host's own (Linux rules) or the DOS path layer over it (DOS rules); on
// Windows the host's own, whose path rules are the DOS ones.
std::unique_ptr<FileSystem> NativeFileSystem(const Flavor& flavor);

// The lock that keeps a second run out of the working folder while this one
// lives. A folder where the lock cannot be set up at all is run unlocked.
// The lock also covers the games database's folder DB, which another
// working folder may share through a link.
class RunLock {
 public:
  RunLock();
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // True when another run holds the lock (this run must not go on).
  bool busy() const { return busy_; }

 private:
  bool busy_ = false;
  std::intptr_t handle_ = -1;
  std::intptr_t databaseHandle_ = -1;  // the DB folder, where it is locked apart
};

// Sets up standard output for the program's console lines (on Windows in
// text mode: each line ends with CR LF there).
void PrepareConsole();

// Splits `when` into the host's local time; false when it cannot.
bool ToLocalTime(std::time_t when, std::tm* parts);

// True when standard error is a terminal (progress is shown there then).
bool ErrorIsTerminal();

// True for the Windows program (whose admin reads MANUAL.HTM and stops a
// watch with Ctrl+C).
bool HostIsWindows();

// The name of the user the program runs as, for a hint about a file that
// user cannot read or write; empty when the host does not tell.
std::string RunningUser();

// The running program file's size and time stamps as a text, so that pages
// made by another build of the same version are known for what they are;
// empty when the host does not tell.
std::string ProgramIdentity();

}  // namespace zrp
