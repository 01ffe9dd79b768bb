#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/run_stop.h"

namespace zrp {

static_assert(ELOOP == kLinkRefused, "a refused link is ELOOP here");

namespace {

FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  return stamp;
}

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string_view shown) : File(shown), fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  std::size_t Read(void* buffer, std::size_t n) override {
    for (;;) {
      ssize_t got = ::read(fd_, buffer, n);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throw RunStop::FileError(errno, "read", path());
    }
  }

  void Write(const void* data, std::size_t n) override {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      ssize_t put = ::write(fd_, p, n);
      if (put < 0) {
        if (errno == EINTR) continue;
        throw RunStop::FileError(errno, "write", path());
      }
      p += put;
      n -= static_cast<std::size_t>(put);
    }
  }

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    auto* out = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < n) {
      ssize_t got = ::pread(fd_, out + total, n - total, static_cast<off_t>(offset + total));
      if (got < 0) {
        if (errno == EINTR) continue;
        throw RunStop::FileError(errno, "read", path());
      }
      if (got == 0) break;
      total += static_cast<std::size_t>(got);
    }
    return total;
  }

  void WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      ssize_t put = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
      if (put < 0) {
        if (errno == EINTR) continue;
        throw RunStop::FileError(errno, "write", path());
      }
      p += put;
      offset += static_cast<std::uint64_t>(put);
      n -= static_cast<std::size_t>(put);
    }
  }

  // Locks of the open file description: the host's database library uses
  // the process's record locks, and the two kinds conflict with each other,
  // within one process too.
  bool TryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) override {
    if (SetLock(offset, length, kind == LockKind::kShared ? F_RDLCK : F_WRLCK)) return true;
    if (errno == EAGAIN || errno == EACCES) return false;
    throw RunStop::FileError(errno, "lock", path());
  }

  void Unlock(std::uint64_t offset, std::uint64_t length) override {
    if (!SetLock(offset, length, F_UNLCK)) throw RunStop::FileError(errno, "lock", path());
  }

  void* MapShared(std::uint64_t offset, std::size_t length) override {
    // The mapping starts on a page; what is returned is `offset` in it.
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = offset - offset % page;
    const auto before = static_cast<std::size_t>(offset - start);
    void* at = ::mmap(nullptr, length + before, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                      static_cast<off_t>(start));
    if (at == MAP_FAILED) throw RunStop::FileError(errno, "map", path());
    return static_cast<char*>(at) + before;
  }

  void Unmap(void* address, std::size_t length) override {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t before = reinterpret_cast<std::uintptr_t>(address) % page;
    ::munmap(static_cast<char*>(address) - before, length + before);
  }

  void Seek(std::uint64_t offset) override {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      throw RunStop::FileError(errno, "read", path());
    }
  }

  std::uint64_t Size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) throw RunStop::FileError(errno, "read", path());
    return static_cast<std::uint64_t>(st.st_size);
  }

  void Truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      throw RunStop::FileError(errno, "write", path());
    }
  }

  void Sync() override {
    if (::fsync(fd_) != 0) throw RunStop::FileError(errno, "write", path());
  }

  bool Stamp(FileStamp* stamp) override {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    *stamp = StampOf(st);
    return true;
  }

  FileIdentity Identity() override {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return {};
    return FileIdentity{true, static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
  }

  std::uint64_t LinkCount() override {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 1;
    return static_cast<std::uint64_t>(st.st_nlink);
  }

  void Close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw RunStop::FileError(errno, "close", path());
  }

 private:
  bool SetLock(std::uint64_t offset, std::uint64_t length, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = static_cast<off_t>(length);
    for (;;) {
      if (::fcntl(fd_, F_OFD_SETLK, &lock) == 0) return true;
      if (errno != EINTR) return false;
    }
  }

  int fd_;
};

std::string Host(std::string_view path) { return std::string(path); }

