// The hints: each case sets up a folder with one mistake, runs the program
// in it and checks the hint lines on the hint stream, the exit code, and that
// standard output is exactly what the program wrote before hints existed.
#include "run/hints.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_file_system.h"
#include "platform/posix_file_system.h"
#include "run/program.h"
#include "test_support.h"

namespace zrp::testing {
namespace {

namespace fs = std::filesystem;

// Named from ZRP_SOURCE_DIR, not from the current folder: RunCase leaves the current folder at the
// scratch folder after each case, and the next case must still find this log.
const fs::path kExampleLog = fs::path(ZRP_SOURCE_DIR) / "example/games.log";

// Seconds.tenths time stamps: the program's reader finds no game in them.
constexpr std::string_view kTenthsLog =
    "0.0 InitGame: \\g_gametype\\0\\mapname\\q3dm17\\sv_hostname\\OSP box\n"
    "0.0 Warmup:\n"
    "6.4 ShutdownGame:\n"
    "10.0 InitGame: \\g_gametype\\0\\mapname\\q3dm6\\sv_hostname\\OSP box\n"
    "12.0 ClientConnect: 0\n"
    "1012.4 Kill: 1022 0 22: <world> killed Ranger by MOD_FALLING 0\n"
    "1100.2 ShutdownGame:\n";

// A Unix time in front of every line: no stamp of the classic reading.
constexpr std::string_view kEpochLog =
    "1337163483|InitGame: \\g_gametype\\0\\mapname\\oa_dm1\\gamename\\baseoa\\\n"
    "1337163490|ClientBegin: 0\n"
    "1337163600|ShutdownGame:\n"
    "1337163601|InitGame: \\g_gametype\\0\\mapname\\oa_dm2\\gamename\\baseoa\\\n"
    "1337163990|ShutdownGame:\n";

// Two games of less than a minute each.
constexpr std::string_view kShortGamesLog =
    "  0:00 InitGame: \\g_gametype\\0\\mapname\\q3dm17\\sv_hostname\\Quick\n"
    "  0:30 ShutdownGame:\n"
    "  1:00 InitGame: \\g_gametype\\0\\mapname\\q3dm6\\sv_hostname\\Quick\n"
    "  1:20 ShutdownGame:\n";

// A game that has not ended yet.
constexpr std::string_view kGameInProgressLog =
    "  0:00 InitGame: \\g_gametype\\0\\mapname\\q3dm17\\sv_hostname\\Live\n"
    "  0:01 ClientConnect: 0\n"
    "  0:02 ClientUserinfoChanged: 0 n\\Ranger\\t\\0\\model\\ranger\n"
    "  0:03 ClientBegin: 0\n"
    "  2:10 Item: 0 weapon_rocketlauncher\n";

// Repeats the wording of kSetupAdvice, which is local to hints.cc and can't be used here. The
// hints are compared character by character, so a change there needs the same change here.
constexpr std::string_view kSetup = "make a working folder with zrp-setup (man zrp-setup)";

// One row of the table: the folder to set up and what the run must give back. The rows are filled
// in by position, so a field added or moved here shifts the values of every row.
struct Case {
  const char* name;
  // Relative to the case's own folder, parents made as needed ("www/LOGS" makes www too). Where a
  // missing folder is the mistake under test, it is left out here.
  std::vector<std::string> dirs;  // folders to make
  // Never nullptr, since RunCase looks at its first character.
  const char* logName;            // where the log goes, "" for none
  // A view that owns nothing: it must point at text that outlives the table, as the constants
  // above do. Because empty means the example log, a row can't ask for a log of no bytes.
  std::string_view log;           // its text; empty: the example log
  // Written as for the Linux build, with LF and "www/"; RunCase respells it for DOS. An empty
  // string is not nullptr: it would make an empty zrp.cfg.
  const char* config;             // zrp.cfg, nullptr for none
  // Expected of both builds.
  int exitCode;
  // The Linux build's exact output; the DOS test doesn't compare it.
  std::string stdOut;
  // Whole lines in the order they are shown. An empty list demands that the run gives no hint at
  // all.
  std::vector<std::string> hints;
};

// What the Linux build prints before it acts on any setting, and so the start of each expected
// output in the table.
const char* const kHead = "VERSION: ZRP_2.12beta_linux-i386\nReading Config...\n";

// Most rows set HTMLOUTPUT=www/, which keeps the site folder warning out: with the site in the
// working folder, a GAMES.LOG there would add it. The log rows follow the counting in AddLogHints:
// kTenthsLog has 2 start lines, both with tenths, and 2 * 2 > 2 names the OSP stamps;
// kShortGamesLog has games of 30 and 20 seconds, so 2 are dropped; kGameInProgressLog has 1 start
// line and nothing dropped, which is no mistake.
std::vector<Case> Cases() {
  // A std::string, because the rows join it to literals with +, which two character pointers don't
  // allow.
  const std::string head = kHead;
  return {
      {"no zrp.cfg and no log",
       {},
       "",
       {},
       nullptr,
       2,
       head + "opening log... \nRuntime error 2: open GAMES.LOG\n",
       {"hint: this folder has no zrp.cfg and no GAMES.LOG: " + std::string(kSetup) +
        ", set LOGFILE in its zrp.cfg, and run zrp there"}},
      {"zrp.cfg without LOGFILE and no log",
       {},
       "",
       {},
       "LOGACTION=NONE\n",
       2,
       head + "LogAction=NONE\nopening log... \nRuntime error 2: open GAMES.LOG\n",
       {"hint: zrp.cfg has no LOGFILE line and there is no GAMES.LOG here: add "
        "LOGFILE=/path/to/games.log to zrp.cfg"}},
      {"no LOGS folder",
       {},
       "GAMES.LOG",
       {},
       nullptr,
       2,
       head + "opening log... done\nRuntime error 2: create ./LOGS/00000001.LOG\n",
       {"hint: the folder ./LOGS is missing (the pages go there): make it, or " +
            std::string(kSetup),
        "warning: the site folder also holds the log; a web server pointed at it publishes it"}},
      {"no DB folder (WARNEXITCODE keeps a failure's code)",
       {"www/LOGS"},
       "GAMES.LOG",
       {},
       "LOCALDATABASE=TRUE\nHTMLOUTPUT=www/\nWARNEXITCODE=TRUE\n",
       2,
       head + "LocalDatabase=TRUE\nHTMLOUTPUT=www/\nWARNEXITCODE=TRUE\nopening log... done\n"
              "Creating Game Database....\nRuntime error 2: create DB/GAMES.QDB\n",
       {"hint: the folder DB is missing (the games database goes there): make it, or " +
        std::string(kSetup)}},
      {"CR LF zrp.cfg, a switch",
       {"www/LOGS"},
       "GAMES.LOG",
       {},
       "HTMLOUTPUT=www/\nLOCALDATABASE=TRUE\r\n",
       78,
       head + "HTMLOUTPUT=www/\nConfig error, line 2:\nValues TRUE and FALSE allowed!\n",
       {"hint: line 2 of zrp.cfg ends in a CR (the file was saved with CR LF line ends), which "
        "becomes part of its value: convert the file with sed -i 's/\\r$//' zrp.cfg"}},
      {"CR LF zrp.cfg, a file name",
       {"www/LOGS"},
       "games.log",
       {},
       "HTMLOUTPUT=www/\r\nLOGFILE=games.log\r\n",
       1,
       head + "HTMLOUTPUT=www/\r/\nNo logfile found.\nLogFile=games.log\r\n\nInternal error:\n"
              "Nothing to do...\n",
       {"hint: line 1 of zrp.cfg ends in a CR (the file was saved with CR LF line ends), which "
        "becomes part of its value: convert the file with sed -i 's/\\r$//' zrp.cfg"}},
      {"LOGFILE names no file, database on",
       {"www/LOGS", "DB"},
       "",
       {},
       "LOGFILE=incoming.log\nLOCALDATABASE=TRUE\nHTMLOUTPUT=www/\nWARNEXITCODE=TRUE\n",
       kHintExit,
       head + "No logfile found.\nLogFile=incoming.log\nLocalDatabase=TRUE\nHTMLOUTPUT=www/\n"
              "WARNEXITCODE=TRUE\nWriting STATS from GDB...\nCreating Game Database....\n"
              "Building game index...\nBuilding overall game statistics...\nfinished.\n",
       {"hint: LOGFILE=incoming.log names no file, so no games were read: only the site was "
        "rebuilt"}},
      {"seconds.tenths stamps",
       {"www/LOGS"},
       "GAMES.LOG",
       kTenthsLog,
       "HTMLOUTPUT=www/\n",
       0,
       head + "HTMLOUTPUT=www/\nopening log... done\nLogFile parsed...\nBuilding game index...\n"
              "Building overall game statistics...\ncreating processed logs directory...\n"
              "finished.\n",
       {"hint: the log has 2 game start lines but no game was kept (0 dropped as shorter than "
        "one minute, which LOGZEROTIMES=TRUE keeps); its time stamps look like OSP's "
        "(seconds.tenths, as in \"1012.4 InitGame:\"), which LOGDIALECT=AUTO reads"}},
      {"a Unix time prefix",
       {"www/LOGS"},
       "GAMES.LOG",
       kEpochLog,
       "HTMLOUTPUT=www/\n",
       0,
       head + "HTMLOUTPUT=www/\nopening log... done\nLogFile parsed...\nBuilding game index...\n"
              "Building overall game statistics...\ncreating processed logs directory...\n"
              "finished.\n",
       {"hint: the log has 2 game start lines but no game was kept (0 dropped as shorter than "
        "one minute, which LOGZEROTIMES=TRUE keeps); its lines begin with a Unix time (as in "
        "\"1337165097|InitGame:\"), which LOGDIALECT=AUTO reads"}},
      {"seconds.tenths stamps with LOGDIALECT=AUTO: its game is read, no hint",
       {"www/LOGS"},
       "GAMES.LOG",
       kTenthsLog,
       "HTMLOUTPUT=www/\nLOGDIALECT=AUTO\n",
       0,
       head + "HTMLOUTPUT=www/\nLogDialect=AUTO\nopening log... done\nLogFile parsed...\n"
              "Building game index...\nBuilding overall game statistics...\n"
              "creating processed logs directory...\nfinished.\n",
       {}},
      {"only games shorter than a minute",
       {"www/LOGS"},
       "GAMES.LOG",
       kShortGamesLog,
       "HTMLOUTPUT=www/\nWARNEXITCODE=TRUE\n",
       kHintExit,
       head + "HTMLOUTPUT=www/\nWARNEXITCODE=TRUE\nopening log... done\nLogFile parsed...\n"
              "Building game index...\nBuilding overall game statistics...\n"
              "creating processed logs directory...\nfinished.\n",
       {"hint: the log has 2 game start lines but no game was kept (2 dropped as shorter than "
        "one minute, which LOGZEROTIMES=TRUE keeps)"}},
      {"one game still being played: no hint",
       {"www/LOGS"},
       "GAMES.LOG",
       kGameInProgressLog,
       "HTMLOUTPUT=www/\nLOGACTION=NONE\n",
       0,
       head + "HTMLOUTPUT=www/\nLogAction=NONE\nopening log... done\nLogFile parsed...\n"
              "Building game index...\nBuilding overall game statistics...\nfinished.\n",
       {}},
      {"LOGACTION=NONE with the database",
       {"www/LOGS", "DB"},
       "GAMES.LOG",
       {},
       "HTMLOUTPUT=www/\nLOCALDATABASE=TRUE\nLOGACTION=NONE\n",
       0,
       head + "HTMLOUTPUT=www/\nLocalDatabase=TRUE\nLogAction=NONE\nopening log... done\n"
              "Creating Game Database....\nLogFile parsed...\nWriting STATS from GDB...\n"
              "Building game index...\nBuilding overall game statistics...\nfinished.\n",
       {"hint: LOGACTION=NONE with LOCALDATABASE=TRUE stores the same games again on every run: "
        "use MOVE or KILL, or FOLLOWLOG to leave the log in place"}},
      {"site folder holds the database and the log",
       {"LOGS", "DB"},
       "GAMES.LOG",
       {},
       "LOCALDATABASE=TRUE\nLOGACTION=NONE\n",
       0,
       head + "LocalDatabase=TRUE\nLogAction=NONE\nopening log... done\n"
              "Creating Game Database....\nLogFile parsed...\nWriting STATS from GDB...\n"
              "Building game index...\nBuilding overall game statistics...\nfinished.\n",
       {"hint: LOGACTION=NONE with LOCALDATABASE=TRUE stores the same games again on every run: "
        "use MOVE or KILL, or FOLLOWLOG to leave the log in place",
        "warning: the site folder also holds the database and the log; a web server pointed at "
        "it publishes them"}},
      {"site folder holds the database",
       {"LOGS", "DB"},
       "GAMES.LOG",
       {},
       "LOCALDATABASE=TRUE\nLOGACTION=KILL\n",
       0,
       head + "LocalDatabase=TRUE\nLogAction=KILL\nopening log... done\n"
              "Creating Game Database....\nLogFile parsed...\nWriting STATS from GDB...\n"
              "Building game index...\nBuilding overall game statistics...\nfinished.\n",
       {"warning: the site folder also holds the database; a web server pointed at it "
        "publishes it"}},
      {"a working folder as zrp-setup makes it: no hint",
       {"www/LOGS", "DB"},
       "incoming.log",
       {},
       "LOGFILE=incoming.log\nHTMLOUTPUT=www/\nLOCALDATABASE=TRUE\nWARNEXITCODE=TRUE\n",
       0,
       head + "LogFile=incoming.log\nHTMLOUTPUT=www/\nLocalDatabase=TRUE\nWARNEXITCODE=TRUE\n"
              "opening log... done\nCreating Game Database....\nLogFile parsed...\n"
              "creating processed logs directory...\nWriting STATS from GDB...\n"
              "Building game index...\nBuilding overall game statistics...\nfinished.\n",
       {}},
  };
}

// Splits the hint stream into lines without their "\n". Empty text gives an empty list, not one
// empty line, so it equals the list of a case without hints.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Replaces from left to right. `from` must not be empty: an empty text is found at every position
// and the loop would not end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, since `to` may contain `from`. With "\n" to
  // "\r\n", "a\n" matches at 1, becomes "a\r\n", and the search resumes at 3, the end; resuming at
  // 1 would find the same "\n" again without end.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Runs the whole program inside the test process, with its streams, clock and file system passed
// in. The current folder belongs to the process, so cases must run one after another.
class HintsTest : public ScratchDir {
 protected:
  // Standard output and the hints are kept apart, so that a test can tell when a hint lands in the
  // wrong stream.
  struct Outcome {
    int exitCode;
    std::string stdOut;
    std::string hints;
  };

