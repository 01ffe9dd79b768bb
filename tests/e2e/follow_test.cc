// Following a live log. The measure: any sequence of following runs over
// growing prefixes of a log (cut anywhere, inside a line or a tournament,
// between a game's end and its shutdown line) leaves the database and the
// site exactly as one database run over the whole log does. Then the log
// rotated (copied and cut, renamed, replaced), a log that runs past the safe
// point's game, and a kill at any point of a following run.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fault_file_system.h"
#include "platform/build.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_file_system.h"
#include "platform/posix_file_system.h"
#include "run/program.h"
#include "store/sqlite_db.h"
#include "store_test_support.h"
#include "test_support.h"

namespace zrp {
namespace {

namespace fs = std::filesystem;
using testing::FaultFileSystem;
using testing::FileOps;
using testing::ReadHostFile;
using testing::WriteHostFile;

fs::path Source(const std::string& tail) { return fs::path(ZRP_SOURCE_DIR) / tail; }

fs::path RealLogs() {
  if (const char* dir = std::getenv("ZRP_REAL_LOGS")) return dir;
  return fs::path(ZRP_SOURCE_DIR) / ".." / "shared" / "logs";
}

// `text` with every LF made CR LF.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The golden games with chat lines of 255, 300 and 510 bytes in them (the DOS
// build's working copy cuts lines into pieces of 255).
std::string LongLines() {
  std::string log = ReadHostFile(Source("tests/golden/database/runs/1/GAMES.LOG"));
  std::string lines;
  for (std::size_t length : {255u, 300u, 510u, 254u}) {
    std::string line = "  1:02 say: Alpha: ";
    line += std::string(length - line.size(), 'x');
    lines += line + "\n";
  }
  std::size_t at = log.find("Kill:");
  at = log.rfind('\n', at) + 1;
  return log.substr(0, at) + lines + log.substr(at) + log;
}

// Games whose log gives no start line take the texts and the start time of
// the game before (as the game record keeps them); end lines padded to 255
// bytes, which the DOS build joins with the line after them.
std::string NoStartLines() {
  std::string log = ReadHostFile(Source("tests/golden/database/runs/1/GAMES.LOG"));
  std::string out;
  std::istringstream lines(log + log);
  std::string line;
  int shutdowns = 0;
  while (std::getline(lines, line)) {
    if (line.find("ShutdownGame:") != std::string::npos && ++shutdowns % 2 == 1) {
      line.resize(255, ' ');
    }
    out += line + "\n";
  }
  // A second game without its start line after every first one.
  std::string bare;
  for (const std::string& kept :
       {std::string("  7:00 ClientUserinfoChanged: 0 n\\Loner\\t\\0"),
        std::string("  7:30 Kill: 0 0 7: Loner killed Loner by MOD_ROCKET_SPLASH"),
        std::string("  9:00 ShutdownGame:")}) {
    bare += kept + "\n";
  }
  return out + bare + out + bare;
}

struct LogCase {
  std::string name;
  std::string bytes;
};

std::vector<LogCase> LogCases() {
  std::vector<LogCase> cases = {
      {"Database", ReadHostFile(Source("tests/golden/database/runs/1/GAMES.LOG")) +
                       ReadHostFile(Source("tests/golden/database/runs/2/GAMES.LOG"))},
      {"Teams", ReadHostFile(Source("tests/golden/teams/runs/1/GAMES.LOG"))},
      {"Tournament", ReadHostFile(Source("tests/golden/tournament/runs/1/server.log"))},
      {"CrLfLongLines", WithCrLf(LongLines())},
      {"LongLines", LongLines()},
      {"NoStartLines", NoStartLines()},
  };
  for (const auto& [name, file] : {std::pair{"RealBots", "eplus23-q132e-ffa-bots.log"},
                                   std::pair{"RealCpma", "cpma148-cnq3-ffa-1v1.log"}}) {
    std::string real = ReadHostFile(RealLogs() / file);
    if (!real.empty()) cases.push_back({name, real});
  }
  return cases;
}

// The log's reading: the classic one, or each game by its own dialect.
std::string g_dialectLine;
// A further setting line of the following runs' settings (none when empty).
std::string g_extraLine;
// A further setting line of every run's settings (none when empty).
std::string g_bothLine;

std::string Config(const Flavor& flavor, bool follow) {
  std::string text = g_dialectLine.empty() ? "" : g_dialectLine + std::string(flavor.lineEnd);
  if (follow && !g_extraLine.empty()) text += g_extraLine + std::string(flavor.lineEnd);
  if (!g_bothLine.empty()) text += g_bothLine + std::string(flavor.lineEnd);
  for (std::string_view line :
       {"LOGFILE=GAMES.LOG", "LOCALDATABASE=TRUE", "PROCESSCHATLOGS=TRUE", "LOGZEROTIMES=TRUE"}) {
    text += line;
    text += flavor.lineEnd;
  }
  text += follow ? "FOLLOWLOG=TRUE" : "LOGACTION=NONE";
  text += flavor.lineEnd;
  return text;
}

struct RunResult {
  int code = 0;
  std::string output;
};

RunResult RunIn(const Flavor& flavor, FileSystem* wrapped = nullptr, long freezeAfter = -1) {
  PosixFileSystem host;
  DosFileSystem dos(host);
  FileSystem& base = flavor.dos ? static_cast<FileSystem&>(dos) : host;
  FaultFileSystem fault(base);
  if (freezeAfter >= 0) fault.FreezeAfter(freezeAfter);
  (void)wrapped;
  std::ostringstream out;
  Console console(out);
  FixedClock clock(LocalTime{2002, 12, 5, 14, 7});
  RunResult run;
  run.code = RunMain(Platform{flavor, fault, console, clock});
  run.output = out.str();
  return run;
}

// Every file under `root` but the log, the settings and the commit record.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string name = fs::relative(entry.path(), root).generic_string();
    if (name.starts_with("GAMES.LOG") || name == "zrp.cfg" || name == "DB/COMMIT.REC") continue;
    files[name] = ReadHostFile(entry.path());
  }
  return files;
}

void AppendHostFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class FollowTest : public testing::ScratchDir, public ::testing::WithParamInterface<const Flavor*> {
 protected:
  const Flavor& flavor() const { return *GetParam(); }

  void Fresh(const fs::path& folder, bool follow) {
    fs::remove_all(folder);
    fs::create_directories(folder / "LOGS");
    fs::create_directories(folder / "DB");
    WriteHostFile(folder / "zrp.cfg", Config(flavor(), follow));
  }

  // The tree of one database run over `log` from an empty database.
  std::map<std::string, std::string> OneRun(const std::string& log) {
    Fresh(dir() / "one", false);
    WriteHostFile(dir() / "one" / "GAMES.LOG", log);
    fs::current_path(dir() / "one");
    RunResult run = RunIn(flavor());
    EXPECT_EQ(run.code, 0) << run.output;
    fs::current_path(dir());
    return Tree(dir() / "one");
  }

  // Following runs in folder "follow" over the prefixes of `log` that end
  // at `cuts` (growing), and a last one over the whole log.
  // The exactness property over every log case.
  void ExpectExactness();

  std::map<std::string, std::string> Follow(const std::string& log, std::vector<std::size_t> cuts) {
    Fresh(dir() / "follow", true);
    WriteHostFile(dir() / "follow" / "GAMES.LOG", "");
    fs::current_path(dir() / "follow");
    cuts.push_back(log.size());
    std::size_t written = 0;
    for (std::size_t cut : cuts) {
      AppendHostFile("GAMES.LOG", std::string_view(log).substr(written, cut - written));
      written = cut;
      RunResult run = RunIn(flavor());
      EXPECT_EQ(run.code, 0) << "cut at " << cut << "\n" << run.output;
    }
    fs::current_path(dir());
    return Tree(dir() / "follow");
  }
};

// Cut points: random ones, and some at and just inside the lines that end
// games (the end, the score lines, the shutdown line, a tournament's warmup).
std::vector<std::size_t> CutPoints(const std::string& log, unsigned seed, std::size_t count) {
  std::mt19937 random(seed);
  std::set<std::size_t> cuts;
  std::uniform_int_distribution<std::size_t> anywhere(0, log.size());
  for (std::size_t i = 0; i < count; ++i) cuts.insert(anywhere(random));
  std::vector<std::size_t> ends;
  for (std::string_view word : {"Exit:", "score:", "ShutdownGame:", "Warmup:"}) {
    for (std::size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + 1)) {
      ends.push_back(log.rfind('\n', at) + 1);
    }
  }
  std::shuffle(ends.begin(), ends.end(), random);
  for (std::size_t i = 0; i < ends.size() && i < count; ++i) {
    cuts.insert(ends[i]);
    cuts.insert(std::min(log.size(), ends[i] + 9));
  }
  return {cuts.begin(), cuts.end()};
}

TEST_P(FollowTest, FollowingRunsOverGrowingPrefixesEqualOneRunOverTheWholeLog) {
  ExpectExactness();
}

TEST_P(FollowTest, TheSameWithEachGameReadByItsOwnDialect) {
  g_dialectLine = "LOGDIALECT=AUTO";
  ExpectExactness();
  g_dialectLine.clear();
}

void FollowTest::ExpectExactness() {
  for (const LogCase& c : LogCases()) {
    // The dialects keep a game clock of their own, which a following run
    // does not carry over: a game without a start line right after the game
    // before it is read from a fresh clock (a limit that the classic
    // reading does not have).
    if (!g_dialectLine.empty() && c.name == "NoStartLines") continue;
    const auto expected = OneRun(c.bytes);
    ASSERT_TRUE(expected.contains("DB/GAMES.QDB")) << c.name;
    for (unsigned seed = 1; seed <= 3; ++seed) {
      const std::vector<std::size_t> cuts = CutPoints(c.bytes, seed, 8);
      testing::ExpectSameFiles(expected, Follow(c.bytes, cuts),
                               c.name + ", seed " + std::to_string(seed));
    }
    // Every line end of a small log in turn.
    if (c.bytes.size() < 6000) {
      std::vector<std::size_t> lines;
      for (std::size_t at = c.bytes.find('\n'); at != std::string::npos;
           at = c.bytes.find('\n', at + 1)) {
        lines.push_back(at + 1);
      }
      testing::ExpectSameFiles(expected, Follow(c.bytes, lines), c.name + ", every line");
    }
    if (HasFailure()) return;
  }
}

