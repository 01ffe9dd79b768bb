// Damaged and absurd input files: a games database that is cut short, has a
// wrong magic, promises more games than it holds or is damaged inside; logs
// of NUL bytes and binary garbage; an empty and a huge configuration. Each
// run of the built program ends with its message and exit code, never with
// a signal, and a stop touches neither the database nor the log.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "platform/build.h"
#include "test_support.h"

namespace zrp {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::RunProgram;
using testing::WriteHostFile;

// Runs the built program once for each entry of a table of damaged inputs and compares its
// console, exit code and files with what the entry expects. Cases() builds the table from shared
// pieces of console text and from good golden files that its setups cut, patch or pad. For each
// entry the test writes the input into a scratch folder, remembers the files that must survive,
// runs the program there and then compares. The expected text depends on the build, since the DOS
// build shows other paths and prints one more line.
const Flavor& kFlavor = Flavor::Native();
const std::string kDbShown = kDosBuild ? "DB\\GAMES.QDB" : "DB/GAMES.QDB";
// The path in this text has a backslash in both builds, unlike kDbShown, so it is spelled out
// here.
const std::string kStructureChanged =
    "\nInternal error:\nThe internal Database structure has changed! - please delete "
    "\"DB\\GAMES.QDB\"...\n";

fs::path Golden() { return fs::path(ZRP_SOURCE_DIR) / "tests" / "golden" / "database"; }
// Two stored games: a block of 2 players, then one of 1.
std::string GoodDatabase() {
  // The cases patch this file at fixed offsets, so a golden file with other games or player counts
  // needs kFirstBlockEnd and the patched positions changed with it.
  return ReadHostFile(Golden() / "expected" / "linux" / "1" / "tree" / "DB" / "GAMES.QDB");
}
// A file header of 4 bytes, then a block of 188 bytes plus 703 for each player: 4 + 188 + 2 * 703
// = 1598, the offset at which the second game's block starts.
constexpr std::size_t kFirstBlockEnd = 4 + 188 + 2 * 703;
// One game of one player.
std::string GoodLog() { return ReadHostFile(Golden() / "runs" / "2" / "GAMES.LOG"); }

// The 4 bytes that open a database, both numbers with the low byte first: Header(210, 3) gives D2
// 00 03 00. The braces build the string from four chars, so zero bytes stay in it.
std::string Header(std::uint16_t magic, std::uint16_t count) {
  return std::string{static_cast<char>(magic & 0xFF), static_cast<char>(magic >> 8),
                     static_cast<char>(count & 0xFF), static_cast<char>(count >> 8)};
}

std::string Version() { return "VERSION: " + std::string(kFlavor.version) + "\n"; }

// The console of a database run up to its first "Writing STATS" line.
std::string RebuildStart() {
  return Version() +
         "Reading Config...\nNo logfile found.\nLogFile=" + (kDosBuild ? "NONE.LOG" : "none.log") +
         "\nLocalDatabase=TRUE\nWriting STATS from GDB...\n";
}

// `config` is what the program echoes of its settings, with the line ends, and is empty when no
// setting is echoed.
std::string LogRunStart(const std::string& config) {
  return Version() + "Reading Config...\n" + config +
         (kDosBuild ? "Converting Q3A logfile...\n" : "") + "opening log... done\n";
}

// The log named here is not created by the cases that use this, so the run rebuilds from the
// database instead of appending a log to it.
const std::string kRebuildConfig =
    testing::TextLines({"LOGFILE=none.log", "LOCALDATABASE=TRUE"}, kFlavor);

struct Case {
  const char* name;
  // Run inside the test, once its folders exist, and not while the table is built.
  std::function<void()> setUp;
  std::string output;  // the whole console
  // Runtime errors exit with their own number, as 5, 21 and 215 do. A case cannot expect -1, which
  // stands for an end by a signal.
  int exitCode;
  // Files that the run must leave as they were.
  std::vector<std::string> unchanged;
  // The game folders that the site must hold at the end (-1: not checked).
  int games = -1;
};

// Counts just the folders directly in LOGS, as is_directory() adds 1 or 0, so pages lying beside
// them do not count. LOGS must exist, or the iterator throws.
int GameFolders() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("LOGS")) count += entry.is_directory();
  return count;
}

