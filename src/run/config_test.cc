#include "run/config.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "fault_file_system.h"
#include "platform/run_stop.h"
#include "store/pg_db.h"
#include "test_support.h"

namespace zrp {
namespace {

using testing::FaultFileSystem;
using testing::FileOp;
using testing::ScratchDir;
using testing::TestPlatform;
using testing::WriteHostFile;

class ConfigTest : public ScratchDir {
 protected:
  // Reads `text` as zrp.cfg with the rules of `flavor`; returns the console.
  std::string Read(const std::string& text, const Flavor& flavor = Flavor::Linux()) {
    WriteHostFile("zrp.cfg", text);
    platform_ = std::make_unique<TestPlatform>(flavor);
    ctx_ = std::make_unique<RunContext>(platform_->platform());
    ReadConfig(*ctx_);
    return platform_->output();
  }
  // The config error a text gives: its console lines and exit code.
  std::string Error(const std::string& text, const Flavor& flavor = Flavor::Linux()) {
    try {
      // Read stores the platform and context before ReadConfig can throw, so after an error
      // settings() and the console output still show what was taken ahead of the faulty line.
      Read(text, flavor);
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.exit_code(), 78);
      std::string lines;
      for (const auto& line : stop.lines()) lines += line + "\n";
      return lines;
    }
    // Reached when the text was taken without an error. The failure is recorded without ending the
    // test, and the empty string then fails the caller's comparison too.
    ADD_FAILURE() << "no config error for " << text;
    return "";
  }
  const Settings& settings() const { return ctx_->settings; }