template <typename Call>
int NoEintr(Call call) {
  int result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

std::string_view KindOf(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a special file";
}

// Opens the folder `name` in `dir` for reading; with `noFollow` a link there
// fails with ELOOP (the kernel says ENOTDIR for a link with O_DIRECTORY).
int OpenFolderAt(int dir, const char* name, bool noFollow) {
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
  int fd = NoEintr([&] { return ::openat(dir, name, flags); });
  if (fd < 0 && noFollow && errno == ENOTDIR) {
    struct stat st;
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      errno = ELOOP;
    } else {
      errno = ENOTDIR;
    }
  }
  return fd;
}

}  // namespace

std::string PosixFileSystem::Plain(std::string_view path) {
  std::string plain;
  if (!path.empty() && path[0] == '/') plain = "/";
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (!part.empty() && part != ".") {
      if (!plain.empty() && plain.back() != '/') plain += '/';
      plain += part;
    }
    i = j + 1;
  }
  return plain.empty() ? std::string(".") : plain;
}

// Where an operation on a path acts: a directory handle and the name in it.
// A path below the root of RefuseLinksBelow is reached by opening each of its
// folders from the one before without following a link; any other path is
// used as it stands, from the working directory. The handles of the root and
// of the folder used last are kept by the file system: a run writes page
// after page into one game folder, and each page then costs one open.
class PosixFileSystem::Place {
 public:
  int dir() const { return dir_; }
  const char* name() const { return name_.c_str(); }
  bool confined() const { return confined_; }
  // 0, or the errno of the folder on the way that could not be opened.
  int error() const { return error_; }

