#include "platform/dos_file_system.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/text.h"

namespace zrp {

// A directory's names, indexed by their upper-cased spelling so that every
// lookup, hit or miss, costs one hash probe however large the directory is.
// The names that share an upper-cased spelling are kept in byte order.
struct DosFileSystem::Listing {
  std::unordered_map<std::string, std::vector<std::string>> byUpper;

  void Add(const std::string& name);
  void Drop(const std::string& name);
};

namespace {

std::string Upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperAZ(c);
  return result;
}

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string path = dir;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

std::pair<std::string, std::string> SplitHost(const std::string& hostPath) {
  std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return {".", hostPath};
  if (slash == 0) return {"/", hostPath.substr(1)};
  return {hostPath.substr(0, slash), hostPath.substr(slash + 1)};
}

bool IsDotPart(std::string_view part) { return part == "." || part == ".."; }

}  // namespace

void DosFileSystem::Listing::Add(const std::string& name) {
  auto& names = byUpper[Upper(name)];
  auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at == names.end() || *at != name) names.insert(at, name);
}

void DosFileSystem::Listing::Drop(const std::string& name) {
  auto it = byUpper.find(Upper(name));
  if (it == byUpper.end()) return;
  auto& names = it->second;
  auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at != names.end() && *at == name) names.erase(at);
  if (names.empty()) byUpper.erase(it);
}

std::size_t DosFileSystem::DirIdHash::operator()(const DirId& id) const {
  return std::hash<std::uint64_t>()(id.inode * 1000003u ^ id.device);
}

DosFileSystem::DosFileSystem(PosixFileSystem& host, std::string base)
    : host_(host), base_(std::move(base)) {}

DosFileSystem::~DosFileSystem() = default;

namespace {

// The identity of host directory `hostDir`; false when it is no directory.
template <typename Id>
bool IdentifyDir(const std::string& hostDir, Id* id) {
  struct stat st;
  if (::stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  id->device = static_cast<std::uint64_t>(st.st_dev);
  id->inode = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

}  // namespace

DosFileSystem::Listing* DosFileSystem::ListingOf(const std::string& hostDir) {
  DirId id;
  if (!IdentifyDir(hostDir, &id)) return nullptr;
  auto it = listings_.find(id);
  if (it != listings_.end()) return it->second.get();
  std::vector<std::string> names;
  if (host_.List(hostDir, &names) != 0) return nullptr;
  auto listing = std::make_unique<Listing>();
  for (const auto& name : names) listing->Add(name);
  return listings_.emplace(id, std::move(listing)).first->second.get();
}

DosFileSystem::Listing* DosFileSystem::ParentListing(const std::string& hostPath,
                                                     std::string* name) {
  auto [dir, last] = SplitHost(hostPath);
  *name = std::move(last);
  if (name->empty() || IsDotPart(*name)) return nullptr;
  DirId id;
  if (!IdentifyDir(dir, &id)) return nullptr;
  auto it = listings_.find(id);
  return it == listings_.end() ? nullptr : it->second.get();
}

std::string DosFileSystem::Resolve(std::string_view path, bool forCreate) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  bool rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');
  while (i < path.size()) {
    std::size_t j = path.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  std::string current = rooted ? std::string("/") : base_;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    std::string_view part = parts[k];
    bool last = k + 1 == parts.size();
    if (IsDotPart(part)) {
      current = Join(current, part);
      continue;
    }
    std::string upper = Upper(part);
    std::string_view found;
    Listing* listing = ListingOf(current);
    if (listing) {
      auto it = listing->byUpper.find(upper);
      if (it != listing->byUpper.end()) {
        const auto& names = it->second;
        if (std::binary_search(names.begin(), names.end(), part)) {
          found = part;
        } else if (std::binary_search(names.begin(), names.end(), upper)) {
          found = upper;
        } else {
          found = names.front();
        }
      }
    }
    if (found.empty()) {
      if (listing && !last) {
        // A missing directory: the rest goes as given, so that the host
        // operation fails on the missing part and nothing is made of it.
        for (; k < parts.size(); ++k) current = Join(current, parts[k]);
        return current;
      }
      // A new last part; or a directory that cannot be listed (the host
      // then decides, on the spelling as given).
      found = last && forCreate ? std::string_view(upper) : part;
    }
    current = Join(current, found);
  }
  return current;
}

void DosFileSystem::Learn(const std::string& hostPath) {
  std::string name;
  if (Listing* listing = ParentListing(hostPath, &name)) listing->Add(name);
}

void DosFileSystem::Forget(const std::string& hostPath) {
  std::string name;
  if (Listing* listing = ParentListing(hostPath, &name)) listing->Drop(name);
}

std::unique_ptr<File> DosFileSystem::Open(std::string_view path, OpenMode mode, int* error) {
  bool create = mode == OpenMode::kCreate;
  std::string host = Resolve(path, create);
  auto file = host_.OpenAs(host, path, mode, error);
  if (file && create) Learn(host);
  return file;
}

int DosFileSystem::MakeDir(std::string_view path) {
  std::string host = Resolve(path, true);
  int result = host_.MakeDir(host);
  if (result == 0) {
    Learn(host);
    // A new directory is empty; this also replaces a listing left under a
    // reused identity.
    DirId id;
    if (IdentifyDir(host, &id)) listings_[id] = std::make_unique<Listing>();
  }
  return result;
}

int DosFileSystem::Remove(std::string_view path) {
  std::string host = Resolve(path, false);
  int result = host_.Remove(host);
  if (result == 0) Forget(host);
  return result;
}

int DosFileSystem::Rename(std::string_view from, std::string_view to) {
  std::string hostFrom = Resolve(from, false);
  std::string hostTo = Resolve(to, true);
  int result = host_.Rename(hostFrom, hostTo);
  if (result == 0 && hostFrom != hostTo) {
    Forget(hostFrom);
    Learn(hostTo);
  }
  return result;
}

bool DosFileSystem::Exists(std::string_view path) { return host_.Exists(Resolve(path, false)); }

int DosFileSystem::List(std::string_view path, std::vector<std::string>* names) {
  return host_.List(Resolve(path, false), names);
}

void DosFileSystem::SyncDir(std::string_view path) { host_.SyncDir(Resolve(path, false)); }

}  // namespace zrp
