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
// Each directory is listed once, the first time a name in it is resolved, and
// its listing is kept under the directory's identity (device and inode), so
// that every spelling of a path ("LOGS\..\X", ".\X", "X") finds the same
// listing and a renamed directory keeps its own. The listings are kept true
// as the program creates, renames and removes entries through this object;
// changes made past it (by another program) are not seen (the run lock keeps
// other runs out).
#pragma once

#include <cstdint>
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
  // Relative DOS paths are taken from the host directory `base`. `host` must
  // outlive this object; its List is the only way this object lists a directory.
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
  // part its capitals. From a directory along the way that is missing, the
  // rest of the path is given as spelled, so that the host operation fails
  // with ENOENT and creates nothing.
  std::string Resolve(std::string_view path, bool forCreate);

 private:
  struct Listing;
  struct DirId {
    std::uint64_t device;
    std::uint64_t inode;
    bool operator==(const DirId&) const = default;
  };
  struct DirIdHash {
    std::size_t operator()(const DirId& id) const;
  };

  // The cached listing of host directory `hostDir`, listing it on first use;
  // null when it is no directory or cannot be listed.
  Listing* ListingOf(const std::string& hostDir);
  // The cached listing of the directory that holds `hostPath`, or null when
  // that directory has not been listed; *name receives the last part.
  Listing* ParentListing(const std::string& hostPath, std::string* name);
  void Learn(const std::string& hostPath);
  void Forget(const std::string& hostPath);

  PosixFileSystem& host_;
  std::string base_;
  std::unordered_map<DirId, std::unique_ptr<Listing>, DirIdHash> listings_;
};

}  // namespace zrp
