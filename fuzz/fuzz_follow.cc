// Fuzzes following a live log: the log (any bytes) grows in pieces cut at
// any byte, and a following run reads it after the first piece, after the
// last, and after any between them. Before any piece but the first, the log
// may be rotated as the usual tools do: every GAMES.LOG.N moves up to
// GAMES.LOG.N+1, then the log is renamed to GAMES.LOG.1 and begun again, or
// copied there and cut to nothing. So each rotation comes after at least one
// run, any number of them may come between two runs, and no rotated file is
// dropped. The games database and the site that the runs leave must be
// those of one following run over the whole log: every game counted once.
// The follower knows the file of its position by its inode or by the bytes
// before the position (at a file's first byte, by the first bytes it saw), so
// two cases are no finding: a log that repeats itself so that two files are
// alike there (the input is run, not compared), and a copy of what was
// written into a log that a run saw empty (that rotation renames the log).
// Input: a byte whose low three bits give the number of pieces less one,
// that many bytes that place the cuts (in 256ths of the log), two bytes of
// what happens before each piece (two bits each, piece k at bit 2k: 1 a
// rename rotation, 2 a copy-and-cut rotation, else nothing), a byte whose
// bit k, when set, leaves out the run after piece k (never the run after the
// first or the last piece), then the log. ZRP_FUZZ_ROTATE=0 turns the
// rotations off (the runs left out stay out).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using zrp::Flavor;

constexpr std::initializer_list<std::string_view> kConfig = {
    "LOGFILE=GAMES.LOG",    "LOCALDATABASE=TRUE", "SQLDATABASE=TRUE",
    "PROCESSCHATLOGS=TRUE", "FOLLOWLOG=TRUE",     "LOGZEROTIMES=TRUE",
};

std::string Numbered(int n) { return "GAMES.LOG." + std::to_string(n); }

// Rotates the log, by renaming it or by copying it and cutting it to
// nothing. The rotated files move up first and none is dropped: one of them
// may still hold the position where the last run stopped.
void Rotate(bool copy) {
  int top = 0;
  while (fs::exists(Numbered(top + 1))) ++top;
  for (int n = top; n >= 1; --n) fs::rename(Numbered(n), Numbered(n + 1));
  if (copy) {
    fs::copy_file("GAMES.LOG", Numbered(1));
  } else {
    fs::rename("GAMES.LOG", Numbered(1));
  }
  zrp::fuzz::WriteFile("GAMES.LOG", "");
}

// The log and its rotated files, the log first.
std::vector<std::string> LogFiles() {
  std::vector<std::string> files;
  for (int n = 0; n == 0 || fs::exists(Numbered(n)); ++n) {
    std::ifstream in(n == 0 ? "GAMES.LOG" : Numbered(n), std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// How many bytes before a position (or, at a file's first byte, after it)
// the follower knows the file of its position by.
constexpr std::size_t kWindow = 4096;

// Whether the line that ends at `end` (after its line end) starts a game: a
// run never stops right after one.
bool IsStartLine(const std::string& file, std::size_t end) {
  const std::size_t lf = end >= 2 ? file.rfind('\n', end - 2) : std::string::npos;
  const std::size_t from = lf == std::string::npos ? 0 : lf + 1;
  return std::string_view(file).substr(from, end - from).find("InitGame") != std::string::npos;
}

// True when no byte tells the follower which of `files` holds its position:
// two of them are alike in the window before the end of a line where a game
// may end (a run may stop there), or several begin with what a run saw of a
// file (`seen`: a run that stops at a file's first byte knows it by those).
// The fuzzer copies parts of its input, so the log may repeat itself.
bool Ambiguous(const std::vector<std::string>& files, const std::vector<std::string>& seen) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = 0; j < files.size(); ++j) {
      if (i == j) continue;
      const std::string& f = files[i];
      const std::string& g = files[j];
      const std::size_t n = std::min(f.size(), g.size());
      std::size_t alike = 0;
      for (std::size_t p = 1; p <= n; ++p) {
        alike = f[p - 1] == g[p - 1] ? alike + 1 : 0;
        if (f[p - 1] == '\n' && alike >= std::min(p, kWindow) && !IsStartLine(f, p)) return true;
      }
    }
  }
  for (const std::string& first : seen) {
    if (first.empty()) continue;
    int alike = 0;
    for (const std::string& file : files) alike += file.compare(0, first.size(), first) == 0;
    if (alike > 1) return true;
  }
  return false;
}