// The stored games, as the database's count and bytes.
std::uint16_t StoredCount(const fs::path& folder) {
  std::string db = ReadHostFile(folder / "DB" / "GAMES.QDB");
  if (db.size() < 4) return 0;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(db[2]) |
                                    (static_cast<unsigned char>(db[3]) << 8));
}

// A log rotated between two following runs. The log before the rotation
// ends inside a game; the server goes on in the file it has open and then
// writes `after` into the log's name.
TEST_P(FollowTest, ARotatedOrReplacedLogIsReadFromItsStartAndARenamedOneIsFinishedFirst) {
  const std::string first = ReadHostFile(Source("tests/golden/database/runs/1/GAMES.LOG"));
  const std::string second = ReadHostFile(Source("tests/golden/database/runs/2/GAMES.LOG"));
  const std::string after = ReadHostFile(Source("tests/golden/teams/runs/1/GAMES.LOG"));
  const std::size_t inside = second.size() / 2;  // inside the game of `second`

  enum class Rotation { kCopyTruncate, kCreate, kReplaced, kTruncated, kCopied };
  const struct {
    const char* name;
    Rotation rotation;
    std::string expected;  // the log of one run that stores the same games
  } kCases[] = {
      // The copy holds the rest of the game: it is read before the new log.
      {"copytruncate", Rotation::kCopyTruncate, first + second + after},
      // The server writes the rest into the renamed file.
      {"create", Rotation::kCreate, first + second + after},
      // A new log in place of the old: the rest of the old file is lost with it.
      {"replaced", Rotation::kReplaced, first + after},
      {"truncated", Rotation::kTruncated, first + after},
      // A copy of the log put in its place (a restore, a move to another
      // disk) goes on from the position: its games are not stored twice.
      {"copied", Rotation::kCopied, first + second + after},
  };
  for (const auto& c : kCases) {
    const auto expected = OneRun(c.expected);
    Fresh(dir() / "follow", true);
    fs::current_path(dir() / "follow");
    WriteHostFile("GAMES.LOG", first + second.substr(0, inside));
    RunResult run = RunIn(flavor());
    ASSERT_EQ(run.code, 0) << run.output;
    switch (c.rotation) {
      case Rotation::kCopyTruncate:
        AppendHostFile("GAMES.LOG", second.substr(inside));
        fs::copy_file("GAMES.LOG", "GAMES.LOG.1");
        fs::resize_file("GAMES.LOG", 0);
        AppendHostFile("GAMES.LOG", after);
        break;
      case Rotation::kCreate:
        fs::rename("GAMES.LOG", "GAMES.LOG.1");
        AppendHostFile("GAMES.LOG.1", second.substr(inside));
        WriteHostFile("GAMES.LOG", after);
        break;
      case Rotation::kReplaced:
        fs::remove("GAMES.LOG");
        WriteHostFile("GAMES.LOG", after);
        break;
      case Rotation::kTruncated:
        fs::resize_file("GAMES.LOG", 0);
        AppendHostFile("GAMES.LOG", after);
        break;
      case Rotation::kCopied:
        fs::copy_file("GAMES.LOG", "copy.tmp");
        fs::rename("copy.tmp", "GAMES.LOG");
        AppendHostFile("GAMES.LOG", second.substr(inside) + after);
        break;
    }
    run = RunIn(flavor());
    ASSERT_EQ(run.code, 0) << run.output;
    // And once more, with nothing new: nothing changes.
    const auto once = Tree(dir() / "follow");
    run = RunIn(flavor());
    ASSERT_EQ(run.code, 0) << run.output;
    fs::current_path(dir());
    testing::ExpectSameFiles(expected, Tree(dir() / "follow"), c.name);
    testing::ExpectSameFiles(once, Tree(dir() / "follow"), std::string(c.name) + ", again");
  }
}

