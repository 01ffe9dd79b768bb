#include "run/rotated_logs.h"

#include <algorithm>
#include <string_view>

#include "platform/gzip_file.h"
#include "platform/text.h"
#include "run/log_files.h"

namespace zrp {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (UpperAZ(text[i]) != UpperAZ(prefix[i])) return false;
  }
  return true;
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Where a rotation name stands among the others: dated ones first (the
// oldest a rotation keeps by date is older than the numbered ones only by
// chance, but the two are never mixed in practice), by date, then numbered
// ones, the highest number first.
struct Age {
  int kind = 0;  // 0 dated, 1 numbered, 2 any other name
  std::string date;
  std::uint64_t number = 0;

  bool OlderThan(const Age& other) const {
    if (kind != other.kind) return kind < other.kind;
    if (kind == 0) return date < other.date;
    if (kind == 1) return number > other.number;
    return false;
  }
};

// The age of a suffix after the log's name ("" for none): ".N" or "-DATE",
// the date being digits with "-" or "_" between them, eight digits at least.
Age AgeOf(std::string_view suffix) {
  Age age;
  age.kind = 2;
  if (suffix.size() >= 2 && suffix[0] == '.' && AllDigits(suffix.substr(1)) &&
      suffix.size() <= 10) {
    age.kind = 1;
    for (char c : suffix.substr(1)) age.number = age.number * 10 + static_cast<unsigned>(c - '0');
    return age;
  }
  if (suffix.size() >= 9 && suffix[0] == '-') {
    std::string_view date = suffix.substr(1);
    std::size_t digits = 0;
    bool ok = date.front() >= '0' && date.front() <= '9';
    for (char c : date) {
      if (c >= '0' && c <= '9') {
        ++digits;
      } else if (c != '-' && c != '_') {
        ok = false;
      }
    }
    if (ok && digits >= 8) {
      age.kind = 0;
      age.date = date;
    }
  }
  return age;
}

// The folder part of `path` with its separator ("" for a bare name).
std::string_view FolderPrefix(std::string_view path, const Flavor& flavor) {
  const std::size_t slash = flavor.dos ? path.find_last_of("\\/") : path.find_last_of('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

void Collect(RunContext& ctx, std::string_view folder, std::string_view prefix,
             std::string_view base, std::vector<std::pair<Age, RotatedLog>>* found) {
  std::vector<std::string> names;
  if (ctx.fs.List(folder, &names) != 0) return;
  for (const std::string& name : names) {
    if (name.size() <= base.size() || !StartsWithNoCase(name, base)) continue;
    std::string_view suffix = std::string_view(name).substr(base.size());
    RotatedLog log;
    log.compressed = IsGzipName(suffix);
    if (log.compressed) suffix.remove_suffix(3);
    const Age age = AgeOf(suffix);
    log.ordered = age.kind != 2;
    if (age.kind == 1) log.number = age.number;
    log.path = std::string(prefix) + name;
    log.name = name;
    found->push_back({age, std::move(log)});
  }
}

}  // namespace

std::vector<RotatedLog> ListRotatedLogs(RunContext& ctx) {
  std::string_view logPath = ctx.settings.logFile.view();
  std::string_view prefix = FolderPrefix(logPath, ctx.flavor);
  std::string_view base = logPath.substr(prefix.size());
  std::vector<std::pair<Age, RotatedLog>> found;
  Collect(ctx, FolderOf(logPath, ctx.flavor), prefix, base, &found);
  if (!ctx.settings.rotatedLogDir.empty()) {
    std::string folder(ctx.settings.rotatedLogDir.view());
    std::string withSep = folder;
    if (withSep.back() != '/' && !(ctx.flavor.dos && withSep.back() == '\\')) {
      withSep.push_back(ctx.sep());
    }
    Collect(ctx, folder, withSep, base, &found);
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first.OlderThan(b.first)) return true;
    if (b.first.OlderThan(a.first)) return false;
    return a.second.name < b.second.name;
  });
  std::vector<RotatedLog> logs;
  logs.reserve(found.size());
  for (auto& [age, log] : found) logs.push_back(std::move(log));
  return logs;
}

std::unique_ptr<File> OpenRotatedLog(RunContext& ctx, const RotatedLog& log, bool* unreadable) {
  *unreadable = false;
  int error = 0;
  std::unique_ptr<File> file = ctx.fs.Open(log.path, OpenMode::kRead, &error);
  if (!file || !log.compressed) return file;
  if (!GzipAvailable()) {
    *unreadable = true;
    return nullptr;
  }
  return OpenGzipView(std::move(file));
}

}  // namespace zrp
