#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/run_stop.h"

namespace zrp {

namespace {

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

  FileIdentity Identity() override {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return {};
    return FileIdentity{true, static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
  }

  void Close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw RunStop::FileError(errno, "close", path());
  }

 private:
  int fd_;
};

std::string Host(std::string_view path) { return std::string(path); }

}  // namespace

std::unique_ptr<File> PosixFileSystem::OpenAs(std::string_view host, std::string_view shown,
                                              OpenMode mode, int* error) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kCreate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
  }
  std::string name = Host(host);
  int fd;
  do {
    fd = ::open(name.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  // Opening a directory for writing fails with EISDIR by itself; only a
  // read-only open can succeed on one and needs the check.
  struct stat st;
  if (mode == OpenMode::kRead && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    *error = EISDIR;
    return nullptr;
  }
  *error = 0;
  return std::make_unique<PosixFile>(fd, shown);
}

std::unique_ptr<File> PosixFileSystem::Open(std::string_view path, OpenMode mode, int* error) {
  return OpenAs(path, path, mode, error);
}

int PosixFileSystem::MakeDir(std::string_view path) {
  return ::mkdir(Host(path).c_str(), 0777) == 0 ? 0 : errno;
}

int PosixFileSystem::Remove(std::string_view path) {
  return ::unlink(Host(path).c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::Rename(std::string_view from, std::string_view to) {
  return std::rename(Host(from).c_str(), Host(to).c_str()) == 0 ? 0 : errno;
}

bool PosixFileSystem::Exists(std::string_view path) {
  struct stat st;
  return ::lstat(Host(path).c_str(), &st) == 0;
}

int PosixFileSystem::List(std::string_view path, std::vector<std::string>* names) {
  names->clear();
  std::string dir = path.empty() ? std::string(".") : Host(path);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return errno;
  while (dirent* entry = ::readdir(d)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    names->emplace_back(name);
  }
  ::closedir(d);
  return 0;
}

void PosixFileSystem::SyncDir(std::string_view path) {
  std::string dir = path.empty() ? std::string(".") : Host(path);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace zrp