  // Sets up `c` in a folder of its own and runs the program there by `flavor`.
  Outcome RunCase(const Case& c, const Flavor& flavor, int index) {
    // A folder for each index: a database or a processed log left by one case would change the
    // hints of the next. The limit test builds the same path to put its database there first.
    const fs::path work = dir() / ("case" + std::to_string(index));
    // Leaves a folder that exists as it is, so a DB/GAMES.QDB written before the call survives.
    fs::create_directories(work);
    for (const std::string& sub : c.dirs) fs::create_directories(work / sub);
    if (*c.logName) {
      // Written afresh for each case, since a run may move or delete its log, depending on
      // LOGACTION.
      WriteHostFile(work / c.logName,
                    c.log.empty() ? ReadHostFile(kExampleLog) : std::string(c.log));
    }
    if (c.config) {
      std::string config = c.config;
      // "HTMLOUTPUT=www/\n" becomes "HTMLOUTPUT=www\" with CR LF. A config that already has CR LF
      // would end up with two CRs; the DOS test skips those cases.
      if (flavor.dos) {
        // The DOS build's own zrp.cfg: CR LF line ends, "\" in paths.
        config = ReplaceAll(ReplaceAll(config, "\n", "\r\n"), "www/", "www\\");
      }
      WriteHostFile(work / "zrp.cfg", config);
    }
    // The program opens zrp.cfg, DB and a relative LOGFILE by names without a folder, so it has to
    // start inside the case's folder.
    fs::current_path(work);
    // Declared before the DOS file system, which is built on top of it, so that it is also
    // destroyed after it.
    PosixFileSystem host;
    DosFileSystem dos(host);
    std::ostringstream out;
    // A stream of its own for the hints, in place of standard error.
    std::ostringstream hints;
    Console console(out, nullptr, &hints);
    // A fixed time, so that nothing the run writes depends on the day of the test.
    FixedClock clock(LocalTime{2002, 12, 5, 14, 7});
    // The cast gives both arms of the choice the common type FileSystem; the two classes have no
    // common type by themselves.
    Platform platform{flavor, flavor.dos ? static_cast<FileSystem&>(dos) : host, console, clock};
    const int code = RunMain(platform);
    // Steps out again before the results are returned, so that no later case starts in this one's
    // folder.
    fs::current_path(dir());
    return {code, out.str(), hints.str()};
  }
};

// The Linux build is held to the table in full: output, hints and exit code. Expectations that
// fail don't end the loop, so one run reports every case that is wrong.
TEST_F(HintsTest, EachMistakeGetsItsHintAndStandardOutputStaysAsItWas) {
  const std::vector<Case> cases = Cases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Puts the case's name into each failure message; the lines below are the same for all cases.
    SCOPED_TRACE(c.name);
    const Outcome got = RunCase(c, Flavor::Linux(), static_cast<int>(i));
    EXPECT_EQ(got.stdOut, c.stdOut);
    // Compares whole lists, so a hint too many, one missing or two in the wrong order fails as
    // well.
    EXPECT_EQ(SplitLines(got.hints), c.hints);
    // Covers WARNEXITCODE=TRUE both ways: a finished run with a hint turns 0 into kHintExit, while
    // the run without a DB folder keeps its 2.
    EXPECT_EQ(got.exitCode, c.exitCode);
  }
}

// The DOS build gives the same hints (spelling its paths its own way, its
// settings in capitals); the
// CR LF hint is the Linux build's alone, since CR LF is the DOS build's own.
TEST_F(HintsTest, DosBuildGivesTheSameHints) {
  const std::vector<Case> cases = Cases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Chosen by the start of the name, so a new case about CR LF must have a name that begins this
    // way.
    if (std::string_view(c.name).starts_with("CR LF")) continue;
    SCOPED_TRACE(c.name);
    const Outcome got = RunCase(c, Flavor::Dos(), static_cast<int>(i));
    std::vector<std::string> want = c.hints;
    for (std::string& hint : want) {
      // Only the expected text is respelled here; the program makes its own capitals from the same
      // zrp.cfg. "LOGFILE=incoming.log names no file" is thus expected as "LOGFILE=INCOMING.LOG
      // names no file".
      hint = ReplaceAll(ReplaceAll(hint, "./LOGS", ".\\LOGS"), "incoming.log", "INCOMING.LOG");
    }
    EXPECT_EQ(SplitLines(got.hints), want);
    EXPECT_EQ(got.exitCode, c.exitCode);
    // The table has no DOS output to compare with, so this checks only that no hint went to
    // standard output.
    EXPECT_EQ(got.stdOut.find("hint:"), std::string::npos);
  }
}