class BadFiles : public testing::ScratchDir, public ::testing::WithParamInterface<Case> {};

TEST_P(BadFiles, EndWithTheirMessageAndExitCode) {
  const Case& c = GetParam();
  fs::create_directories("LOGS");
  fs::create_directories("DB");
  c.setUp();
  std::vector<std::string> before;
  // Read after the setup and before the run, so that the comparison is with the bytes that the
  // program found.
  for (const auto& path : c.unchanged) before.push_back(ReadHostFile(path));

  auto result = RunProgram(dir());
  // An ASSERT, since after a signal the comparisons below would only add noise to the real
  // failure.
  ASSERT_NE(result.exitCode, -1) << "ended by a signal:\n" << result.output;
  EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
  EXPECT_EQ(result.output, c.output);
  for (std::size_t i = 0; i < c.unchanged.size(); ++i) {
    // Tells a deleted file from one whose content changed.
    EXPECT_TRUE(fs::exists(c.unchanged[i])) << c.unchanged[i];
    EXPECT_EQ(ReadHostFile(c.unchanged[i]), before[i]) << c.unchanged[i] << " changed";
  }
  if (c.games >= 0) {
    EXPECT_EQ(GameFolders(), c.games);
  }
}

// Deterministic garbage: every byte value, CR, LF and byte 26 included.
std::string Garbage(std::size_t size, unsigned seed) {
  // The standard fixes the sequence of mt19937 for a seed, so the same size and seed give the same
  // bytes with any standard library.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// A log of one game that ends "finished." and leaves its site; `mess` goes
// between the lines.
std::string MessyLog(const std::string& mess) {
  std::string log = GoodLog();
  // The start of the second line, so the mess lands after the log's first line.
  std::size_t second = log.find('\n') + 1;
  // The added line end closes the mess, so that the next real line still starts at the beginning
  // of a line.
  return log.substr(0, second) + mess + "\n" + log.substr(second);
}

// Also the end of a run that finds no game: a log of pure garbage is a success with exit code 0.
const std::string kLogRunEnd =
    "LogFile parsed...\nBuilding game index...\nBuilding overall game statistics...\n"
    "creating processed logs directory...\nfinished.\n";

std::vector<Case> Cases() {
  std::vector<Case> cases;
  // The games database.
  cases.push_back({"DatabaseShorterThanItsHeader",
                   [] { WriteHostFile("DB/GAMES.QDB", std::string("\xD2", 1)); },
                   "Runtime error 5: read " + kDbShown + "\n",
                   5,
                   {"DB/GAMES.QDB"}});
  cases.push_back({"EmptyDatabase",
                   [] { WriteHostFile("DB/GAMES.QDB", ""); },
                   "Runtime error 5: read " + kDbShown + "\n",
                   5,
                   {"DB/GAMES.QDB"}});
  cases.push_back({"WrongMagic",
                   [] {
                     std::string db = GoodDatabase();
                     // The low byte of the magic goes from 210 to 211; the blocks behind it stay
                     // good.
                     db[0] = '\xD3';
                     WriteHostFile("DB/GAMES.QDB", db);
                     WriteHostFile("GAMES.LOG", GoodLog());
                   },
                   kStructureChanged,
                   1,
                   {"DB/GAMES.QDB", "GAMES.LOG"}});
  cases.push_back({"WrongMagicOfAnotherProgramsFile",
                   [] { WriteHostFile("DB/GAMES.QDB", "PK\x03\x04 not a games database"); },
                   kStructureChanged,
                   1,
                   {"DB/GAMES.QDB"}});
  cases.push_back({"CountBeyondTheBlocksStopsTheRebuild",
                   [] {
                     // substr(4) drops the old header. The new one promises 3 games over 2 blocks,
                     // so the read of the third finds the end of the file.
                     WriteHostFile("DB/GAMES.QDB", Header(210, 3) + GoodDatabase().substr(4));
                     WriteHostFile("zrp.cfg", kRebuildConfig);
                   },
                   RebuildStart() + "Runtime error 5: read " + kDbShown + "\n",
                   5,
                   {"DB/GAMES.QDB"}});
  cases.push_back({"CountBeyondTheBlocksStopsTheAppendBeforeAnyWrite",
                   [] {
                     // The same damage met with a log to append: the run stops after opening the
                     // log, and both files must keep their bytes.
                     WriteHostFile("DB/GAMES.QDB", Header(210, 3) + GoodDatabase().substr(4));
                     WriteHostFile("zrp.cfg", testing::TextLines({"LOCALDATABASE=TRUE"}, kFlavor));
                     WriteHostFile("GAMES.LOG", GoodLog());
                   },
                   LogRunStart("LocalDatabase=TRUE\n") + "Runtime error 5: read " + kDbShown + "\n",
                   5,
                   {"DB/GAMES.QDB", "GAMES.LOG"}});
  cases.push_back({"FullDatabaseTakesNoMoreGames",
                   [] {
                     // 65535 is the most that the 16-bit count can hold. The file still has just 2
                     // blocks, yet the expected message is the full one and not a read error, so
                     // the limit must be checked before the blocks are read through.
                     WriteHostFile("DB/GAMES.QDB", Header(210, 65535) + GoodDatabase().substr(4));
                     WriteHostFile("zrp.cfg", testing::TextLines({"LOCALDATABASE=TRUE"}, kFlavor));
                     WriteHostFile("GAMES.LOG", GoodLog());
                   },
                   LogRunStart("LocalDatabase=TRUE\n") +
                       "\nInternal error:\nGames database is full (65535 games).\n",
                   1,
                   {"DB/GAMES.QDB", "GAMES.LOG"}});
  cases.push_back({"TruncatedLastBlock",
                   [] {
                     // The second block is 188 + 703 = 891 bytes long. Keeping 500 leaves its
                     // header whole and 312 bytes of its player.
                     WriteHostFile("DB/GAMES.QDB", GoodDatabase().substr(0, kFirstBlockEnd + 500));
                     WriteHostFile("zrp.cfg", kRebuildConfig);
                   },
                   RebuildStart() + "Runtime error 5: read " + kDbShown + "\n",
                   5,
                   {"DB/GAMES.QDB"}});
  cases.push_back({"TruncatedFirstBlockHeader",
                   [] {
                     // 4 bytes of file header and 96 of the 188 of the first block's header.
                     WriteHostFile("DB/GAMES.QDB", GoodDatabase().substr(0, 100));
                     WriteHostFile("zrp.cfg", kRebuildConfig);
                   },
                   RebuildStart() + "Runtime error 5: read " + kDbShown + "\n",
                   5,
                   {"DB/GAMES.QDB"}});
  cases.push_back({"PlayerCountAbove49",
                   [] {
                     std::string db = GoodDatabase();
                     // The first byte of a block is its player count. This one is in the second
                     // block, hence "game 2" in the message.
                     db[kFirstBlockEnd] = static_cast<char>(200);
                     WriteHostFile("DB/GAMES.QDB", db);
                     WriteHostFile("zrp.cfg", kRebuildConfig);
                   },
                   RebuildStart() + "\nInternal error:\nGames database is damaged: game 2.\n",
                   1,
                   {"DB/GAMES.QDB"}});
  cases.push_back({"SlotNumberAbove48",
                   [] {
                     std::string db = GoodDatabase();
                     // Offset 192 is the first byte of the first player's record, his slot number;
                     // 49 is the lowest value that is refused.
                     db[4 + 188] = static_cast<char>(49);
                     WriteHostFile("DB/GAMES.QDB", db);
                     WriteHostFile("zrp.cfg", kRebuildConfig);
                   },
                   RebuildStart() + "\nInternal error:\nGames database is damaged: game 1.\n",
                   1,
                   {"DB/GAMES.QDB"}});
  cases.push_back(
      {"DatabaseThatIsAFolder",
       [] {
         // The folder takes the database's name, so opening it fails. The list of unchanged files
         // names just the log, as a folder has no bytes to compare.
         fs::create_directories("DB/GAMES.QDB");
         WriteHostFile("zrp.cfg", testing::TextLines({"LOCALDATABASE=TRUE"}, kFlavor));
         WriteHostFile("GAMES.LOG", GoodLog());
       },
       LogRunStart("LocalDatabase=TRUE\n") + "Runtime error 21: open " + kDbShown + "\n",
       21,
       {"GAMES.LOG"}});

  // Logs.
  cases.push_back({"LogWithNulBytesInItsLines",
                   [] {
                     // The length 30 is needed: without it the string would end at the first NUL,
                     // after 23 characters. The 3000 NULs that follow form one long line with the
                     // line end that MessyLog adds.
                     WriteHostFile("GAMES.LOG",
                                   MessyLog(std::string("  0:05 say: Keeper: nul\0here\0\n", 30) +
                                            std::string(3000, '\0')));
                   },
                   LogRunStart("") + kLogRunEnd,
                   0,
                   {},
                   1});
  // A byte 26 in the garbage ends neither build's log: the game with it stays.
  cases.push_back({"LogWithBinaryGarbageBetweenItsLines",
                   [] { WriteHostFile("GAMES.LOG", MessyLog(Garbage(256 * 1024, 7))); },
                   LogRunStart("") + kLogRunEnd,
                   0,
                   {},
                   1});
  cases.push_back({"LogOfGarbageOnly",
                   [] { WriteHostFile("GAMES.LOG", Garbage(1 << 20, 11)); },
                   LogRunStart("") + kLogRunEnd,
                   0,
                   {},
                   0});
  cases.push_back({"LogOfNulBytesOnly",
                   [] { WriteHostFile("GAMES.LOG", std::string(1 << 20, '\0')); },
                   LogRunStart("") + kLogRunEnd,
                   0,
                   {},
                   0});

  // The configuration.
  cases.push_back({"EmptyConfiguration",
                   [] {
                     WriteHostFile("zrp.cfg", "");
                     WriteHostFile("GAMES.LOG", GoodLog());
                   },
                   LogRunStart("") + kLogRunEnd,
                   0,
                   {},
                   1});
  cases.push_back({"ConfigurationOf65535Lines",
                   [] {
                     std::string cfg;
                     // Starts at 1, so it adds 65534 comment lines.
                     for (int i = 1; i < 65535; ++i)
                       cfg += "; comment" + std::string(kFlavor.lineEnd);
                     cfg += "LINKDOCS=FALSE";
                     WriteHostFile("zrp.cfg", cfg);
                     WriteHostFile("GAMES.LOG", GoodLog());
                   },
                   LogRunStart("LINKDOCS=FALSE\n") + kLogRunEnd,
                   0,
                   {},
                   1});
  cases.push_back({"ConfigurationOf70000Lines",
                   [] {
                     std::string cfg;
                     // Comments alone, so it is the number of lines that stops the run, before the
                     // log is touched.
                     for (int i = 0; i < 70000; ++i)
                       cfg += "; comment" + std::string(kFlavor.lineEnd);
                     WriteHostFile("zrp.cfg", cfg);
                     WriteHostFile("GAMES.LOG", GoodLog());
                   },
                   Version() + "Reading Config...\nRuntime error 215\n",
                   215,
                   {"GAMES.LOG"}});
  cases.push_back(
      {"ConfigurationOfOne10MegabyteLine",
       [] {
         WriteHostFile("zrp.cfg",
                       testing::TextLines({"LOGFILE=" + std::string(10 << 20, 'a')}, kFlavor));
       },
       // A name cut to fit would name another file.
       Version() +
           "Reading Config...\nConfig error, line 1:\nLOGFILE line longer than 255 characters!\n",
       78,
       {}});
  // With no valid setting before it, the first line is the one reported.
  cases.push_back({"ConfigurationOfGarbage",
                   [] { WriteHostFile("zrp.cfg", "\x01\x02garbage\xFF"); },
                   Version() + "Reading Config...\nConfig error, line 1:\n"
                               "Can't parse this line. Check for errors!\n",
                   78,
                   {}});
  return cases;
}

// The case names become parts of the test names, so they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BadFiles, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zrp