// A following run killed at any point, then run again until one finishes:
// the database holds the games of the earlier run or of both, never fewer
// and never one twice, and ends as the uninterrupted runs leave it.
TEST_P(FollowTest, AKillAtAnyPointOfAFollowingRunLosesNoGameAndStoresNoneTwice) {
  const std::string log = ReadHostFile(Source("tests/golden/database/runs/1/GAMES.LOG")) +
                          ReadHostFile(Source("tests/golden/database/runs/2/GAMES.LOG")) +
                          ReadHostFile(Source("tests/golden/teams/runs/1/GAMES.LOG"));
  const std::size_t cut = log.size() / 3;
  const auto expected = Follow(log, {cut});
  // The earlier run's count, and the changing operations of the later run.
  Fresh(dir() / "follow", true);
  fs::current_path(dir() / "follow");
  WriteHostFile("GAMES.LOG", log.substr(0, cut));
  ASSERT_EQ(RunIn(flavor()).code, 0);
  const std::uint16_t earlier = StoredCount(".");
  const auto before = Tree(".");
  const std::string record = ReadHostFile("DB/COMMIT.REC");
  long changing = 0;
  {
    AppendHostFile("GAMES.LOG", log.substr(cut));
    PosixFileSystem host;
    DosFileSystem dos(host);
    FaultFileSystem fault(flavor().dos ? static_cast<FileSystem&>(dos) : host);
    std::ostringstream out;
    Console console(out);
    FixedClock clock(LocalTime{2002, 12, 5, 14, 7});
    ASSERT_EQ(RunMain(Platform{flavor(), fault, console, clock}), 0) << out.str();
    changing = fault.Count(FileOps::Changing());
  }
  const std::uint16_t all = StoredCount(".");
  ASSERT_GT(all, earlier);
  fs::current_path(dir());

  for (long n = 0; n < changing; ++n) {
    const std::string name = "kill after " + std::to_string(n) + " changing operations";
    fs::remove_all(dir() / "follow");
    for (const auto& [path, bytes] : before) WriteHostFile(dir() / "follow" / path, bytes);
    fs::create_directories(dir() / "follow" / "DB");
    WriteHostFile(dir() / "follow" / "DB" / "COMMIT.REC", record);
    WriteHostFile(dir() / "follow" / "zrp.cfg", Config(flavor(), true));
    WriteHostFile(dir() / "follow" / "GAMES.LOG", log);
    fs::current_path(dir() / "follow");
    RunIn(flavor(), nullptr, n);
    std::uint16_t count = StoredCount(".");
    EXPECT_TRUE(count == earlier || count == all) << name << ": " << count << " games";
    RunResult last;
    for (int retry = 0; retry < 3 && !last.output.ends_with("finished.\n"); ++retry) {
      last = RunIn(flavor());
    }
    EXPECT_EQ(last.code, 0) << name << "\n" << last.output;
    fs::current_path(dir());
    testing::ExpectSameFiles(expected, Tree(dir() / "follow"), name);
    if (HasFailure()) return;
  }
}

// The ways a log is rotated, as the rotation tools do it. The server writes
// on into the log's name after each (a renamed log is reopened at once).
enum class Rotation { kCopyTruncate, kRename, kDated, kCompress, kOldDir };

const char* NameOf(Rotation rotation) {
  switch (rotation) {
    case Rotation::kCopyTruncate: return "copytruncate";
    case Rotation::kRename: return "rename";
    case Rotation::kDated: return "dated";
    case Rotation::kCompress: return "compress";
    case Rotation::kOldDir: return "olddir";
  }
  return "";
}

void WriteGzip(const fs::path& path, const std::string& bytes) {
  gzFile out = gzopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  if (!bytes.empty()) gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(out);
}

// A server's log in `folder` (GAMES.LOG) and its rotations; the olddir kind
// moves the rotated files into `old`.
class RotatingLog {
 public:
  RotatingLog(fs::path folder, fs::path old, Rotation rotation)
      : folder_(std::move(folder)), old_(std::move(old)), rotation_(rotation) {}

  void Write(std::string_view bytes) { AppendHostFile(folder_ / "GAMES.LOG", bytes); }

  void Rotate() {
    const fs::path log = folder_ / "GAMES.LOG";
    switch (rotation_) {
      case Rotation::kCopyTruncate:
        Shift(folder_, "");
        fs::copy_file(log, folder_ / "GAMES.LOG.1");
        fs::resize_file(log, 0);
        break;
      case Rotation::kRename:
        Shift(folder_, "");
        fs::rename(log, folder_ / "GAMES.LOG.1");
        WriteHostFile(log, "");
        break;
      case Rotation::kDated: {
        char name[32];
        std::snprintf(name, sizeof name, "GAMES.LOG-202701%02d", rotations_ + 1);
        fs::rename(log, folder_ / name);
        WriteHostFile(log, "");
        break;
      }
      case Rotation::kCompress:
        // Compressed at once (no delay): the copy never lies there plain.
        Shift(folder_, ".gz");
        WriteGzip(folder_ / "GAMES.LOG.1.gz", ReadHostFile(log));
        fs::resize_file(log, 0);
        break;
      case Rotation::kOldDir:
        fs::create_directories(old_);
        Shift(old_, "");
        fs::rename(log, old_ / "GAMES.LOG.1");
        WriteHostFile(log, "");
        break;
    }
    ++rotations_;
  }

 private:
  void Shift(const fs::path& folder, const std::string& ext) {
    for (int k = rotations_; k >= 1; --k) {
      const fs::path from = folder / ("GAMES.LOG." + std::to_string(k) + ext);
      if (fs::exists(from)) fs::rename(from, folder / ("GAMES.LOG." + std::to_string(k + 1) + ext));
    }
  }

  fs::path folder_;
  fs::path old_;
  Rotation rotation_;
  int rotations_ = 0;
};