// From 60,000 stored games on, every run with the database says how many
// more it can take, also the run that stops because none fit. The databases
// here are only a header: a run that must walk their blocks stops at the
// first, which is all the same to the hint.
TEST_F(HintsTest, TheGamesDatabaseNearItsLimitSaysHowManyGamesAreLeft) {
  // A count to put into the database header, and the hints it must bring.
  struct Limit {
    unsigned count;
    std::vector<std::string> hints;
  };
  // Both sides of the threshold and the end of the range: 59999 is still silent, 60000 is the
  // first to warn with 65535 - 60000 = 5535 left, and 65535 leaves 0.
  const std::vector<Limit> limits = {
      {59999, {}},
      {60000,
       {"hint: the games database holds 60000 of the 65535 games it can hold: 5535 more, then "
        "every run stops with \"Games database is full\""}},
      {65535,
       {"hint: the games database holds 65535 of the 65535 games it can hold: 0 more, then "
        "every run stops with \"Games database is full\""}},
  };
  // Counts on through both builds, so that each run has a folder, and so a database, of its own.
  int index = 100;
  for (const Flavor* flavor : kBothFlavors) {
    for (const Limit& limit : limits) {
      SCOPED_TRACE(std::to_string(limit.count) + (flavor->dos ? " (DOS build)" : ""));
      // Must be the path that RunCase makes from the same index; otherwise the run would not see
      // the prepared database.
      const fs::path work = dir() / ("case" + std::to_string(index));
      // Four bytes, the count in the last two with the low byte first: 60000 is 0xEA60, stored as
      // 0x60, 0xEA. A braced list keeps the zero byte, at which a C string would end.
      const std::string header = {static_cast<char>(210), 0, static_cast<char>(limit.count & 0xFF),
                                  static_cast<char>(limit.count >> 8)};
      // Before RunCase, because the run takes the count from the file it finds there.
      WriteHostFile(work / "DB" / "GAMES.QDB", header);
      // Only the folders, the log and the config matter here; the expectations stay blank and the
      // exit code goes unchecked. LOGACTION=KILL and HTMLOUTPUT=www/ keep the hint about
      // LOGACTION=NONE and the site folder warning away, leaving the limit hint alone.
      const Case c{"",
                   {"DB", "www/LOGS"},
                   "GAMES.LOG",
                   {},
                   "LOCALDATABASE=TRUE\nHTMLOUTPUT=www/\nLOGACTION=KILL\n",
                   0,
                   "",
                   {}};
      // The index moves on only here, after the header was written under the same number.
      const Outcome got = RunCase(c, *flavor, index++);
      EXPECT_EQ(SplitLines(got.hints), limit.hints);
      // With the count at its maximum not one game fits, so the run must also stop with the
      // message that the hint quotes.
      if (limit.count == 65535) {
        EXPECT_NE(got.stdOut.find("Games database is full (65535 games)."), std::string::npos)
            << got.stdOut;
      }
    }
  }
}

}  // namespace
}  // namespace zrp::testing