  Place(PosixFileSystem& fs, std::string_view path) : fs_(fs) {
    // Compared without "." parts and doubled separators, so that no
    // spelling of a path below the root escapes the rule.
    const std::string& root = fs.root_;
    const std::string plain = Plain(path);
    std::string_view rest;
    if (!root.empty() && plain.size() > root.size() + 1 &&
        std::string_view(plain).substr(0, root.size()) == root &&
        (plain[root.size()] == '/' || root == "/")) {
      rest = std::string_view(plain).substr(root == "/" ? 1 : root.size() + 1);
    }
    if (rest.empty()) {
      name_ = std::string(path);
      return;
    }
    confined_ = true;
    std::size_t slash = rest.rfind('/');
    name_ = std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
    std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : rest.substr(0, slash);

    if (fs.rootFd_ < 0) {
      // The root itself may be a link that an admin made.
      fs.rootFd_ =
          NoEintr([&] { return ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
      if (fs.rootFd_ < 0) {
        error_ = errno;
        return;
      }
    }
    if (folder.empty()) {
      dir_ = fs.rootFd_;
      return;
    }
    if (fs.folderFd_ >= 0 && folder == fs.folder_) {
      dir_ = fs.folderFd_;
      return;
    }
    int dir = fs.rootFd_;
    for (;;) {
      std::size_t end = folder.find('/');
      std::string part(folder.substr(0, end));
      int fd = OpenFolderAt(dir, part.c_str(), true);
      int failure = errno;
      if (dir != fs.rootFd_) ::close(dir);
      if (fd < 0) {
        error_ = failure;
        return;
      }
      dir = fd;
      if (end == std::string_view::npos) break;
      folder = folder.substr(end + 1);
    }
    // Kept once the operation is over: another place of the same operation
    // (a rename's other path) may still stand on the folder kept now.
    walked_ = dir;
    walkedFolder_.assign(rest.substr(0, slash));
    dir_ = dir;
  }

  ~Place() {
    if (walked_ < 0) return;
    if (fs_.folderFd_ >= 0) ::close(fs_.folderFd_);
    fs_.folderFd_ = walked_;
    fs_.folder_ = std::move(walkedFolder_);
  }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

 private:
  PosixFileSystem& fs_;
  int walked_ = -1;  // a folder opened for this place, kept when it ends
  std::string walkedFolder_;
  int dir_ = AT_FDCWD;
  std::string name_;
  bool confined_ = false;
  int error_ = 0;
};

PosixFileSystem::~PosixFileSystem() { ForgetFolders(); }

void PosixFileSystem::ForgetFolders() {
  if (rootFd_ >= 0) ::close(rootFd_);
  if (folderFd_ >= 0) ::close(folderFd_);
  rootFd_ = folderFd_ = -1;
  folder_.clear();
}

std::unique_ptr<FileSystem> PosixFileSystem::ForAnotherThread() {
  auto other = std::make_unique<PosixFileSystem>();
  other->root_ = root_;  // its own handles, opened at first use
  return other;
}

void PosixFileSystem::RefuseLinksBelow(std::string_view root) {
  ForgetFolders();
  root_ = Plain(Host(root));
}

std::unique_ptr<File> PosixFileSystem::OpenAs(std::string_view host, std::string_view shown,
                                              OpenMode mode, int* error) {
  // Without blocking: a FIFO would hold the run in open() for good. The flag
  // means nothing for the regular files that are all that may open.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kCreate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case OpenMode::kUpdate: flags |= O_RDWR | O_CREAT; break;
  }
  Place place(*this, host);
  if (place.error() != 0) {
    *error = place.error();
    return nullptr;
  }
  if (place.confined()) flags |= O_NOFOLLOW;
  int fd = NoEintr([&] { return ::openat(place.dir(), place.name(), flags, 0666); });
  if (fd < 0) {
    // A FIFO without a reader refuses a write-only open without blocking;
    // a socket refuses any open.
    *error = errno;
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *error = errno;
    ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    ::close(fd);
    return nullptr;
  }
  *error = 0;
  return std::make_unique<PosixFile>(fd, shown);
}

std::unique_ptr<File> PosixFileSystem::Open(std::string_view path, OpenMode mode, int* error) {
  return OpenAs(path, path, mode, error);
}

int PosixFileSystem::MakeDir(std::string_view path) {
  Place place(*this, path);
  if (place.error() != 0) return place.error();
  return ::mkdirat(place.dir(), place.name(), 0777) == 0 ? 0 : errno;
}

int PosixFileSystem::Remove(std::string_view path) {
  Place place(*this, path);
  if (place.error() != 0) return place.error();
  return ::unlinkat(place.dir(), place.name(), 0) == 0 ? 0 : errno;
}

int PosixFileSystem::Rename(std::string_view from, std::string_view to) {
  Place source(*this, from);
  if (source.error() != 0) return source.error();
  Place target(*this, to);
  if (target.error() != 0) return target.error();
  return ::renameat(source.dir(), source.name(), target.dir(), target.name()) == 0 ? 0 : errno;
}

int PosixFileSystem::RenameNoReplace(std::string_view from, std::string_view to) {
  Place source(*this, from);
  if (source.error() != 0) return source.error();
  Place target(*this, to);
  if (target.error() != 0) return target.error();
  if (::renameat2(source.dir(), source.name(), target.dir(), target.name(), RENAME_NOREPLACE) ==
      0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // A file system without the flag: a hard link cannot replace either.
  if (::linkat(source.dir(), source.name(), target.dir(), target.name(), 0) == 0) {
    if (::unlinkat(source.dir(), source.name(), 0) == 0) return 0;
    int error = errno;
    ::unlinkat(target.dir(), target.name(), 0);
    return error;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV) return errno;
  // Nor hard links: the check and the rename are two steps there.
  struct stat st;
  if (::fstatat(target.dir(), target.name(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(source.dir(), source.name(), target.dir(), target.name()) == 0 ? 0 : errno;
}

bool PosixFileSystem::Exists(std::string_view path) {
  Place place(*this, path);
  struct stat st;
  return place.error() == 0 && ::fstatat(place.dir(), place.name(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool PosixFileSystem::IsLink(std::string_view path) {
  Place place(*this, path);
  struct stat st;
  return place.error() == 0 &&
         ::fstatat(place.dir(), place.name(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

std::string PosixFileSystem::WorkingFolder() {
  std::vector<char> buffer(4096);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  return buffer.data();
}

std::string_view PosixFileSystem::FileKind(std::string_view path) {
  Place place(*this, path);
  struct stat st;
  if (place.error() != 0 ||
      ::fstatat(place.dir(), place.name(), &st, place.confined() ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
    return {};
  }
  return KindOf(st.st_mode);
}

int PosixFileSystem::OpenDir(std::string_view path, int* error) {
  Place place(*this, path.empty() ? std::string_view(".") : path);
  if (place.error() != 0) {
    *error = place.error();
    return -1;
  }
  int fd = OpenFolderAt(place.dir(), place.name(), place.confined());
  *error = fd < 0 ? errno : 0;
  return fd;
}

int PosixFileSystem::List(std::string_view path, std::vector<std::string>* names) {
  names->clear();
  int error = 0;
  int fd = OpenDir(path, &error);
  if (fd < 0) return error;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    error = errno;
    ::close(fd);
    return error;
  }
  while (dirent* entry = ::readdir(d)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    names->emplace_back(name);
  }
  ::closedir(d);
  return 0;
}

int PosixFileSystem::Stat(std::string_view path, FileStamp* stamp) {
  Place place(*this, path);
  if (place.error() != 0) return place.error();
  struct stat st;
  if (::fstatat(place.dir(), place.name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  *stamp = StampOf(st);
  return 0;
}

void PosixFileSystem::StatMany(std::span<const std::string> paths, std::span<FileStamp> stamps,
                               std::span<int> errors) {
  // Below this many a thread costs more than it saves.
  constexpr std::size_t kPerThread = 128;
  constexpr unsigned kMaxThreads = 8;
  const std::size_t n = paths.size();
  // First, one after the other, where each path is: its folder's handle (a
  // copy, made once for a run of paths in one folder; below the root of
  // RefuseLinksBelow walked without following links, as by every
  // operation) and its name there. A place that cannot be had is the error.
  struct Target {
    int dir = AT_FDCWD;
    std::string name;
  };
  std::vector<Target> targets(n);
  std::vector<int> copies;
  std::string_view lastFolder;
  int lastDir = AT_FDCWD;
  bool haveLast = false;
  for (std::size_t i = 0; i < n; ++i) {
    std::string_view path = paths[i];
    std::size_t slash = path.rfind('/');
    std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    errors[i] = -1;  // not looked up yet
    if (haveLast && folder == lastFolder && slash != std::string_view::npos &&
        slash + 1 < path.size()) {
      targets[i] = Target{lastDir, std::string(path.substr(slash + 1))};
      continue;
    }
    Place place(*this, path);
    if (place.error() != 0) {
      errors[i] = place.error();
      haveLast = false;
      continue;
    }
    int dir = place.dir();
    if (dir != AT_FDCWD) {
      dir = ::fcntl(place.dir(), F_DUPFD_CLOEXEC, 0);
      if (dir < 0) {
        errors[i] = errno;
        haveLast = false;
        continue;
      }
      copies.push_back(dir);
    }
    targets[i] = Target{dir, place.name()};
    // Only a folder's handle is taken again (a path used as it stands, from
    // the working directory, costs nothing to place).
    haveLast = slash != std::string_view::npos && dir != AT_FDCWD;
    lastFolder = folder;
    lastDir = dir;
  }
  auto slice = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (errors[i] != -1) continue;
      struct stat st;
      errors[i] = ::fstatat(targets[i].dir, targets[i].name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                      ? 0
                      : errno;
      if (errors[i] == 0) stamps[i] = StampOf(st);
    }
  };
  struct CloseCopies {
    std::vector<int>& fds;
    ~CloseCopies() {
      for (int fd : fds) ::close(fd);
    }
  } closeCopies{copies};
  unsigned threads =
      std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), kMaxThreads);
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, n / kPerThread));
  if (threads <= 1) {
    slice(0, n);
    return;
  }
  std::vector<std::thread> helpers;
  const std::size_t share = (n + threads - 1) / threads;
  std::size_t from = share;  // this thread takes the first share
  try {
    for (; from < n; from += share) helpers.emplace_back(slice, from, std::min(n, from + share));
  } catch (const std::system_error&) {
    // No more threads to be had: this one does the rest.
    slice(from, n);
  }
  slice(0, std::min(n, share));
  for (std::thread& helper : helpers) helper.join();
}

void PosixFileSystem::SyncDir(std::string_view path) {
  int error = 0;
  int fd = OpenDir(path, &error);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace zrp