constexpr Rotation kRotations[] = {Rotation::kCopyTruncate, Rotation::kRename, Rotation::kDated,
                                   Rotation::kCompress, Rotation::kOldDir};

// Six games; each game's first and last byte.
std::string SixGames() {
  return ReadHostFile(Source("tests/golden/database/runs/1/GAMES.LOG")) +
         ReadHostFile(Source("tests/golden/database/runs/2/GAMES.LOG")) +
         ReadHostFile(Source("tests/golden/teams/runs/1/GAMES.LOG"));
}

std::vector<std::pair<std::size_t, std::size_t>> GameSpans(const std::string& log) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  std::size_t from = 0;
  for (std::size_t at = log.find("ShutdownGame:"); at != std::string::npos;
       at = log.find("ShutdownGame:", at + 1)) {
    const std::size_t end = log.find('\n', at) + 1;
    spans.push_back({from, end});
    from = end;
  }
  return spans;
}

class RotationTest : public FollowTest {
 protected:
  void SetUp() override {
    FollowTest::SetUp();
    g_extraLine = "ROTATEDLOGDIR=" + (dir() / "old").string();
  }
  void TearDown() override {
    g_extraLine.clear();
    FollowTest::TearDown();
  }

  // Follows `log` in a fresh folder: writes up to each cut in turn, rotates
  // at each of `rotations` (offsets) and runs at each of `runs` (offsets),
  // then writes the rest and runs; the runs' output joined.
  std::string FollowRotating(const std::string& log, Rotation rotation,
                             std::vector<std::pair<std::size_t, bool>> steps) {
    fs::remove_all(dir() / "old");
    Fresh(dir() / "follow", true);
    WriteHostFile(dir() / "follow" / "GAMES.LOG", "");
    fs::current_path(dir() / "follow");
    RotatingLog server(dir() / "follow", dir() / "old", rotation);
    std::string output;
    std::size_t written = 0;
    steps.push_back({log.size(), false});
    for (const auto& [at, rotate] : steps) {
      server.Write(std::string_view(log).substr(written, at - written));
      written = at;
      if (rotate) {
        server.Rotate();
        continue;
      }
      RunResult run = RunIn(flavor());
      EXPECT_EQ(run.code, 0) << run.output;
      output += run.output;
    }
    fs::current_path(dir());
    return output;
  }
};

// Two and three rotations between two runs, and within one game, of every
// kind, and a rotation while the stored position is still at the log's
// first byte: every game is stored once, as one run over the log stores it.
TEST_P(RotationTest, EveryRotatedFileIsReadInOrderAndAGameThatSpansFilesCountsOnce) {
  const std::string log = SixGames();
  const auto games = GameSpans(log);
  ASSERT_EQ(games.size(), 6u);
  auto inside = [&](std::size_t game, double part) {
    const auto [from, to] = games[game];
    return from + static_cast<std::size_t>(static_cast<double>(to - from) * part);
  };
  const auto expected = OneRun(log);
  const struct {
    const char* name;
    std::vector<std::pair<std::size_t, bool>> steps;  // (offset, rotate rather than run)
  } kCases[] = {
      {"two between runs",
       {{inside(1, 0.5), false}, {inside(2, 0.5), true}, {inside(4, 0.5), true}}},
      {"three between runs",
       {{inside(1, 0.5), false},
        {inside(2, 0.5), true},
        {inside(3, 0.5), true},
        {inside(4, 0.5), true}}},
      {"two within one game",
       {{inside(2, 0.1), false}, {inside(2, 0.4), true}, {inside(2, 0.7), true}}},
      {"three within one game",
       {{inside(2, 0.1), false},
        {inside(2, 0.3), true},
        {inside(2, 0.5), true},
        {inside(2, 0.8), true}}},
      {"at position 0", {{inside(0, 0.3), false}, {inside(0, 0.6), true}, {inside(3, 0.5), true}}},
      {"at a game's end",
       {{games[1].second, false}, {games[2].second, true}, {inside(4, 0.2), true}}},
      // The first run sees only the start of the first line, the next one half
      // of the first game; the rotation comes after it, and the next game's
      // first line begins with the same bytes.
      {"first bytes seen, then more",
       {{20, false}, {inside(0, 0.5), false}, {games[1].first, true}}},
  };
  for (Rotation rotation : kRotations) {
    for (const auto& c : kCases) {
      const std::string name = std::string(NameOf(rotation)) + ", " + c.name;
      const std::string output = FollowRotating(log, rotation, c.steps);
      testing::ExpectSameFiles(expected, Tree(dir() / "follow"), name);
      EXPECT_EQ(output.find("first byte"), std::string::npos) << name << "\n" << output;
      if (HasFailure()) return;
    }
  }
}

TEST_P(RotationTest, TheRotatedFilesAreNamedInTheirOrder) {
  const std::string log = SixGames();
  const auto games = GameSpans(log);
  const std::string output = FollowRotating(log, Rotation::kCopyTruncate,
                                            {{games[1].second + 5, false},
                                             {games[2].second + 5, true},
                                             {games[3].second + 5, true},
                                             {games[4].second + 5, true}});
  EXPECT_NE(output.find("The log has been rotated: the rest of GAMES.LOG.3 is read first, then "
                        "GAMES.LOG.2 and GAMES.LOG.1.\n"),
            std::string::npos)
      << output;
}

