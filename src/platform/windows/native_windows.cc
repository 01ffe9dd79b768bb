// The Windows host: its own file system, whose path rules are the DOS
// build's, lock files for the run lock, and a console in text mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/native.h"
#include "platform/windows/windows_file_system.h"

namespace zrp {

std::unique_ptr<FileSystem> NativeFileSystem(const Flavor&) {
  return std::make_unique<WindowsFileSystem>();
}

namespace {

// Opens the lock file `name` and locks its first byte: the handle, or
// INVALID_HANDLE_VALUE with *busy set when another run holds it. Windows
// deletes the file when its last handle closes, and closes the handle when
// the process ends, however it ends: a run that was killed leaves neither
// the lock nor the file behind.
HANDLE LockFile(const wchar_t* name, bool* busy) {
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 8 && file == INVALID_HANDLE_VALUE; ++attempt) {
    file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE | DELETE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_ACCESS_DENIED) break;
    // A lock file that is being deleted (its deletion pending until the
    // last handle closes) may still be held by a run, which counts as
    // running; once it is gone, the open is tried again. A folder that
    // refuses the file runs unlocked.
    if (::GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES ||
        ::GetLastError() == ERROR_ACCESS_DENIED) {
      *busy = true;
      return INVALID_HANDLE_VALUE;
    }
  }
  if (file == INVALID_HANDLE_VALUE) return file;
  OVERLAPPED at{};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    *busy = ::GetLastError() == ERROR_LOCK_VIOLATION;
  }
  return file;
}

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION one, two;
  return ::GetFileInformationByHandle(a, &one) && ::GetFileInformationByHandle(b, &two) &&
         one.dwVolumeSerialNumber == two.dwVolumeSerialNumber &&
         one.nFileIndexHigh == two.nFileIndexHigh && one.nFileIndexLow == two.nFileIndexLow;
}

}  // namespace

// ZRP.LCK in the working folder, and one in its DB folder (which another
// working folder may share through a link), each with an exclusive
// LockFileEx lock on its first byte. Without a DB folder only the first.
RunLock::RunLock() {
  HANDLE file = LockFile(L"ZRP.LCK", &busy_);
  if (file == INVALID_HANDLE_VALUE) return;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  if (busy_) return;
  bool databaseBusy = false;
  HANDLE db = LockFile(L"DB\\ZRP.LCK", &databaseBusy);
  if (db != INVALID_HANDLE_VALUE && SameFile(db, file)) {
    // DB leads back to the working folder: its lock is the one held.
    ::CloseHandle(db);
    return;
  }
  busy_ = databaseBusy;
  if (db != INVALID_HANDLE_VALUE) databaseHandle_ = reinterpret_cast<std::intptr_t>(db);
}

RunLock::~RunLock() {
  if (databaseHandle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(databaseHandle_));
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void PrepareConsole() {
  std::fflush(stdout);
  ::_setmode(::_fileno(stdout), _O_TEXT);
  ::_setmode(::_fileno(stderr), _O_TEXT);
}

bool ToLocalTime(std::time_t when, std::tm* parts) { return ::localtime_s(parts, &when) == 0; }

bool ErrorIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

bool HostIsWindows() { return true; }

std::string RunningUser() {
  // From the environment: the user's name through the system would need a
  // DLL that zrp.exe does not link.
  const char* name = std::getenv("USERNAME");
  return name != nullptr ? std::string(name) : std::string();
}

std::string ProgramIdentity() {
  wchar_t name[32768];
  DWORD length = ::GetModuleFileNameW(nullptr, name, 32768);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (length == 0 || length >= 32768 ||
      !::GetFileAttributesExW(name, GetFileExInfoStandard, &data)) {
    return std::string();
  }
  return std::to_string(data.nFileSizeLow) + " " +
         std::to_string(data.ftLastWriteTime.dwHighDateTime) + "." +
         std::to_string(data.ftLastWriteTime.dwLowDateTime);
}

}  // namespace zrp
