// The DOS build's paths on a POSIX file system.
//
// A DOS path is split at "\" and "/"; empty parts are skipped, a leading
// separator is the root, "." and ".." stay as they are. Each part resolves to
// an existing directory entry whose name equals it ignoring the case of a-z:
// the exact spelling first, then the all-capitals one, then the first such
// name in byte order. A file or directory that the program creates, and that
// does not exist yet, gets its name in capitals; a missing directory along the
// way makes the operation fail with ENOENT, as on DOS.
//
// Directory listings are read once and cached; the cache is kept true as the
// program creates, renames and removes entries through this object (the run
// lock keeps other runs out).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix_file_system.h"

namespace zrp {

class DosFileSystem : public FileSystem {
 public:
  // Relative DOS paths are taken from the host directory `base`.
  explicit DosFileSystem(PosixFileSystem& host, std::string base = ".");
  ~DosFileSystem() override;

  std::unique_ptr<File> Open(std::string_view path, OpenMode mode, int* error) override;
  int MakeDir(std::string_view path) override;
  int Remove(std::string_view path) override;
  int Rename(std::string_view from, std::string_view to) override;
  bool Exists(std::string_view path) override;
  int List(std::string_view path, std::vector<std::string>* names) override;
  void SyncDir(std::string_view path) override;

  // The host path that `path` names now; `forCreate` gives a missing last
  // part its capitals. Empty when a directory along the way is missing.
  std::string Resolve(std::string_view path, bool forCreate);

 private:
  struct Listing;
  Listing* ListingOf(const std::string& hostDir);
  void Forget(const std::string& hostPath);
  void Learn(const std::string& hostPath);

  PosixFileSystem& host_;
  std::string base_;
  std::unordered_map<std::string, std::unique_ptr<Listing>> listings_;
};

}  // namespace zrp
