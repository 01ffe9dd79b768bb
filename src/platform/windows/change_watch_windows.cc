// The watch of a followed log on Windows: a look every poll interval (no
// change notification yet), and the console's Ctrl+C, Ctrl+Break and close as
// the stop request.
#include <windows.h>

#include "platform/change_watch.h"

namespace zrp {

namespace {

volatile std::sig_atomic_t* g_stop = nullptr;

BOOL WINAPI OnControl(DWORD) {
  if (g_stop) *g_stop = 1;
  return TRUE;
}

}  // namespace

void CatchStopRequests(volatile std::sig_atomic_t* stop) {
  g_stop = stop;
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

struct ChangeWatch::State {};

ChangeWatch::ChangeWatch(const std::string&) : state_(std::make_unique<State>()) {}

ChangeWatch::~ChangeWatch() = default;

void ChangeWatch::Wait(const volatile std::sig_atomic_t& stop, int seconds) {
  for (int waited = 0; waited < seconds && !stop; ++waited) ::Sleep(1000);
}

}  // namespace zrp
