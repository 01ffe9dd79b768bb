#include "platform/native.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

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

// A flock on the folder itself: it goes with the process, however it ends.
RunLock::RunLock() {
  int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  if (::flock(dir, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) busy_ = true;
  handle_ = dir;
}

RunLock::~RunLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

void PrepareConsole() {}

bool ToLocalTime(std::time_t when, std::tm* parts) { return ::localtime_r(&when, parts) != nullptr; }

bool ErrorIsTerminal() { return ::isatty(2) != 0; }

}  // namespace zrp
