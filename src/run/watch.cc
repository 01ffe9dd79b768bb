/*
 * Calls a given run function once, then again each time the log looks different, until a stop
 * request sets a shared flag. A look notes the log's existence, identity and size, and the loop
 * compares it with the look taken before the last completed run. Each run writes into a buffer,
 * which reaches standard output only for the first run, a failure or a changed commit record.
 */
#include "run/watch.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/build.h"
#include "platform/change_watch.h"
#include "platform/clock.h"
#include "platform/native.h"
#include "platform/run_stop.h"
#include "run/commit_record.h"
#include "run/config.h"

namespace zrp {

namespace {

// Without inotify, the log is looked at this often.
constexpr int kPollSeconds = 2;

volatile std::sig_atomic_t g_stop = 0;

// What the watch compares between two looks at the log.
struct LogState {
  bool there = false;
  FileIdentity file;
  std::uint64_t size = 0;
  friend bool operator==(const LogState&, const LogState&) = default;
};

// A log that cannot be opened gives the default state, so two looks at an absent log compare equal
// and start no run.
LogState Look(FileSystem& fs, std::string_view log) {
  LogState state;
  int error = 0;
  std::unique_ptr<File> file = fs.Open(log, OpenMode::kRead, &error);
  if (!file) return state;
  state.there = true;
  state.file = file->Identity();
  state.size = file->Size();
  file->Close();
  return state;
}

std::string ReadWhole(FileSystem& fs, std::string_view path) {
  int error = 0;
  std::unique_ptr<File> file = fs.Open(path, OpenMode::kRead, &error);
  if (!file) return {};
  std::string bytes(static_cast<std::size_t>(file->Size()), '\0');
  std::size_t got = file->Read(bytes.data(), bytes.size());
  // Read may give fewer bytes than the size promised, and the zero bytes left over must not count
  // as content.
  bytes.resize(got);
  file->Close();
  return bytes;
}

}  // namespace

int RunWatch(const std::function<int(Console&)>& runOnce, int lockedExit) {
  CatchStopRequests(&g_stop);
  std::unique_ptr<FileSystem> native = NativeFileSystem(Flavor::Native());
  FileSystem& fs = *native;

  // The settings, for the log's name and to see that the log is followed; a
  // setting that stops the run is reported by the first run.
  std::ostringstream quiet;
  Console quietConsole(quiet);
  SystemClock clock;
  RunContext settingsRun(Platform{Flavor::Native(), fs, quietConsole, clock});
  bool readable = true;
  try {
    ReadConfig(settingsRun);
  } catch (const RunStop&) {
    readable = false;
  }
  const Settings& settings = settingsRun.settings;
  if (readable && !settings.followLog) {
    std::cout << "zrp --watch follows the log: zrp.cfg needs FOLLOWLOG=TRUE and "
                 "LOCALDATABASE=TRUE.\n";
    return RunStop::kConfigExit;
  }
  std::string hostLog(settings.logFile.view());
  if (Flavor::Native().dos) {
    for (char& c : hostLog) {
      if (c == '\\') c = '/';
    }
  }
  ChangeWatch watch(hostLog);
  const std::string record = CommitRecordPath(settingsRun);

  LogState last;
  bool first = true;
  while (!g_stop) {
    // Taken before the run, so that what the log gains during it makes the next look differ.
    const LogState now = Look(fs, settings.logFile.view());
    if (first || !(now == last)) {
      const std::string before = ReadWhole(fs, record);
      std::ostringstream out;
      Console console(out);
      const int code = runOnce(console);
      console.Flush();
      if (code == lockedExit) {
        // Another run holds the folder: look again soon.
        watch.Wait(g_stop, 1);
        // `first` and `last` stay as they were, so the same change is tried again; the buffered
        // messages are dropped.
        continue;
      }
      if (first || code != 0 || ReadWhole(fs, record) != before) {
        std::cout << out.str();
        std::cout.flush();
      }
      if (first && code != 0) return code;
      first = false;
      // Set after a failed later run too, which is therefore not repeated until the log changes
      // again.
      last = now;
    }
    watch.Wait(g_stop, kPollSeconds);
  }
  return 0;
}

}  // namespace zrp