// The file that holds the stored position deleted before the next run (a
// rotation that keeps too few files): one line says how much of it was not
// read, and the run goes on from the oldest file there is.
TEST_P(RotationTest, AMissingFileOfThePositionIsToldAndTheOldestFileReadOn) {
  const std::string log = SixGames();
  const auto games = GameSpans(log);
  const std::size_t stop = games[0].second;  // the first run's safe point
  const std::size_t run = (games[1].first + games[1].second) / 2;
  const std::size_t first = games[2].first + 40;
  const std::size_t second = games[4].first + 40;
  fs::remove_all(dir() / "old");
  Fresh(dir() / "follow", true);
  fs::current_path(dir() / "follow");
  RotatingLog server(dir() / "follow", dir() / "old", Rotation::kCopyTruncate);
  server.Write(log.substr(0, run));
  ASSERT_EQ(RunIn(flavor()).code, 0);
  server.Write(log.substr(run, first - run));
  server.Rotate();
  server.Write(log.substr(first, second - first));
  server.Rotate();
  server.Write(log.substr(second));
  fs::remove("GAMES.LOG.2");
  RunResult after = RunIn(flavor());
  ASSERT_EQ(after.code, 0) << after.output;
  fs::current_path(dir());
  // The first run saw the log up to `run`: at least that much was not read.
  EXPECT_NE(after.output.find("The file of the stored position is gone, and at least " +
                              std::to_string(run - stop) +
                              " bytes of it were not read: reading goes on from the oldest "
                              "rotated log, GAMES.LOG.1.\n"),
            std::string::npos)
      << after.output;
  // What the runs had: the games up to the position, then the files left.
  testing::ExpectSameFiles(OneRun(log.substr(0, stop) + log.substr(first)), Tree(dir() / "follow"),
                           "missing file");
}

// A numbered file missing between the file of the position and the newer
// ones: one line says so, and the rest is read as it is there.
TEST_P(RotationTest, AMissingMiddleFileIsTold) {
  const std::string log = SixGames();
  const auto games = GameSpans(log);
  Fresh(dir() / "follow", true);
  fs::current_path(dir() / "follow");
  RotatingLog server(dir() / "follow", dir() / "old", Rotation::kRename);
  const std::size_t run = (games[1].first + games[1].second) / 2;
  server.Write(log.substr(0, run));
  ASSERT_EQ(RunIn(flavor()).code, 0);
  std::size_t written = run;
  for (std::size_t game : {2, 3, 4}) {
    server.Write(log.substr(written, games[game].second - written));
    written = games[game].second;
    server.Rotate();
  }
  server.Write(log.substr(written));
  // The middle one of GAMES.LOG.3 (the position), .2 and .1.
  const std::string middle = ReadHostFile("GAMES.LOG.2");
  fs::remove("GAMES.LOG.2");
  RunResult after = RunIn(flavor());
  ASSERT_EQ(after.code, 0) << after.output;
  fs::current_path(dir());
  EXPECT_NE(after.output.find("A rotated log is missing between GAMES.LOG.3 and GAMES.LOG.1: what "
                              "it held is not read.\n"),
            std::string::npos)
      << after.output;
  const std::size_t gap = log.find(middle);
  ASSERT_NE(gap, std::string::npos);
  testing::ExpectSameFiles(OneRun(log.substr(0, gap) + log.substr(gap + middle.size())),
                           Tree(dir() / "follow"), "missing middle file");
}

// Rotations, appends and runs in random order: every trial ends as one run
// over the whole log does.
TEST_P(RotationTest, RandomRotationsAppendsAndRunsEqualOneRun) {
  const std::string log = SixGames();
  auto expected = OneRun(log);
  expected.erase("DB/PAGES.MAN");
  std::mt19937 random(30);
  // The sanitizers' run (scripts/test.sh) asks for fewer: it looks for memory
  // faults, which the first trials reach as well; the plain builds run all.
  const char* asked = std::getenv("ZRP_RANDOM_TRIALS");
  const int trials = asked != nullptr ? std::clamp(std::atoi(asked), 1, 1000) : 1000;
  int differing = 0;
  for (int trial = 0; trial < trials; ++trial) {
    const Rotation rotation = kRotations[random() % std::size(kRotations)];
    // Rotated files from before the first run are no part of what it follows.
    std::size_t at = random() % (log.size() / 4);
    std::vector<std::pair<std::size_t, bool>> steps = {{at, false}};
    for (;;) {
      at += random() % (log.size() / 4);
      if (at >= log.size()) break;
      steps.push_back({at, random() % 2 == 0});
    }
    std::ostringstream what;
    what << "trial " << trial << " (" << NameOf(rotation) << "):";
    for (const auto& [offset, rotate] : steps) what << ' ' << (rotate ? 'r' : 'f') << offset;
    FollowRotating(log, rotation, steps);
    std::map<std::string, std::string> tree = Tree(dir() / "follow");
    tree.erase("DB/PAGES.MAN");  // the pages' time stamps
    if (tree != expected) {
      ++differing;
      ADD_FAILURE() << what.str();
      if (differing > 3) break;
    }
  }
  EXPECT_EQ(differing, 0) << "of " << trials << " trials";
}

