// Fuzzes following a live log: the log (any bytes) grows in pieces cut at
// any byte, a following run after each piece, and the log may be rotated
// between two runs (renamed to GAMES.LOG.1 and begun again, or copied there
// and cut to nothing). The games database and the site that the runs leave
// must be those of one following run over the whole log.
// Input: a byte whose low three bits give the number of pieces less one,
// that many bytes that place the cuts (in 256ths of the log), two bytes of
// what happens before each piece (two bits each: 1 a rename rotation, 2 a
// copy-and-cut rotation, else nothing), then the log. Rotations are made only
// with ZRP_FUZZ_ROTATE=1 in the environment.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using zrp::Flavor;

constexpr std::initializer_list<std::string_view> kConfig = {
    "LOGFILE=GAMES.LOG",    "LOCALDATABASE=TRUE", "SQLDATABASE=TRUE",
    "PROCESSCHATLOGS=TRUE", "FOLLOWLOG=TRUE",     "LOGZEROTIMES=TRUE",
};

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
  const std::size_t head = 1 + pieces - 1 + 2;
  if (size < head) return 0;
  static const bool rotate = [] {
    const char* value = std::getenv("ZRP_FUZZ_ROTATE");
    return value && std::string(value) == "1";
  }();
  zrp::fuzz::ScratchScope scratch;
  const std::string log(reinterpret_cast<const char*>(data) + head, size - head);
  std::vector<std::size_t> cuts;
  for (std::size_t k = 1; k < pieces; ++k) cuts.push_back(log.size() * data[k] / 256);
  std::sort(cuts.begin(), cuts.end());
  cuts.push_back(log.size());
  const unsigned events = data[head - 2] | data[head - 1] << 8;

  // One run over the whole log.
  zrp::fuzz::WriteFile("GAMES.LOG", log);
  const int whole = zrp::fuzz::RunProgram(Flavor::Linux(), kConfig);
  const Result once = Leave();
  zrp::fuzz::ClearScratch();

  std::size_t from = 0;
  int last = 0;
  zrp::fuzz::WriteFile("GAMES.LOG", "");
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    const unsigned event = rotate && k > 0 ? (events >> (2 * k)) & 3u : 0;
    if (event == 1) {
      fs::rename("GAMES.LOG", "GAMES.LOG.1");
      zrp::fuzz::WriteFile("GAMES.LOG", "");
    } else if (event == 2) {
      fs::copy_file("GAMES.LOG", "GAMES.LOG.1", fs::copy_options::overwrite_existing);
      zrp::fuzz::WriteFile("GAMES.LOG", "");
    }
    Append(log.substr(from, cuts[k] - from));
    from = cuts[k];
    last = zrp::fuzz::RunProgram(Flavor::Linux(), kConfig);
  }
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
