#include "platform/native.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_file_system.h"
#include "platform/posix_file_system.h"

namespace zrp {

namespace {

// The DOS path layer with the host file system that it stands on.
class OwnedDosFileSystem : public DosFileSystem {
 public:
  OwnedDosFileSystem() : OwnedDosFileSystem(std::make_unique<PosixFileSystem>()) {}

 private:
  explicit OwnedDosFileSystem(std::unique_ptr<PosixFileSystem> host)
      : DosFileSystem(*host), host_(std::move(host)) {}
  std::unique_ptr<PosixFileSystem> host_;
};

}  // namespace

std::unique_ptr<FileSystem> NativeFileSystem(const Flavor& flavor) {
  if (flavor.dos) return std::make_unique<OwnedDosFileSystem>();
  return std::make_unique<PosixFileSystem>();
}

namespace {

// The folder DB of the working folder, opened; -1 when there is none. The
// DOS build finds it in any letter case.
int OpenDatabaseFolder() {
  int dir = ::open("DB", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0 || errno != ENOENT) return dir;
  DIR* here = ::opendir(".");
  if (!here) return -1;
  while (dirent* entry = ::readdir(here)) {
    const char* name = entry->d_name;
    if ((name[0] | 0x20) == 'd' && (name[1] | 0x20) == 'b' && name[2] == '\0') {
      dir = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      break;
    }
  }
  ::closedir(here);
  return dir;
}

bool SameFolder(int a, int b) {
  struct stat one, two;
  return ::fstat(a, &one) == 0 && ::fstat(b, &two) == 0 && one.st_dev == two.st_dev &&
         one.st_ino == two.st_ino;
}

}  // namespace

// A flock on the folder itself, and one on DB unless that is the same folder:
// they go with the process, however it ends.
RunLock::RunLock() {
  int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  if (::flock(dir, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) busy_ = true;
  handle_ = dir;
  if (busy_) return;
  int db = OpenDatabaseFolder();
  if (db < 0) return;
  if (SameFolder(db, dir)) {
    ::close(db);
    return;
  }
  if (::flock(db, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) busy_ = true;
  databaseHandle_ = db;
}

RunLock::~RunLock() {
  if (databaseHandle_ >= 0) ::close(static_cast<int>(databaseHandle_));
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// A closed standard output is then a write error (EPIPE) that the run
// reports on standard error, not a signal that kills it half way.
void PrepareConsole() { ::signal(SIGPIPE, SIG_IGN); }

bool ToLocalTime(std::time_t when, std::tm* parts) {
  return ::localtime_r(&when, parts) != nullptr;
}

bool ErrorIsTerminal() { return ::isatty(2) != 0; }

bool HostIsWindows() { return false; }

std::string RunningUser() {
  const uid_t uid = ::geteuid();
  // getpwuid_r with a fixed buffer: a user database entry is short.
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && found->pw_name[0] != '\0') {
    return found->pw_name;
  }
  return "uid " + std::to_string(uid);
}

std::string ProgramIdentity() {
  struct stat st;
  if (::stat("/proc/self/exe", &st) != 0) return std::string();
  return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ino);
}

}  // namespace zrp
