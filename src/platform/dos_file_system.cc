#include "platform/dos_file_system.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_name_table.h"
#include "platform/text.h"

namespace zrp {

struct DosFileSystem::Listing {
  DosNameTable names;
  std::uint64_t lastUse = 0;
};

namespace {

void Join(std::string& dir, std::string_view name) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  dir += name;
}

bool IsDotPart(std::string_view part) { return part == "." || part == ".."; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The identity of host directory `hostDir`; false when it is no directory.
template <typename Id>
bool IdentifyDir(const std::string& hostDir, Id* id) {
  struct stat st;
  if (::stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  id->device = static_cast<std::uint64_t>(st.st_dev);
  id->inode = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

// A path's parts as offsets into its spelling: the parts joined by "\",
// after a "\" when the path starts at the root. The spelling of the first k
// parts is the key under which the directory they lead to is remembered.
struct Parts {
  struct Part {
    std::size_t start;
    std::size_t end;
  };
  bool rooted = false;
  std::string spelling;
  std::vector<Part> parts;

  explicit Parts(std::string_view path) {
    rooted = !path.empty() && IsSeparator(path[0]);
    spelling.reserve(path.size() + 1);
    if (rooted) spelling += '\\';
    std::size_t i = 0;
    while (i < path.size()) {
      std::size_t j = i;
      while (j < path.size() && !IsSeparator(path[j])) ++j;
      if (j > i) {
        if (!parts.empty()) spelling += '\\';
        std::size_t start = spelling.size();
        spelling.append(path.substr(i, j - i));
        parts.push_back(Part{start, spelling.size()});
      }
      i = j + 1;
    }
  }
  std::string_view part(std::size_t k) const {
    return std::string_view(spelling).substr(parts[k].start, parts[k].end - parts[k].start);
  }
  // The spelling of the first k parts.
  std::string_view prefix(std::size_t k) const {
    if (k == 0) return rooted ? std::string_view("\\") : std::string_view();
    return std::string_view(spelling).substr(0, parts[k - 1].end);
  }
};

}  // namespace

std::size_t DosFileSystem::DirIdHash::operator()(const DirId& id) const {
  return std::hash<std::uint64_t>()(id.inode * 1000003u ^ id.device);
}

DosFileSystem::DosFileSystem(PosixFileSystem& host, std::string base)
    : host_(host), base_(std::move(base)) {}

DosFileSystem::~DosFileSystem() = default;

DosFileSystem::Listing* DosFileSystem::HeldListing(const DirId& id) {
  auto it = listings_.find(id);
  if (it == listings_.end()) return nullptr;
  it->second->lastUse = ++clock_;
  return it->second.get();
}

DosFileSystem::Listing* DosFileSystem::Hold(const DirId& id, std::unique_ptr<Listing> listing) {
  listing->lastUse = ++clock_;
  auto it = listings_.find(id);
  if (it != listings_.end()) {
    it->second = std::move(listing);
    return it->second.get();
  }
  if (listings_.size() >= kMaxListings) {
    auto oldest = listings_.begin();
    for (auto i = listings_.begin(); i != listings_.end(); ++i) {
      if (i->second->lastUse < oldest->second->lastUse) oldest = i;
    }
    listings_.erase(oldest);
  }
  return listings_.emplace(id, std::move(listing)).first->second.get();
}

DosFileSystem::Listing* DosFileSystem::ListingFor(const DirId& id, const std::string& hostDir) {
  if (Listing* held = HeldListing(id)) return held;
  std::vector<std::string> names;
  if (host_.List(hostDir, &names) != 0) return nullptr;
  auto listing = std::make_unique<Listing>();
  for (const auto& name : names) listing->names.Add(name);
  return Hold(id, std::move(listing));
}

void DosFileSystem::Remember(std::string_view spelling, const std::string& host, const DirId& id) {
  if (spellings_.size() >= kMaxSpellings) spellings_.clear();
  spellings_.insert_or_assign(std::string(spelling), KnownDir{host, id});
}

void DosFileSystem::ResolveInto(std::string_view path, bool forCreate, Resolution* out) {
  const Parts parts(path);
  const std::size_t n = parts.parts.size();
  std::string& current = out->host;
  out->parentKnown = false;

  // Start from the longest remembered directory that holds the last part.
  std::size_t k = n == 0 ? 0 : n - 1;
  DirId id;
  bool idKnown = false;
  for (;; --k) {
    auto it = spellings_.find(parts.prefix(k));
    if (it != spellings_.end()) {
      current = it->second.host;
      id = it->second.id;
      idKnown = true;
      break;
    }
    if (k == 0) {
      current = parts.rooted ? std::string("/") : base_;
      break;
    }
  }

  std::string upper;
  for (; k < n; ++k) {
    std::string_view part = parts.part(k);
    bool last = k + 1 == n;
    if (IsDotPart(part)) {
      Join(current, part);
      idKnown = false;
      continue;
    }
    Listing* listing = nullptr;
    if (idKnown) {
      listing = ListingFor(id, current);
    } else if (IdentifyDir(current, &id)) {
      listing = ListingFor(id, current);
      if (listing) Remember(parts.prefix(k), current, id);
    }
    std::string_view found;
    if (listing) found = listing->names.Find(part);
    if (found.empty()) {
      if (listing && !last) {
        // A missing directory: the rest goes as given, so that the host
        // operation fails on the missing part and nothing is made of it.
        for (; k < n; ++k) Join(current, parts.part(k));
        return;
      }
      // A new last part; or a directory that cannot be listed (the host
      // then decides, on the spelling as given).
      if (last && forCreate) {
        upper.assign(part);
        for (char& c : upper) c = UpperAZ(c);
        found = upper;
      } else {
        found = part;
      }
    }
    if (last && listing) {
      out->parentKnown = true;
      out->parent = id;
    }
    Join(current, found);
    out->lastStart = current.size() - found.size();
    idKnown = false;
  }
}

std::string DosFileSystem::Resolve(std::string_view path, bool forCreate) {
  Resolution where;
  ResolveInto(path, forCreate, &where);
  return std::move(where.host);
}

void DosFileSystem::Learn(const Resolution& where) {
  if (!where.parentKnown) return;
  if (Listing* listing = HeldListing(where.parent)) listing->names.Add(where.lastName());
}

void DosFileSystem::Forget(const Resolution& where) {
  if (!where.parentKnown) return;
  if (Listing* listing = HeldListing(where.parent)) listing->names.Drop(where.lastName());
}

std::unique_ptr<File> DosFileSystem::Open(std::string_view path, OpenMode mode, int* error) {
  // kUpdate makes a missing file under its name as spelled (see OpenMode).
  bool create = mode == OpenMode::kCreate;
  Resolution where;
  ResolveInto(path, create, &where);
  auto file = host_.OpenAs(where.host, path, mode, error);
  if (file && (create || mode == OpenMode::kUpdate)) Learn(where);
  return file;
}

int DosFileSystem::MakeDir(std::string_view path) {
  Resolution where;
  ResolveInto(path, true, &where);
  int result = host_.MakeDir(where.host);
  if (result == 0) {
    Learn(where);
    // A new directory is empty: it need not be listed. Its identity may be
    // one reused from a directory removed past this object, whose listing
    // and spellings are then out of date.
    DirId id;
    if (IdentifyDir(where.host, &id)) {
      if (listings_.count(id) != 0) spellings_.clear();
      Hold(id, std::make_unique<Listing>());
    }
  }
  return result;
}

int DosFileSystem::Remove(std::string_view path) {
  Resolution where;
  ResolveInto(path, false, &where);
  int result = host_.Remove(where.host);
  if (result == 0) Forget(where);
  return result;
}

int DosFileSystem::Rename(std::string_view from, std::string_view to) {
  return Move(from, to, true);
}

int DosFileSystem::RenameNoReplace(std::string_view from, std::string_view to) {
  return Move(from, to, false);
}

int DosFileSystem::Move(std::string_view from, std::string_view to, bool replace) {
  Resolution source;
  ResolveInto(from, false, &source);
  Resolution target;
  ResolveInto(to, true, &target);
  int result = replace ? host_.Rename(source.host, target.host)
                       : host_.RenameNoReplace(source.host, target.host);
  if (result == 0 && source.host != target.host) {
    Forget(source);
    Learn(target);
    // A directory that moved (or was replaced) voids the spellings that led
    // through it; a file's move leaves every directory where it was.
    struct stat st;
    if (::lstat(target.host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) spellings_.clear();
  }
  return result;
}

bool DosFileSystem::Exists(std::string_view path) { return host_.Exists(Resolve(path, false)); }

int DosFileSystem::List(std::string_view path, std::vector<std::string>* names) {
  return host_.List(Resolve(path, false), names);
}

std::string DosFileSystem::AsSpelled(std::string_view path) {
  const Parts parts(path);
  const std::size_t n = parts.parts.size();
  if (n == 0 || IsDotPart(parts.part(n - 1))) return std::string();
  std::string host = n > 1 || parts.rooted ? Resolve(parts.prefix(n - 1), false) : base_;
  Join(host, parts.part(n - 1));
  return host;
}

int DosFileSystem::Stat(std::string_view path, FileStamp* stamp) {
  std::string host = AsSpelled(path);
  if (!host.empty() && host_.Stat(host, stamp) == 0) return 0;
  return host_.Stat(Resolve(path, false), stamp);
}

void DosFileSystem::StatMany(std::span<const std::string> paths, std::span<FileStamp> stamps,
                             std::span<int> errors) {
  std::vector<std::string> hosts;
  hosts.reserve(paths.size());
  for (const std::string& path : paths) hosts.push_back(AsSpelled(path));
  host_.StatMany(hosts, stamps, errors);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (errors[i] != 0 || hosts[i].empty())
      errors[i] = host_.Stat(Resolve(paths[i], false), &stamps[i]);
  }
}

void DosFileSystem::SyncDir(std::string_view path) { host_.SyncDir(Resolve(path, false)); }

void DosFileSystem::RefuseLinksBelow(std::string_view root) {
  // Every path below the root resolves through the same folders, so its host
  // spelling starts with the root's.
  host_.RefuseLinksBelow(Resolve(root, false));
}

bool DosFileSystem::IsLink(std::string_view path) { return host_.IsLink(Resolve(path, false)); }

std::string_view DosFileSystem::FileKind(std::string_view path) {
  return host_.FileKind(Resolve(path, false));
}

}  // namespace zrp