  // Declared before ctx_ and so destroyed after it, because the context is built on this platform.
  std::unique_ptr<TestPlatform> platform_;
  std::unique_ptr<RunContext> ctx_;
};

TEST_F(ConfigTest, MissingFileKeepsTheDefaults) {
  platform_ = std::make_unique<TestPlatform>(Flavor::Linux());
  ctx_ = std::make_unique<RunContext>(platform_->platform());
  ReadConfig(*ctx_);
  EXPECT_EQ(platform_->output(), "");
  EXPECT_EQ(settings().logFile, "GAMES.LOG");
  EXPECT_EQ(settings().htmlOutput, "./");
  EXPECT_EQ(settings().logAction, "MOVE");
  EXPECT_TRUE(settings().linkDocs);
  EXPECT_FALSE(settings().localDatabase || settings().logMissing);
}

TEST_F(ConfigTest, OnlyAMissingFileOrAFolderKeepsTheDefaults) {
  // A folder in the file's place holds no settings that could be missed, so ReadConfig goes on
  // with the defaults and prints nothing.
  std::filesystem::create_directory("zrp.cfg");
  platform_ = std::make_unique<TestPlatform>(Flavor::Linux());
  ctx_ = std::make_unique<RunContext>(platform_->platform());
  ReadConfig(*ctx_);
  EXPECT_EQ(platform_->output(), "");
  std::filesystem::remove("zrp.cfg");

  // A file that is there but cannot be read is no reason to run without it.
  WriteHostFile("zrp.cfg", "LOCALDATABASE=TRUE\n");
  PosixFileSystem host;
  FaultFileSystem fault(host);
  // The injected failure gives EACCES whatever user runs the test; taking away the file's
  // permissions would not stop root from opening it.
  fault.FailNth(1, EACCES, {FileOp::kOpen});
  std::ostringstream out;
  Console console(out);
  FixedClock clock(LocalTime{});
  RunContext ctx(Platform{Flavor::Linux(), fault, console, clock});
  try {
    ReadConfig(ctx);
    FAIL() << "no file error";
  } catch (const RunStop& stop) {
    // 13 is the value of EACCES on Linux, and the exit code carries the same number.
    EXPECT_EQ(stop.lines(), std::vector<std::string>{"Runtime error 13: open zrp.cfg"});
    EXPECT_EQ(stop.exit_code(), EACCES);
  }
}

TEST_F(ConfigTest, EveryKeyIsEchoedAndTheLastLineCountsToo) {
  WriteHostFile("server.log", std::string(200, 'x'));
  std::string out = Read(
      "LOGZEROTIMES=TRUE\nLOGFILE=server.log\nPROCESSCHATLOGS=TRUE\nHTMLOUTPUT=site\n"
      "; a comment\n\nLOCALDATABASE=TRUE\nLOGACTION=KILL\nLINKDOCS=FALSE\nWARNEXITCODE=TRUE\n"
      "LINKLEVELSHOTS=TRUE");
  EXPECT_EQ(out,
            "LogZeroTimes=TRUE\nLogFile=server.log\nProcessChatLogs=TRUE\nHTMLOUTPUT=site/\n"
            "LocalDatabase=TRUE\nLogAction=KILL\nLINKDOCS=FALSE\nWARNEXITCODE=TRUE\n"
            "LINKLEVELSHOTS=TRUE\n");
  EXPECT_TRUE(settings().logZeroTimes && settings().processChatLogs && settings().localDatabase &&
              settings().linkLevelShots && settings().warnExitCode);
  EXPECT_FALSE(settings().linkDocs || settings().logMissing);
  EXPECT_EQ(settings().logFile, "server.log");
  EXPECT_EQ(settings().htmlOutput, "site/");
  EXPECT_EQ(settings().logAction, "KILL");
}

TEST_F(ConfigTest, BooleansMoveOneWayOnly) {
  Read("LOCALDATABASE=TRUE\nLOCALDATABASE=FALSE\nLINKDOCS=TRUE\n");
  EXPECT_TRUE(settings().localDatabase);
  EXPECT_TRUE(settings().linkDocs);
}

TEST_F(ConfigTest, KeysAreFoundAnywhereInTestOrder) {
  std::string out = Read("junk LOGFILE=LOGZEROTIMES=TRUE\nxxLOGACTION=NONE\n");
  EXPECT_EQ(out, "LogZeroTimes=TRUE\nLogAction=NONE\n");
  EXPECT_TRUE(settings().logZeroTimes);
  EXPECT_EQ(settings().logFile, "GAMES.LOG");
}

TEST_F(ConfigTest, HtmlOutputDirectoryRule) {
  struct Case {
    const Flavor* flavor;
    const char* line;
    const char* echo;
    const char* value;
  } cases[] = {
      {&Flavor::Linux(), "HTMLOUTPUT=.\n", "HTMLOUTPUT=./\n", ""},
      {&Flavor::Linux(), "HTMLOUTPUT=\n", "HTMLOUTPUT=/\n", "/"},
      {&Flavor::Linux(), "HTMLOUTPUT=/srv/www/\n", "HTMLOUTPUT=/srv/www/\n", "/srv/www/"},
      {&Flavor::Dos(), "htmloutput=.\r\n", "HTMLOUTPUT=.\\\n", ""},
      {&Flavor::Dos(), "HTMLOUTPUT=c:\\www\r\n", "HTMLOUTPUT=C:\\WWW\\\n", "C:\\WWW\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.line, *c.flavor), c.echo) << c.line;
    EXPECT_EQ(settings().htmlOutput, c.value) << c.line;
  }
}

TEST_F(ConfigTest, LogFileTest) {
  WriteHostFile("short.log", std::string(100, 'x'));
  WriteHostFile("good.log", std::string(128, 'x'));
  EXPECT_EQ(Read("LOGFILE=short.log\n"), "LogFile=short.log\n");
  EXPECT_TRUE(settings().logMissing);
  EXPECT_EQ(Read("LOGFILE=none.log\nLOGFILE=good.log\n"),
            "No logfile found.\nLogFile=none.log\nLogFile=good.log\n");
  EXPECT_TRUE(settings().logMissing);  // once set, it stays set
  EXPECT_EQ(settings().logFile, "good.log");
  std::filesystem::create_directory("adir");
  EXPECT_EQ(Read("LOGFILE=adir\n"), "No logfile found.\nLogFile=adir\n");
  EXPECT_EQ(Read("LOGFILE=good.log\n"), "LogFile=good.log\n");
  EXPECT_FALSE(settings().logMissing);
}

// A LOGFILE line cut to 255 characters would name another file (here one
// that exists, a log the line does not mean): a config error instead.
TEST_F(ConfigTest, ALogFileLineLongerThan255CharactersIsAnError) {
  const std::string cut(255 - 8, 'a');
  WriteHostFile(cut, std::string(200, 'x'));
  EXPECT_EQ(Error("LINKDOCS=FALSE\nLOGFILE=" + cut + "b.log\n"),
            "Config error, line 2:\nLOGFILE line longer than 255 characters!\n");
  EXPECT_EQ(Error("logfile=" + cut + "b.log\r\n", Flavor::Dos()),
            "Config error, line 1:\nLOGFILE line longer than 255 characters!\n");
  // 255 characters are fine.
  EXPECT_EQ(Read("LOGFILE=" + cut + "\n"), "LogFile=" + cut + "\n");
  EXPECT_FALSE(settings().logMissing);
}

TEST_F(ConfigTest, DosBuildUpperCasesLinesAndReadsCrLf) {
  WriteHostFile("GAMES.LOG", std::string(300, 'x'));
  std::string out = Read("localdatabase=true\r\nlogfile=games.log\r\n", Flavor::Dos());
  EXPECT_EQ(out, "LocalDatabase=TRUE\nLogFile=GAMES.LOG\n");
  EXPECT_TRUE(settings().localDatabase);
  EXPECT_FALSE(settings().logMissing);
}

TEST_F(ConfigTest, LinuxBuildTakesACarriageReturnAsPartOfTheValue) {
  EXPECT_EQ(Error("LOCALDATABASE=TRUE\r\n"),
            "Config error, line 1:\nValues TRUE and FALSE allowed!\n");
  EXPECT_EQ(Error("localdatabase=TRUE\n"),
            "Config error, line 1:\nCan't parse this line. Check for errors!\n");
}

TEST_F(ConfigTest, ErrorsNameTheirLine) {
  EXPECT_EQ(Error("; one\n\nLOGZEROTIMES=TRUE \n"),
            "Config error, line 3:\nValues TRUE and FALSE allowed!\n");
  EXPECT_EQ(Error("LOGACTION=move\n"),
            "Config error, line 1:\nValues MOVE, KILL or NONE allowed!\n");
  EXPECT_EQ(Error("   \n"), "Config error, line 1:\nCan't parse this line. Check for errors!\n");
  EXPECT_EQ(Error(" ; comment\n"),
            "Config error, line 1:\nCan't parse this line. Check for errors!\n");
  // Settings before the faulty line are taken and echoed; nothing after it is read.
  EXPECT_EQ(Error("LINKDOCS=FALSE\nBAD\nLOCALDATABASE=TRUE\n"),
            "Config error, line 2:\nCan't parse this line. Check for errors!\n");
  EXPECT_EQ(platform_->output(), "LINKDOCS=FALSE\n");
  EXPECT_FALSE(settings().localDatabase);
}

TEST_F(ConfigTest, UnterminatedLastLineIsALineAndAnEmptyOneIsNone) {
  Read("LOCALDATABASE=TRUE\nLOGACTION=KILL");
  EXPECT_EQ(settings().logAction, "KILL");
  EXPECT_EQ(Read("LOGACTION=KILL\n"), "LogAction=KILL\n");
}

TEST_F(ConfigTest, SiteStyleAndRankings) {
  EXPECT_EQ(Read(""), "");
  EXPECT_EQ(settings().siteStyle, "CLASSIC");
  EXPECT_EQ(settings().rankMinGames, 10);
  EXPECT_FALSE(settings().rankBots);
  EXPECT_EQ(
      Read("LOCALDATABASE=TRUE\nSQLDATABASE=TRUE\nSITESTYLE=MODERN\nRANKMINGAMES=3\n"
           "RANKBOTS=TRUE\n"),
      "LocalDatabase=TRUE\nSQLDatabase=TRUE\nSiteStyle=MODERN\nRankMinGames=3\nRankBots=TRUE\n");
  EXPECT_EQ(settings().siteStyle, "MODERN");
  EXPECT_EQ(settings().rankMinGames, 3);
  EXPECT_TRUE(settings().rankBots);
  Read("SITESTYLE=CLASSIC\n");
  EXPECT_EQ(settings().siteStyle, "CLASSIC");
  EXPECT_EQ(Read("sitestyle=modern\r\nlocaldatabase=true\r\nsqldatabase=true\r\n", Flavor::Dos()),
            "SiteStyle=MODERN\nLocalDatabase=TRUE\nSQLDatabase=TRUE\n");

  EXPECT_EQ(Error("SITESTYLE=modern\n"),
            "Config error, line 1:\nValues CLASSIC and MODERN allowed!\n");
  EXPECT_EQ(Error("SITESTYLE=\n"), "Config error, line 1:\nValues CLASSIC and MODERN allowed!\n");
  EXPECT_EQ(Error(";\nSITESTYLE=MODERN\nLOCALDATABASE=TRUE\n"),
            "Config error, line 2:\nSITESTYLE=MODERN needs SQLDATABASE=TRUE!\n");
  for (const char* bad :
       {"RANKMINGAMES=-1\n", "RANKMINGAMES=65536\n", "RANKMINGAMES=ten\n", "RANKMINGAMES=\n"}) {
    EXPECT_EQ(Error(bad), "Config error, line 1:\nValues 0 to 65535 allowed!\n") << bad;
  }
  EXPECT_EQ(settings().minHumans, 2);
  EXPECT_EQ(Read("MINHUMANS=0\n"), "MinHumans=0\n");
  EXPECT_EQ(settings().minHumans, 0);
  EXPECT_EQ(Read("MINHUMANS=64\n"), "MinHumans=64\n");
  EXPECT_EQ(settings().minHumans, 64);
  for (const char* bad : {"MINHUMANS=-1\n", "MINHUMANS=65\n", "MINHUMANS=two\n", "MINHUMANS=\n"}) {
    EXPECT_EQ(Error(bad), "Config error, line 1:\nValues 0 to 64 allowed!\n") << bad;
  }
}

// The server's key and a store shared by several folders: the key is a
// plain name, the store an SQLite file that needs the store turned on, and
// a connection string (which may hold a password) is neither taken nor
// echoed.
TEST_F(ConfigTest, ServerKeyAndSharedStore) {
  EXPECT_EQ(Read(""), "");
  EXPECT_EQ(settings().serverKey, "");
  EXPECT_EQ(settings().storePath, "");
  EXPECT_EQ(Read("LOCALDATABASE=TRUE\nSQLDATABASE=TRUE\nSERVERKEY=ctf-2_eu\n"
                 "STORE=/srv/zrp/STORE.DB\n"),
            "LocalDatabase=TRUE\nSQLDatabase=TRUE\nServerKey=ctf-2_eu\n"
            "Store=/srv/zrp/STORE.DB\n");
  EXPECT_EQ(settings().serverKey, "ctf-2_eu");
  EXPECT_EQ(settings().serverKeyLine, 3u);
  EXPECT_EQ(settings().storePath, "/srv/zrp/STORE.DB");

  const std::string key =
      "Config error, line 1:\nSERVERKEY: 1 to 64 letters, digits, - and _ allowed!\n";
  for (const std::string& bad : std::vector<std::string>{
           "SERVERKEY=\n", "SERVERKEY=two words\n", "SERVERKEY=a/b\n", "SERVERKEY=caf\xc3\xa9\n",
           "SERVERKEY=" + std::string(65, 'k') + "\n"}) {
    EXPECT_EQ(Error(bad), key) << bad;
  }
  EXPECT_EQ(Error("STORE=\n"), "Config error, line 1:\nSTORE= needs the store's file!\n");
  EXPECT_EQ(Error("LOCALDATABASE=TRUE\nSTORE=../S.DB\n"),
            "Config error, line 2:\nSTORE= needs SQLDATABASE=TRUE!\n");
  for (const char* server :
       {"STORE=postgresql://zrp:secret@db.example/zrp\n", "STORE=host=db password=secret\n"}) {
    const std::string error = Error(server);
    EXPECT_EQ(error,
              "Config error, line 1:\nSTORE= gives a password: put it in ~/.pgpass (or "
              "PGPASSFILE, PGPASSWORD)!\n");
    EXPECT_EQ(platform_->output().find("secret"), std::string::npos);
  }
  EXPECT_EQ(Error("STORE=mysql://db/zrp\n"),
            "Config error, line 1:\nSTORE= names an SQLite file or a postgresql:// database!\n");
  // A database without a password: the build with PostgreSQL takes it, the
  // others say that they have none.
  for (const char* server : {"postgresql://zrp@db.example/stats", "postgres://db/stats",
                             "host=/run/postgresql dbname=stats"}) {
    const std::string line = "LOCALDATABASE=TRUE\nSQLDATABASE=TRUE\nSTORE=" + std::string(server);
    if (store::PostgresBuilt()) {
      EXPECT_EQ(Read(line + "\n"),
                "LocalDatabase=TRUE\nSQLDatabase=TRUE\nStore=" + std::string(server) + "\n");
      EXPECT_EQ(settings().storePath, server);
    } else {
      EXPECT_EQ(Error(line + "\n"),
                "Config error, line 3:\nSTORE= names a PostgreSQL database; this program is "
                "built without PostgreSQL!\n");
    }
  }
}

// The line counter holds 16 bits, so 65,535 lines fit and the next one would make it 65,536, which
// stops the run with error 215. Comment lines are enough for this, as the counter moves before
// they are skipped.
TEST_F(ConfigTest, The65536thLineOverflows) {
  std::string text;
  for (int i = 0; i < 65536; ++i) text += ";\n";
  try {
    Read(text);
    FAIL() << "no overflow";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.exit_code(), 215);
    EXPECT_EQ(stop.lines().back(), "Runtime error 215");
  }
}

}  // namespace
}  // namespace zrp

