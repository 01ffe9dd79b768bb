// Waiting for a file to change: the watch of a followed log. Where the system
// can tell (inotify on Linux) the wait ends when the file or its folder
// changes; elsewhere, or when the system refuses, it ends after a poll
// interval and the caller looks for itself.
#pragma once

#include <csignal>
#include <memory>
#include <string>

namespace zrp {

// From this call on, SIGTERM and SIGINT (on Windows the console's Ctrl+C,
// Ctrl+Break and close) set `*stop` to 1 instead of ending the program; a run
// in progress goes on to its end.
void CatchStopRequests(volatile std::sig_atomic_t* stop);

class ChangeWatch {
 public:
  // Watches the host file `path` (which need not exist yet) and its folder.
  explicit ChangeWatch(const std::string& path);
  ~ChangeWatch();
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  // Returns when the file may have changed, after at most `seconds`, or soon
  // (within a second) after `stop` becomes non-zero.
  void Wait(const volatile std::sig_atomic_t& stop, int seconds);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zrp
