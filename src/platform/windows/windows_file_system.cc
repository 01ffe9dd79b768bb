#include "platform/windows/windows_file_system.h"

#include <windows.h>

#include <cerrno>

#include "platform/run_stop.h"
#include "platform/windows_names.h"

namespace zrp {

int ErrnoOf(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DELETE_PENDING:
      return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

namespace {

int LastErrno() { return ErrnoOf(::GetLastError()); }

// The wide name that Windows is given for `path`.
std::wstring HostName(std::string_view path) {
  std::u16string wide16 = WideName(path.empty() ? std::string_view(".") : path);
  std::wstring wide(wide16.begin(), wide16.end());
  if (wide.size() < WindowsFileSystem::kLongPath) return wide;
  DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return wide;
  std::wstring full(need, L'\0');
  DWORD got = ::GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return wide;
  full.resize(got);
  if (full.rfind(L"\\\\?\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool IsDirectory(const std::wstring& name) {
  DWORD attributes = ::GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class WindowsFile : public File {
 public:
  WindowsFile(HANDLE handle, std::string_view shown) : File(shown), handle_(handle) {}
  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  std::size_t Read(void* buffer, std::size_t n) override {
    DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD got = 0;
    if (!::ReadFile(handle_, buffer, want, &got, nullptr)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
      throw RunStop::FileError(LastErrno(), "read", path());
    }
    return got;
  }

  void Write(const void* data, std::size_t n) override {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
      DWORD put = 0;
      if (!::WriteFile(handle_, p, want, &put, nullptr)) {
        throw RunStop::FileError(LastErrno(), "write", path());
      }
      if (put == 0) throw RunStop::FileError(ENOSPC, "write", path());
      p += put;
      n -= put;
    }
  }

  void Seek(std::uint64_t offset) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) {
      throw RunStop::FileError(LastErrno(), "read", path());
    }
  }

  std::uint64_t Size() override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_, &size)) throw RunStop::FileError(LastErrno(), "read", path());
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  // As ftruncate: the size changes, the position stays.
  void Truncate(std::uint64_t size) override {
    LARGE_INTEGER zero{};
    LARGE_INTEGER here;
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(handle_, zero, &here, FILE_CURRENT) ||
        !::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle_) ||
        !::SetFilePointerEx(handle_, here, nullptr, FILE_BEGIN)) {
      throw RunStop::FileError(LastErrno(), "write", path());
    }
  }

  void Sync() override {
    if (!::FlushFileBuffers(handle_)) throw RunStop::FileError(LastErrno(), "write", path());
  }

  void Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) throw RunStop::FileError(LastErrno(), "close", path());
  }

 private:
  HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

std::unique_ptr<File> WindowsFileSystem::Open(std::string_view path, OpenMode mode, int* error) {
  if (!IsWindowsPath(path)) {
    *error = ENOENT;
    return nullptr;
  }
  DWORD access = 0;
  DWORD disposition = 0;
  std::wstring name;
  switch (mode) {
    case OpenMode::kRead:
      access = GENERIC_READ, disposition = OPEN_EXISTING, name = HostName(path);
      break;
    case OpenMode::kReadWrite:
      access = GENERIC_READ | GENERIC_WRITE, disposition = OPEN_EXISTING, name = HostName(path);
      break;
    case OpenMode::kCreate:
      access = GENERIC_WRITE, disposition = CREATE_ALWAYS;
      name = HostName(CapitalizeLastPart(path));
      break;
  }
  HANDLE handle = ::CreateFileW(name.c_str(), access, kShareAll, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    // A folder cannot be opened as a file; POSIX tells it apart as EISDIR.
    *error = code == ERROR_ACCESS_DENIED && IsDirectory(name) ? EISDIR : ErrnoOf(code);
    return nullptr;
  }
  *error = 0;
  return std::make_unique<WindowsFile>(handle, path);
}

int WindowsFileSystem::MakeDir(std::string_view path) {
  if (!IsWindowsPath(path)) return ENOENT;
  std::wstring name = HostName(CapitalizeLastPart(path));
  return ::CreateDirectoryW(name.c_str(), nullptr) ? 0 : LastErrno();
}

int WindowsFileSystem::Remove(std::string_view path) {
  if (!IsWindowsPath(path)) return ENOENT;
  std::wstring name = HostName(path);
  if (::DeleteFileW(name.c_str())) return 0;
  DWORD code = ::GetLastError();
  return code == ERROR_ACCESS_DENIED && IsDirectory(name) ? EISDIR : ErrnoOf(code);
}

int WindowsFileSystem::Rename(std::string_view from, std::string_view to) {
  if (!IsWindowsPath(from) || !IsWindowsPath(to)) return ENOENT;
  std::wstring source = HostName(from);
  std::wstring target = HostName(CapitalizeLastPart(to));
  if (::MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return LastErrno();
}

bool WindowsFileSystem::Exists(std::string_view path) {
  if (!IsWindowsPath(path)) return false;
  return ::GetFileAttributesW(HostName(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int WindowsFileSystem::List(std::string_view path, std::vector<std::string>* names) {
  names->clear();
  if (!IsWindowsPath(path)) return ENOENT;
  std::wstring pattern = HostName(path);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    return code == ERROR_FILE_NOT_FOUND ? 0 : ErrnoOf(code);
  }
  do {
    std::wstring_view name(found.cFileName);
    if (name == L"." || name == L"..") continue;
    names->push_back(NarrowName(std::u16string(name.begin(), name.end())));
  } while (::FindNextFileW(find, &found));
  DWORD code = ::GetLastError();
  ::FindClose(find);
  return code == ERROR_NO_MORE_FILES ? 0 : ErrnoOf(code);
}

// Flushes what the folder's handle reaches (the file system's own records of
// it, where it allows that); a rename is made durable by MOVEFILE_WRITE_THROUGH.
void WindowsFileSystem::SyncDir(std::string_view path) {
  if (!IsWindowsPath(path)) return;
  HANDLE dir = ::CreateFileW(HostName(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return;
  ::FlushFileBuffers(dir);
  ::CloseHandle(dir);
}

}  // namespace zrp