namespace zrp {
namespace {

class FollowConfigTest : public testing::ScratchDir {
 protected:
  // The config error of `text`, or "" when it is taken.
  std::string Outcome(const std::string& text, Settings* settings = nullptr) {
    testing::WriteHostFile("zrp.cfg", text);
    testing::TestPlatform platform(Flavor::Linux());
    RunContext ctx(platform.platform());
    try {
      ReadConfig(ctx);
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.exit_code(), 78);
      // Joins the heading that names the line and the first line of the message, so that one
      // string shows both.
      return stop.lines()[0] + " " + stop.lines()[1];
    }
    // The context ends with this call, so the settings are copied out. After an error the caller's
    // object stays as it was.
    if (settings) *settings = ctx.settings;
    return "";
  }
};

TEST_F(FollowConfigTest, FollowingNeedsTheDatabaseAndKeepsTheLog) {
  Settings s;
  EXPECT_EQ(Outcome("LOCALDATABASE=TRUE\nFOLLOWLOG=TRUE\n", &s), "");
  EXPECT_TRUE(s.followLog);
  EXPECT_EQ(s.logAction, "NONE");
  EXPECT_EQ(Outcome("FOLLOWLOG=TRUE\nLOGACTION=NONE\nLOCALDATABASE=TRUE\n", &s), "");
  EXPECT_EQ(s.logAction, "NONE");
  EXPECT_EQ(Outcome("FOLLOWLOG=FALSE\n", &s), "");
  EXPECT_FALSE(s.followLog);
  EXPECT_EQ(s.logAction, "MOVE");

  const struct {
    const char* text;
    const char* error;
  } kRefused[] = {
      {"FOLLOWLOG=TRUE\n",
       "Config error, line 1: FOLLOWLOG=TRUE needs LOCALDATABASE=TRUE: each run reads only the "
       "new part of the log, and the games database keeps the games of the runs before."},
      {"LOCALDATABASE=FALSE\n\nFOLLOWLOG=TRUE\n", "Config error, line 3: FOLLOWLOG=TRUE needs"},
      {"LOCALDATABASE=TRUE\nLOGACTION=MOVE\nFOLLOWLOG=TRUE\n",
       "Config error, line 2: FOLLOWLOG=TRUE keeps the log where it is: use LOGACTION=NONE, or "
       "leave the LOGACTION line out."},
      {"FOLLOWLOG=TRUE\nLOCALDATABASE=TRUE\nLOGACTION=KILL\n",
       "Config error, line 3: FOLLOWLOG=TRUE keeps the log"},
      {"FOLLOWLOG=YES\n", "Config error, line 1: Values TRUE and FALSE allowed!"},
  };
  for (const auto& c : kRefused) {
    EXPECT_TRUE(Outcome(c.text).starts_with(c.error)) << c.text << "\n" << Outcome(c.text);
  }
  // Following also skips the lines that no parser can read.
  ASSERT_EQ(Outcome("LOCALDATABASE=TRUE\nFOLLOWLOG=TRUE\n", &s), "");
  EXPECT_TRUE(s.skipUnreadableLines);
}

TEST_F(ConfigTest, LogDialectNamesOneOfFiveReadings) {
  Read("LOGZEROTIMES=TRUE\n");
  EXPECT_EQ(settings().logDialect, LogDialect::kBaseq3);
  struct Case {
    const char* value;
    LogDialect dialect;
  } cases[] = {{"BASEQ3", LogDialect::kBaseq3},
               {"OSP", LogDialect::kOsp},
               {"CPMA", LogDialect::kCpma},
               {"OPENARENA", LogDialect::kOpenArena},
               {"AUTO", LogDialect::kAuto}};
  for (const auto& c : cases) {
    EXPECT_EQ(Read(std::string("LOGDIALECT=") + c.value + "\n"),
              std::string("LogDialect=") + c.value + "\n");
    EXPECT_EQ(settings().logDialect, c.dialect) << c.value;
  }
  // The DOS build reads the line in capitals.
  Read("logdialect=auto\r\n", Flavor::Dos());
  EXPECT_EQ(settings().logDialect, LogDialect::kAuto);
  for (const char* bad :
       {"LOGDIALECT=auto\n", "LOGDIALECT=\n", "LOGDIALECT=OSP \n", "LOGDIALECT=Q3UT4\n"}) {
    EXPECT_EQ(Error(bad),
              "Config error, line 1:\nValues BASEQ3, OSP, CPMA, OPENARENA, URBANTERROR or AUTO "
              "allowed!\n")
        << bad;
  }
}

}  // namespace
}  // namespace zrp
