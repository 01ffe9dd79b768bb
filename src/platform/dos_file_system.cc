#include "platform/dos_file_system.h"

#include <algorithm>
#include <cerrno>

#include "platform/text.h"

namespace zrp {

struct DosFileSystem::Listing {
  std::vector<std::string> names;  // sorted in byte order
};

DosFileSystem::DosFileSystem(PosixFileSystem& host, std::string base)
    : host_(host), base_(std::move(base)) {}

DosFileSystem::~DosFileSystem() = default;

DosFileSystem::Listing* DosFileSystem::ListingOf(const std::string& hostDir) {
  auto it = listings_.find(hostDir);
  if (it != listings_.end()) return it->second.get();
  auto listing = std::make_unique<Listing>();
  if (host_.List(hostDir, &listing->names) != 0) return nullptr;
  std::sort(listing->names.begin(), listing->names.end());
  return listings_.emplace(hostDir, std::move(listing)).first->second.get();
}

namespace {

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

}  // namespace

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
    if (part == "." || part == "..") {
      current = Join(current, part);
      continue;
    }
    Listing* listing = ListingOf(current);
    std::string found;
    if (listing) {
      const auto& names = listing->names;
      if (std::binary_search(names.begin(), names.end(), part)) {
        found = std::string(part);
      } else {
        std::string upper(UpperCase<1024>(part).view());
        if (std::binary_search(names.begin(), names.end(), upper)) {
          found = upper;
        } else {
          for (const auto& name : names) {
            if (EqualsIgnoreCaseAZ(name, part)) {
              found = name;
              break;
            }
          }
        }
      }
    }
    if (found.empty()) {
      if (!last) return Join(current, part);  // missing directory: the operation fails
      found = forCreate ? std::string(UpperCase<1024>(part).view()) : std::string(part);
    }
    current = Join(current, found);
  }
  return current;
}

void DosFileSystem::Learn(const std::string& hostPath) {
  auto [dir, name] = SplitHost(hostPath);
  auto it = listings_.find(dir);
  if (it == listings_.end()) return;
  auto& names = it->second->names;
  auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at == names.end() || *at != name) names.insert(at, name);
}

void DosFileSystem::Forget(const std::string& hostPath) {
  auto [dir, name] = SplitHost(hostPath);
  auto it = listings_.find(dir);
  if (it != listings_.end()) {
    auto& names = it->second->names;
    auto at = std::lower_bound(names.begin(), names.end(), name);
    if (at != names.end() && *at == name) names.erase(at);
  }
  listings_.erase(hostPath);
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
  if (result == 0) Learn(host);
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
  if (result == 0) {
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
