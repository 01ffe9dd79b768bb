#include "platform/windows/windows_file_system.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <vector>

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
    case ERROR_DIRECTORY: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DELETE_PENDING: return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_HANDLE: return EBADF;
    default: return EIO;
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

// A file time (ticks of 100 ns since 1601) in nanoseconds since 1970, as
// FileStamp counts on every system: a stamp is compared with the clock too.
std::int64_t Nanoseconds(const FILETIME& time) {
  constexpr std::int64_t kTicksTo1970 = 116444736000000000;
  std::uint64_t ticks =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (static_cast<std::int64_t>(ticks) - kTicksTo1970) * 100;
}

FileStamp StampOf(std::uint64_t size, const FILETIME& written, const FILETIME& created) {
  FileStamp stamp;
  stamp.size = size;
  stamp.mtimeNs = Nanoseconds(written);
  stamp.ctimeNs = Nanoseconds(created);
  return stamp;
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

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    auto* out = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < n) {
      DWORD want = n - total > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n - total);
      DWORD got = 0;
      OVERLAPPED at = At(offset + total);
      if (!::ReadFile(handle_, out + total, want, &got, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) break;
        throw RunStop::FileError(LastErrno(), "read", path());
      }
      if (got == 0) break;
      total += got;
    }
    return total;
  }

  void WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
      DWORD put = 0;
      OVERLAPPED at = At(offset);
      if (!::WriteFile(handle_, p, want, &put, &at)) {
        throw RunStop::FileError(LastErrno(), "write", path());
      }
      if (put == 0) throw RunStop::FileError(ENOSPC, "write", path());
      p += put;
      offset += put;
      n -= put;
    }
  }

  // Locks of the handle, as the host's database library takes them.
  bool TryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) override {
    OVERLAPPED at = At(offset);
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
    if (kind == LockKind::kExclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
    if (::LockFileEx(handle_, flags, 0, static_cast<DWORD>(length),
                     static_cast<DWORD>(length >> 32), &at)) {
      return true;
    }
    DWORD code = ::GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return false;
    throw RunStop::FileError(ErrnoOf(code), "lock", path());
  }

  void Unlock(std::uint64_t offset, std::uint64_t length) override {
    OVERLAPPED at = At(offset);
    if (!::UnlockFileEx(handle_, 0, static_cast<DWORD>(length), static_cast<DWORD>(length >> 32),
                        &at)) {
      throw RunStop::FileError(LastErrno(), "lock", path());
    }
  }

  // A view starts on the allocation granularity; what is returned is
  // `offset` in it.
  void* MapShared(std::uint64_t offset, std::size_t length) override {
    const std::uint64_t grain = Granularity();
    const std::uint64_t start = offset - offset % grain;
    HANDLE mapping = ::CreateFileMappingW(handle_, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    if (!mapping) throw RunStop::FileError(LastErrno(), "map", path());
    void* view =
        ::MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, static_cast<DWORD>(start >> 32),
                        static_cast<DWORD>(start), length + (offset - start));
    DWORD code = ::GetLastError();
    ::CloseHandle(mapping);  // the view keeps what it maps
    if (!view) throw RunStop::FileError(ErrnoOf(code), "map", path());
    return static_cast<char*>(view) + (offset - start);
  }

  void Unmap(void* address, std::size_t /*length*/) override {
    const std::uintptr_t before = reinterpret_cast<std::uintptr_t>(address) % Granularity();
    ::UnmapViewOfFile(static_cast<char*>(address) - before);
  }

  void Seek(std::uint64_t offset) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) {
      throw RunStop::FileError(LastErrno(), "read", path());
    }
  }

  bool Stamp(FileStamp* stamp) override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle_, &info)) return false;
    std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    *stamp = StampOf(size, info.ftLastWriteTime, info.ftCreationTime);
    return true;
  }

  std::uint64_t LinkCount() override {
    FILE_STANDARD_INFO info;
    if (handle_ == INVALID_HANDLE_VALUE ||
        !::GetFileInformationByHandleEx(handle_, FileStandardInfo, &info, sizeof info)) {
      return 1;
    }
    return info.NumberOfLinks;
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

  // The volume's serial number and the file's index on it, which stay with
  // the file when it is renamed. (Identity is asked for a few times a run,
  // so the cost of the serial number under Wine does not matter here.)
  FileIdentity Identity() override {
    BY_HANDLE_FILE_INFORMATION info;
    if (handle_ == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle_, &info)) {
      return {};
    }
    return FileIdentity{
        true, info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  }

  void Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) throw RunStop::FileError(LastErrno(), "close", path());
  }

 private:
  static OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
  }
  static std::uint64_t Granularity() {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return info.dwAllocationGranularity;
  }

  HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A part of a path and where it ends in it.
struct Part {
  std::string_view name;
  std::size_t end;
};

// The parts of `path` ("\" and "/" both separate; "." and empty parts left out).
std::vector<Part> PartsOf(std::string_view path) {
  std::vector<Part> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (!part.empty() && part != ".") parts.push_back({part, j});
    i = j + 1;
  }
  return parts;
}

