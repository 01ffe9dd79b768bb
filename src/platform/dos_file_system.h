// The DOS build's paths on a POSIX file system.
//
// A DOS path is split at "\" and "/"; empty parts are skipped, a leading
// separator is the root, "." and ".." stay as they are. Each part resolves to
// an existing directory entry whose name equals it ignoring the case of a-z:
// the exact spelling first, then the all-capitals one, then the first such
// name in byte order. A file or directory that the program creates, and that
// does not exist yet, gets its name in capitals (but for a file opened with
// OpenMode::kUpdate, which keeps its name as spelled); a missing directory
// along the way makes the operation fail with ENOENT, as on DOS.
//
// A directory is listed the first time a name in it is resolved, and its
// listing is kept under the directory's identity (device and inode), so that
// every spelling of a path ("LOGS\..\X", ".\X", "X") finds the same listing
// and a renamed directory keeps its own. The listings are kept true as the
// program creates, renames and removes entries through this object. Only the
// most recently used listings are kept, so that a run over tens of thousands
// of game directories holds a bounded amount of memory; a directory whose
// listing was let go is listed again when it is next used.
//
// The directories that the paths pass through are remembered by their DOS
// spelling (a bounded number of them, forgotten on every rename), so that a
// path in a directory resolved before costs no system call before the host
// operation itself.
//
// Changes made past this object (by another program) are not seen, except in
// a directory that is listed again (the run lock keeps other runs out).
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
  // At most this many listings are kept, the least recently used let go first.
  static constexpr std::size_t kMaxListings = 64;
  // At most this many directory spellings are remembered; then they are all forgotten.
  static constexpr std::size_t kMaxSpellings = 256;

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
  // Tries the spelling as given in the resolved directory first (what a
  // resolution finds first, too), so that a file named as it was created
  // costs no listing of its directory.
  int Stat(std::string_view path, FileStamp* stamp) override;
  // Resolves the directories one after the other, then has the host look
  // the names up as spelled; a name not found so is resolved as by Stat.
  void StatMany(std::span<const std::string> paths, std::span<FileStamp> stamps,
                std::span<int> errors) override;
  int RenameNoReplace(std::string_view from, std::string_view to) override;
  void RefuseLinksBelow(std::string_view root) override;
  bool IsLink(std::string_view path) override;
  std::string_view FileKind(std::string_view path) override;
  std::string WorkingFolder() override { return host_.WorkingFolder(); }

  // The host path that `path` names now; `forCreate` gives a missing last
  // part its capitals. From a directory along the way that is missing, the
  // rest of the path is given as spelled, so that the host operation fails
  // with ENOENT and creates nothing.
  std::string Resolve(std::string_view path, bool forCreate);

  // The number of listings held now (for tests of the bound).
  std::size_t listingCount() const { return listings_.size(); }

 private:
  struct Listing;
  struct DirId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const DirId&) const = default;
  };
  struct DirIdHash {
    std::size_t operator()(const DirId& id) const;
  };
  // A directory that a DOS spelling led to.
  struct KnownDir {
    std::string host;
    DirId id;
  };
  struct SpellingHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  // What a path resolved to: the host path, and the directory that holds its
  // last part when that directory is listed (the one whose listing a created
  // or removed entry changes).
  struct Resolution {
    std::string host;
    std::size_t lastStart = 0;  // where the last part's host name begins in `host`
    bool parentKnown = false;
    DirId parent;
    std::string_view lastName() const { return std::string_view(host).substr(lastStart); }
  };

  void ResolveInto(std::string_view path, bool forCreate, Resolution* out);
  // The host path of `path` with its directories resolved and its last part
  // as spelled (what a resolution tries first); empty for a path without a
  // last name.
  std::string AsSpelled(std::string_view path);
  // The listing of the host directory `hostDir` with identity `id`, listing
  // it when it is not held; null when it cannot be listed.
  Listing* ListingFor(const DirId& id, const std::string& hostDir);
  // The listing held for `id`, or null.
  Listing* HeldListing(const DirId& id);
  // Holds `listing` for `id` (replacing one held before), letting the least
  // recently used listing go when kMaxListings are held.
  Listing* Hold(const DirId& id, std::unique_ptr<Listing> listing);
  void Remember(std::string_view spelling, const std::string& host, const DirId& id);
  // Rename and RenameNoReplace (`replace` false).
  int Move(std::string_view from, std::string_view to, bool replace);
  void Learn(const Resolution& where);
  void Forget(const Resolution& where);

  PosixFileSystem& host_;
  std::string base_;
  std::uint64_t clock_ = 0;  // counts uses, for the least recently used listing
  std::unordered_map<DirId, std::unique_ptr<Listing>, DirIdHash> listings_;
  std::unordered_map<std::string, KnownDir, SpellingHash, std::equal_to<>> spellings_;
};

}  // namespace zrp
