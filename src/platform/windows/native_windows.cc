// The Windows host: its own file system, whose path rules are the DOS
// build's, a lock file for the run lock, and a console in text mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/native.h"
#include "platform/windows/windows_file_system.h"

namespace zrp {

std::unique_ptr<FileSystem> NativeFileSystem(const Flavor&) {
  return std::make_unique<WindowsFileSystem>();
}

// ZRP.LCK in the working folder, with an exclusive LockFileEx lock on its
// first byte. Windows deletes the file when its last handle closes, and
// closes the handle when the process ends, however it ends: a run that was
// killed leaves neither the lock nor the file behind.
RunLock::RunLock() {
  HANDLE file = ::CreateFileW(L"ZRP.LCK", GENERIC_READ | GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // The lock file of a run that is ending is being deleted: that run
    // still counts as running.
    busy_ = ::GetLastError() == ERROR_ACCESS_DENIED && ::GetFileAttributesW(L"ZRP.LCK") !=
                                                           INVALID_FILE_ATTRIBUTES;
    return;
  }
  OVERLAPPED at{};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    busy_ = ::GetLastError() == ERROR_LOCK_VIOLATION;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

RunLock::~RunLock() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void PrepareConsole() {
  std::fflush(stdout);
  ::_setmode(::_fileno(stdout), _O_TEXT);
  ::_setmode(::_fileno(stderr), _O_TEXT);
}

bool ToLocalTime(std::time_t when, std::tm* parts) { return ::localtime_s(parts, &when) == 0; }

bool ErrorIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

}  // namespace zrp
