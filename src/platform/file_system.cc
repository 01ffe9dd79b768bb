/*
 * Gives the defaults that a concrete file or file system inherits, and the helpers that turn a
 * failed open into a stop of the run. Positioned access is built from Seek, Read and Write, so it
 * moves the current position. Locks and mappings throw until a subclass overrides them. OpenOrStop
 * passes the errno from Open to OpenError, which asks the file system for details.
 */
#include "platform/file_system.h"

#include <cerrno>
#include <string>

#include "platform/run_stop.h"

namespace zrp {

void File::ReadExactly(void* buffer, std::size_t n) {
  auto* out = static_cast<char*>(buffer);
  while (n > 0) {
    std::size_t got = Read(out, n);
    // Read may return fewer bytes than asked, so only 0 means that the file has ended too early.
    if (got == 0) throw RunStop::ShortRead(path());
    out += got;
    n -= got;
  }
}

std::size_t File::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) {
  Seek(offset);
  auto* out = static_cast<char*>(buffer);
  std::size_t total = 0;
  while (total < n) {
    std::size_t got = Read(out + total, n - total);
    if (got == 0) break;
    total += got;
  }
  return total;
}

void File::WriteAt(std::uint64_t offset, const void* data, std::size_t n) {
  Seek(offset);
  Write(data, n);
}

bool File::TryLock(std::uint64_t /*offset*/, std::uint64_t /*length*/, LockKind /*kind*/) {
  // Throws rather than returning false, which would tell the caller that another open file holds a
  // conflicting lock.
  throw RunStop::FileError(ENOLCK, "lock", path());
}

void File::Unlock(std::uint64_t /*offset*/, std::uint64_t /*length*/) {
  throw RunStop::FileError(ENOLCK, "lock", path());
}

void* File::MapShared(std::uint64_t /*offset*/, std::size_t /*length*/) {
  throw RunStop::FileError(ENODEV, "map", path());
}

// Nothing to undo, as the default MapShared never returns a mapping.
void File::Unmap(void* /*address*/, std::size_t /*length*/) {}

RunStop OpenError(FileSystem& fs, int error, std::string_view operation, std::string_view path) {
  std::string detail;
  if (error == kNotRegularFile) {
    // An empty kind leaves the detail empty, and the error then carries only the errno, operation
    // and path.
    if (std::string_view kind = fs.FileKind(path); !kind.empty()) {
      detail.append(path).append(" is ").append(kind).append(", not a regular file");
    }
  } else if (error == kLinkRefused) {
    detail.append(path).append(" goes through a symbolic link below LOGS, which is never followed");
  }
  return RunStop::FileError(error, operation, path, detail);
}

std::unique_ptr<File> OpenOrStop(FileSystem& fs, std::string_view path, OpenMode mode) {
  int error = 0;
  auto file = fs.Open(path, mode, &error);
  if (!file) throw OpenError(fs, error, mode == OpenMode::kCreate ? "create" : "open", path);
  return file;
}

void FileSystem::StatMany(std::span<const std::string> paths, std::span<FileStamp> stamps,
                          std::span<int> errors) {
  // The length of `paths` drives the loop, so the other two spans must be at least as long.
  for (std::size_t i = 0; i < paths.size(); ++i) errors[i] = Stat(paths[i], &stamps[i]);
}

int FileSystem::RenameNoReplace(std::string_view from, std::string_view to) {
  if (Exists(to)) return EEXIST;
  return Rename(from, to);
}

bool CanOpen(FileSystem& fs, std::string_view path) {
  int error = 0;
  auto file = fs.Open(path, OpenMode::kRead, &error);
  return file != nullptr;
}

}  // namespace zrp