void Append(const std::string& bytes) {
  std::FILE* file = std::fopen("GAMES.LOG", "ab");
  if (!file) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

struct Result {
  std::map<std::string, std::string> site;
  std::string games;
};

Result Leave() {
  const auto db = zrp::fuzz::ReadTree("DB");
  auto games = db.find("GAMES.QDB");
  return {zrp::fuzz::ReadTree("LOGS"), games == db.end() ? std::string() : games->second};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t pieces = size > 0 ? (data[0] & 7u) + 1 : 0;
  const std::size_t head = 1 + pieces - 1 + 2 + 1;
  if (size < head) return 0;
  static const bool rotate = [] {
    const char* value = std::getenv("ZRP_FUZZ_ROTATE");
    return !value || std::string(value) != "0";
  }();
  zrp::fuzz::ScratchScope scratch;
  const std::string log(reinterpret_cast<const char*>(data) + head, size - head);
  std::vector<std::size_t> cuts;
  for (std::size_t k = 1; k < pieces; ++k) cuts.push_back(log.size() * data[k] / 256);
  std::sort(cuts.begin(), cuts.end());
  cuts.push_back(log.size());
  const unsigned events = data[head - 3] | data[head - 2] << 8;
  const unsigned skips = data[head - 1];

  // One run over the whole log.
  zrp::fuzz::WriteFile("GAMES.LOG", log);
  const int whole = zrp::fuzz::RunProgram(Flavor::Linux(), kConfig);
  const Result once = Leave();
  zrp::fuzz::ClearScratch();

  std::size_t from = 0;
  int last = 0;
  bool ambiguous = false;
  bool emptyAtRun = true;  // the log held nothing at the last run
  std::vector<std::string> seen;
  zrp::fuzz::WriteFile("GAMES.LOG", "");
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    const unsigned event = rotate && k > 0 ? (events >> (2 * k)) & 3u : 0;
    if (event == 1 || event == 2) {
      // A log that a run saw empty is known to it by no byte: a copy of what
      // was written since could not be told from an older rotated file.
      // Renamed, the log keeps what it is known by.
      Rotate(event == 2 && !(emptyAtRun && fs::file_size("GAMES.LOG") > 0));
    }
    Append(log.substr(from, cuts[k] - from));
    from = cuts[k];
    const bool run = k == 0 || k + 1 == cuts.size() || !(skips >> k & 1u);
    if (!run) continue;
    std::vector<std::string> files = LogFiles();
    if (rotate && !ambiguous) ambiguous = Ambiguous(files, seen);
    emptyAtRun = files.front().empty();
    for (const std::string& file : files) seen.push_back(file.substr(0, kWindow));
    last = zrp::fuzz::RunProgram(Flavor::Linux(), kConfig);
  }
  // What the follower could not tell apart is no finding.
  if (ambiguous) return 0;
  if (last != whole) {
    std::fprintf(stderr, "fuzz_follow: the last run ends with %d, one run with %d\n", last, whole);
    std::abort();
  }
  const Result pieced = Leave();
  if (pieced.games != once.games) {
    std::fprintf(stderr,
                 "fuzz_follow: the games database differs from one run's (%zu, %zu bytes)\n",
                 pieced.games.size(), once.games.size());
    std::abort();
  }
  zrp::fuzz::ExpectSameTree("the site of the pieces against one run", pieced.site, once.site);
  return 0;
}