// A server killed mid-game and started again: the next game's start line ends
// the crashed game, and the next game is dated and timed by its own start
// line. Then a tournament whose map restarts itself: the stamps go on from
// the restart, and the next round is timed from its own start line.
std::string CrashAndRestart() {
  std::string log;
  auto line = [&](std::string_view text) {
    log += text;
    log += '\n';
  };
  const std::string init = R"(InitGame: \sv_hostname\test\fraglimit\20\timelimit\10\mapname\)";
  line("  0:00 ------------------------------------------------------------");
  line("  0:00 " + init + R"(q3dm1\g_gametype\0\g_timestamp\2027-01-03 03:20:00)");
  line(R"(  0:05 ClientUserinfoChanged: 0 n\Alpha\t\0\model\sarge)");
  line(R"(  0:05 ClientUserinfoChanged: 1 n\Beta\t\0\model\doom)");
  line("  0:30 Kill: 0 1 7: Alpha killed Beta by MOD_ROCKET_SPLASH");
  line("  1:40 Kill: 1 0 10: Beta killed Alpha by MOD_RAILGUN");
  line("  1:45 Item: 0 weapon_rocketlauncher");
  // The crash: no end line; the restarted server begins again.
  line("  0:00 ------------------------------------------------------------");
  line("  0:00 " + init + R"(q3dm2\g_gametype\0\g_timestamp\2027-01-03 03:30:34)");
  line(R"(  0:10 ClientUserinfoChanged: 0 n\Alpha\t\0\model\sarge)");
  line(R"(  0:10 ClientUserinfoChanged: 1 n\Beta\t\0\model\doom)");
  line("  0:20 Kill: 0 1 7: Alpha killed Beta by MOD_ROCKET_SPLASH");
  line("  1:10 Kill: 0 1 10: Alpha killed Beta by MOD_RAILGUN");
  line("  2:00 Exit: Timelimit hit.");
  line("  2:00 score: 2  ping: 0  client: 0 Alpha");
  line("  2:00 score: 0  ping: 0  client: 1 Beta");
  line("  2:16 ShutdownGame:");
  line("  2:16 ------------------------------------------------------------");
  // A tournament: two rounds, the second after the map's own restart.
  for (const auto& [start, base] : {std::pair{"0:00", 0}, std::pair{"2:16", 136}}) {
    auto at = [&, b = base](int seconds) {
      const int t = b + seconds;
      char stamp[16];
      std::snprintf(stamp, sizeof stamp, "%3d:%02d ", t / 60, t % 60);
      return std::string(stamp);
    };
    line(std::string("  ") + start + " " + init +
         R"(q3tourney2\g_gametype\1\g_timestamp\2027-01-03 03:3)" + (base ? "5" : "3") + ":00");
    line(at(10) + R"(ClientUserinfoChanged: 0 n\Alpha\t\0\model\sarge)");
    line(at(10) + R"(ClientUserinfoChanged: 1 n\Beta\t\0\model\doom)");
    line(at(40) + "Kill: 0 1 7: Alpha killed Beta by MOD_ROCKET_SPLASH");
    line(at(100) + "Kill: 1 0 7: Beta killed Alpha by MOD_ROCKET_SPLASH");
    line(at(110) + "Exit: Fraglimit hit.");
    line(at(110) + "score: 1  ping: 0  client: 0 Alpha");
    line(at(110) + "score: 1  ping: 0  client: 1 Beta");
    line(at(116) + "ShutdownGame:");
    line(at(116) + "------------------------------------------------------------");
  }
  return log;
}

// What the store keeps of each game's time: its clock and its date.
std::vector<std::string> StoredTimes(const fs::path& folder) {
  store::SqliteDb db((folder / "DB" / "STORE.DB").string());
  return testing::Rows(db,
                       "SELECT game_number, map, start_time, end_time, duration_minutes, date, "
                       "date_source FROM games ORDER BY game_number");
}