bool StartsAtTop(std::string_view path) {
  return !path.empty() && (path[0] == '\\' || path[0] == '/');
}

// Names are compared as Windows finds them: a-z in any case.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

// True when `name` itself (not what it leads to) is a symbolic link or a
// junction. A reparse point of another kind (a file that the system keeps
// elsewhere, say) is no link; one whose kind cannot be read counts as one.
bool LinkAt(const std::wstring& name) {
  DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return false;
  }
  HANDLE handle =
      ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return true;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  bool other = ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
               (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
               tag.ReparseTag != IO_REPARSE_TAG_SYMLINK &&
               tag.ReparseTag != IO_REPARSE_TAG_MOUNT_POINT;
  ::CloseHandle(handle);
  return !other;
}

// (Not GetFileInformationByHandle, which also reads the volume's serial
// number, a costly call under Wine.)
DWORD AttributesOf(HANDLE handle) {
  FILE_BASIC_INFO info;
  return ::GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info)
             ? info.FileAttributes
             : 0;
}

}  // namespace

// Where a path below the root of RefuseLinksBelow leads: each folder after
// the root is checked and opened without following a link, and held open
// without sharing its deletion, so that no folder on the way can be renamed
// away and replaced by a link meanwhile. Any other path is used as it stands.
// The folders of the last walk stay held by the file system once it ends: a
// run writes page after page into one game folder, which is then walked once.
class WindowsFileSystem::Walk {
 public:
  Walk(WindowsFileSystem& fs, std::string_view path) : fs_(fs) {
    const std::vector<std::string>& root = fs.root_;
    if (root.empty() || StartsAtTop(path) != fs.rootAtTop_) return;
    std::vector<Part> parts = PartsOf(path);
    if (parts.size() <= root.size()) return;
    for (std::size_t i = 0; i < root.size(); ++i) {
      if (!SameName(parts[i].name, root[i])) return;
    }
    confined_ = true;
    if (parts.size() == root.size() + 1) return;  // right in the root
    const std::string_view folder = path.substr(0, parts[parts.size() - 2].end);
    if (!fs.held_.empty() && folder == fs.heldFolder_) return;
    for (std::size_t i = root.size(); i + 1 < parts.size(); ++i) {
      std::wstring name = HostName(path.substr(0, parts[i].end));
      if (LinkAt(name)) {
        error_ = kLinkRefused;
        return;
      }
      HANDLE handle =
          ::CreateFileW(name.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        error_ = LastErrno();
        return;
      }
      walked_.push_back(handle);
      DWORD attributes = AttributesOf(handle);
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        error_ = kLinkRefused;
        return;
      }
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error_ = ENOTDIR;
        return;
      }
    }
    walkedFolder_.assign(folder);
  }
  // Kept once the operation is over: another walk of the same operation (a
  // rename's other path) may still stand on the folders held now.
  ~Walk() {
    if (error_ != 0 || walked_.empty()) {
      for (HANDLE handle : walked_) ::CloseHandle(handle);
      return;
    }
    fs_.ForgetFolders();
    fs_.held_ = std::move(walked_);
    fs_.heldFolder_ = std::move(walkedFolder_);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  // True when the path is below the root: its last part is not followed either.
  bool confined() const { return confined_; }
  // 0, or the errno of the folder on the way that is a link or cannot be opened.
  int error() const { return error_; }

 private:
  WindowsFileSystem& fs_;
  bool confined_ = false;
  int error_ = 0;
  std::vector<HANDLE> walked_;  // the folders opened for this walk
  std::string walkedFolder_;
};

WindowsFileSystem::~WindowsFileSystem() { ForgetFolders(); }

void WindowsFileSystem::ForgetFolders() {
  for (void* handle : held_) ::CloseHandle(handle);
  held_.clear();
  heldFolder_.clear();
}

// A held folder cannot be renamed: a move of it, or of a folder above it,
// lets it go first.
void WindowsFileSystem::LetGoOf(std::string_view path) {
  if (held_.empty()) return;
  std::vector<Part> moved = PartsOf(path);
  std::vector<Part> held = PartsOf(heldFolder_);
  if (moved.size() > held.size()) return;
  for (std::size_t i = 0; i < moved.size(); ++i) {
    if (!SameName(moved[i].name, held[i].name)) return;
  }
  ForgetFolders();
}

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
    case OpenMode::kUpdate:
      access = GENERIC_READ | GENERIC_WRITE, disposition = OPEN_ALWAYS, name = HostName(path);
      break;
  }
  Walk walk(*this, path);
  if (walk.error() != 0) {
    *error = walk.error();
    return nullptr;
  }
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (walk.confined()) {
    if (LinkAt(name)) {
      *error = kLinkRefused;
      return nullptr;
    }
    flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  }
  HANDLE handle =
      ::CreateFileW(name.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    // A folder cannot be opened as a file; POSIX tells it apart as EISDIR.
    *error = code == ERROR_ACCESS_DENIED && IsDirectory(name) ? EISDIR : ErrnoOf(code);
    return nullptr;
  }
  // A pipe or a device opens without blocking, and is then refused; so is a
  // link made below the root between the check and the open.
  *error = ::GetFileType(handle) != FILE_TYPE_DISK ? kNotRegularFile
           : walk.confined() && (AttributesOf(handle) & FILE_ATTRIBUTE_REPARSE_POINT) ? kLinkRefused
                                                                                      : 0;
  if (*error != 0) {
    ::CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<WindowsFile>(handle, path);
}

