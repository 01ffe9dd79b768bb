#include "platform/change_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace zrp {

namespace {

volatile std::sig_atomic_t* g_stop = nullptr;

void OnStop(int) {
  if (g_stop) *g_stop = 1;
}

}  // namespace

void CatchStopRequests(volatile std::sig_atomic_t* stop) {
  g_stop = stop;
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  // The run in progress goes on to its end; only the wait is cut short.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

struct ChangeWatch::State {
  int fd = -1;
};

ChangeWatch::ChangeWatch(const std::string& path) : state_(std::make_unique<State>()) {
  std::size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return;
  // The folder: a write to the log, and a log created, renamed or replaced.
  const std::uint32_t events =
      IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
  if (::inotify_add_watch(fd, folder.c_str(), events) < 0) {
    ::close(fd);
    return;
  }
  state_->fd = fd;
}

ChangeWatch::~ChangeWatch() {
  if (state_->fd >= 0) ::close(state_->fd);
}

void ChangeWatch::Wait(const volatile std::sig_atomic_t& stop, int seconds) {
  for (int waited = 0; waited < seconds && !stop; ++waited) {
    if (state_->fd < 0) {
      ::sleep(1);
      continue;
    }
    pollfd entry{state_->fd, POLLIN, 0};
    int ready = ::poll(&entry, 1, 1000);
    if (ready > 0) {
      // Any event in the folder: the caller looks whether the log changed.
      char buffer[4096];
      while (::read(state_->fd, buffer, sizeof buffer) > 0) {
      }
      return;
    }
  }
}

}  // namespace zrp