// Following runs cut at every line end of the crash and the restart, by
// every reading: the same games, times and dates as one run.
TEST_P(FollowTest, AResumeAfterACrashOrAMapRestartKeepsTheNextGamesDateAndClock) {
  const std::string log = CrashAndRestart();
  std::vector<std::size_t> lines;
  for (std::size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at + 1)) {
    lines.push_back(at + 1);
  }
  g_bothLine = "SQLDATABASE=TRUE";
  for (const char* dialect : {"", "LOGDIALECT=AUTO", "LOGDIALECT=OPENARENA"}) {
    g_dialectLine = dialect;
    auto expected = OneRun(log);
    const auto times = StoredTimes(dir() / "one");
    if (*dialect != '\0') {
      // The classic reading ends games only at their end lines.
      ASSERT_EQ(times.size(), 4u) << dialect;
      // Each game dated by its own start line.
      EXPECT_NE(times[1].find("2027-01-03 03:30:34|g_timestamp"), std::string::npos) << times[1];
    }
    // Every single cut, then all of them.
    std::vector<std::vector<std::size_t>> runs;
    for (std::size_t cut : lines) runs.push_back({cut});
    runs.push_back(lines);
    for (const auto& cuts : runs) {
      const std::string what = std::string(dialect) + ", cut at " + std::to_string(cuts.front()) +
                               (cuts.size() > 1 ? " and every line" : "");
      auto followed = Follow(log, cuts);
      expected.erase("DB/STORE.DB");
      followed.erase("DB/STORE.DB");
      testing::ExpectSameFiles(expected, followed, what);
      EXPECT_EQ(StoredTimes(dir() / "follow"), times) << what;
      if (HasFailure()) break;
    }
    if (HasFailure()) break;
  }
  g_dialectLine.clear();
  g_bothLine.clear();
}

// Two working folders whose DB is one folder (a link): the second one's run
// is refused, naming both folders, and changes nothing; the first goes on.
TEST_P(FollowTest, ADatabaseFolderThatHoldsAnotherFoldersPositionIsRefused) {
  const std::string log = SixGames();
  Fresh(dir() / "a", true);
  Fresh(dir() / "b", true);
  fs::remove_all(dir() / "b" / "DB");
  fs::create_directory_symlink(dir() / "a" / "DB", dir() / "b" / "DB");
  WriteHostFile(dir() / "a" / "GAMES.LOG", log.substr(0, log.size() / 2));
  WriteHostFile(dir() / "b" / "GAMES.LOG", log);
  fs::current_path(dir() / "a");
  ASSERT_EQ(RunIn(flavor()).code, 0);
  const auto before = Tree(dir() / "a");
  const std::string record = ReadHostFile(dir() / "a" / "DB" / "COMMIT.REC");

  fs::current_path(dir() / "b");
  RunResult refused = RunIn(flavor());
  EXPECT_EQ(refused.code, 78);
  const std::string a = fs::canonical(dir() / "a").string();
  const std::string b = fs::canonical(dir() / "b").string();
  EXPECT_NE(refused.output.find("The folder DB holds the follow position of the working folder " +
                                a + ", not of this one, " + b + "." + "\n" +
                                "Give each working folder a DB folder of its own.\n"),
            std::string::npos)
      << refused.output;
  EXPECT_EQ(Tree(dir() / "a"), before);
  EXPECT_EQ(ReadHostFile(dir() / "a" / "DB" / "COMMIT.REC"), record);
  EXPECT_FALSE(fs::exists(dir() / "b" / "LOGS" / "INDEX.HTM"));

  fs::current_path(dir() / "a");
  AppendHostFile("GAMES.LOG", log.substr(log.size() / 2));
  RunResult goesOn = RunIn(flavor());
  EXPECT_EQ(goesOn.code, 0) << goesOn.output;
  fs::current_path(dir());
  testing::ExpectSameFiles(OneRun(log), Tree(dir() / "a"), "the first folder");
}

// The log of a real server (bots, rotations, a crash), followed through
// rotations of three kinds at random points, with runs between them: the
// same games, times and dates as one run, by each game's own dialect.
TEST_P(RotationTest, ARealServersLogFollowedThroughItsRotationsEqualsOneRun) {
  const std::string log = ReadHostFile(RealLogs() / "oa088-live-bots-rotations.log");
  if (log.empty()) GTEST_SKIP() << "the real logs are not there";
  g_dialectLine = "LOGDIALECT=AUTO";
  g_bothLine = "SQLDATABASE=TRUE";
  auto expected = OneRun(log);
  expected.erase("DB/STORE.DB");
  const auto times = StoredTimes(dir() / "one");
  EXPECT_GE(times.size(), 60u);
  std::mt19937 random(88);
  for (Rotation rotation : {Rotation::kCopyTruncate, Rotation::kRename, Rotation::kCompress}) {
    std::set<std::size_t> points;
    while (points.size() < 14) points.insert(random() % log.size());
    std::vector<std::pair<std::size_t, bool>> steps;
    for (std::size_t at : points) steps.push_back({at, !steps.empty() && random() % 2 == 0});
    FollowRotating(log, rotation, steps);
    auto followed = Tree(dir() / "follow");
    followed.erase("DB/STORE.DB");
    testing::ExpectSameFiles(expected, followed, NameOf(rotation));
    EXPECT_EQ(StoredTimes(dir() / "follow"), times) << NameOf(rotation);
  }
  g_dialectLine.clear();
  g_bothLine.clear();
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, RotationTest, ::testing::ValuesIn(testing::kBothFlavors),
                         [](const auto& p) { return p.param->dos ? "Dos" : "Linux"; });

INSTANTIATE_TEST_SUITE_P(BothBuilds, FollowTest, ::testing::ValuesIn(testing::kBothFlavors),
                         [](const auto& p) { return p.param->dos ? "Dos" : "Linux"; });

}  // namespace
}  // namespace zrp