int WindowsFileSystem::MakeDir(std::string_view path) {
  if (!IsWindowsPath(path)) return ENOENT;
  Walk walk(*this, path);
  if (walk.error() != 0) return walk.error();
  std::wstring name = HostName(CapitalizeLastPart(path));
  return ::CreateDirectoryW(name.c_str(), nullptr) ? 0 : LastErrno();
}

int WindowsFileSystem::Remove(std::string_view path) {
  if (!IsWindowsPath(path)) return ENOENT;
  Walk walk(*this, path);
  if (walk.error() != 0) return walk.error();
  std::wstring name = HostName(path);
  if (::DeleteFileW(name.c_str())) return 0;
  DWORD code = ::GetLastError();
  return code == ERROR_ACCESS_DENIED && IsDirectory(name) ? EISDIR : ErrnoOf(code);
}

int WindowsFileSystem::Move(std::string_view from, std::string_view to, bool replace) {
  if (!IsWindowsPath(from) || !IsWindowsPath(to)) return ENOENT;
  LetGoOf(from);
  Walk source(*this, from);
  if (source.error() != 0) return source.error();
  Walk target(*this, to);
  if (target.error() != 0) return target.error();
  DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (::MoveFileExW(HostName(from).c_str(), HostName(CapitalizeLastPart(to)).c_str(), flags)) {
    return 0;
  }
  return LastErrno();
}

int WindowsFileSystem::Stat(std::string_view path, FileStamp* stamp) {
  if (!IsWindowsPath(path)) return ENOENT;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(HostName(path).c_str(), GetFileExInfoStandard, &data)) {
    return LastErrno();
  }
  std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  *stamp = StampOf(size, data.ftLastWriteTime, data.ftCreationTime);
  return 0;
}

int WindowsFileSystem::Rename(std::string_view from, std::string_view to) {
  return Move(from, to, true);
}

// One step: without MOVEFILE_REPLACE_EXISTING the move fails on a name that
// exists (ERROR_ALREADY_EXISTS or ERROR_FILE_EXISTS, both EEXIST here).
int WindowsFileSystem::RenameNoReplace(std::string_view from, std::string_view to) {
  return Move(from, to, false);
}

bool WindowsFileSystem::Exists(std::string_view path) {
  if (!IsWindowsPath(path)) return false;
  Walk walk(*this, path);
  return walk.error() == 0 &&
         ::GetFileAttributesW(HostName(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int WindowsFileSystem::List(std::string_view path, std::vector<std::string>* names) {
  names->clear();
  if (!IsWindowsPath(path)) return ENOENT;
  Walk walk(*this, path);
  if (walk.error() != 0) return walk.error();
  std::wstring pattern = HostName(path);
  if (walk.confined() && LinkAt(pattern)) return kLinkRefused;
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, 0);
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
  Walk walk(*this, path);
  if (walk.error() != 0 || (walk.confined() && LinkAt(HostName(path)))) return;
  HANDLE dir = ::CreateFileW(HostName(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return;
  ::FlushFileBuffers(dir);
  ::CloseHandle(dir);
}

void WindowsFileSystem::RefuseLinksBelow(std::string_view root) {
  ForgetFolders();
  root_.clear();
  for (const Part& part : PartsOf(root)) root_.emplace_back(part.name);
  rootAtTop_ = StartsAtTop(root);
}

bool WindowsFileSystem::IsLink(std::string_view path) {
  if (!IsWindowsPath(path)) return false;
  Walk walk(*this, path);
  return walk.error() == 0 && LinkAt(HostName(path));
}

std::string_view WindowsFileSystem::FileKind(std::string_view path) {
  if (!IsWindowsPath(path)) return {};
  Walk walk(*this, path);
  if (walk.error() != 0) return {};
  std::wstring name = HostName(path);
  if (walk.confined() && LinkAt(name)) return "a symbolic link";
  HANDLE handle = ::CreateFileW(
      name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | (walk.confined() ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  DWORD type = ::GetFileType(handle);
  DWORD attributes = AttributesOf(handle);
  ::CloseHandle(handle);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "a directory";
  switch (type) {
    case FILE_TYPE_DISK: return {};
    case FILE_TYPE_PIPE: return "a FIFO";
    case FILE_TYPE_CHAR: return "a device";
    default: return "a special file";
  }
}

}  // namespace zrp
