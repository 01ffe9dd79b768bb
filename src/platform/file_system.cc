#include "platform/file_system.h"

#include "platform/run_stop.h"

namespace zrp {

void File::ReadExactly(void* buffer, std::size_t n) {
  auto* out = static_cast<char*>(buffer);
  while (n > 0) {
    std::size_t got = Read(out, n);
    if (got == 0) throw RunStop::ShortRead(path());
    out += got;
    n -= got;
  }
}

std::unique_ptr<File> OpenOrStop(FileSystem& fs, std::string_view path, OpenMode mode) {
  int error = 0;
  auto file = fs.Open(path, mode, &error);
  if (!file) throw RunStop::FileError(error, mode == OpenMode::kCreate ? "create" : "open", path);
  return file;
}

bool CanOpen(FileSystem& fs, std::string_view path) {
  int error = 0;
  auto file = fs.Open(path, OpenMode::kRead, &error);
  return file != nullptr;
}

}  // namespace zrp
