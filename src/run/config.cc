#include "run/config.h"

#include <cerrno>
#include <cstdint>

#include "platform/checked.h"
#include "platform/line_reader.h"
#include "platform/native.h"
#include "platform/run_stop.h"
#include "platform/text.h"
#include "store/pg_db.h"

namespace zrp {

namespace {

enum class Key {
  kLogZeroTimes,
  kLogFile,
  kProcessChatLogs,
  kHtmlOutput,
  kLocalDatabase,
  kLogAction,
  kLinkDocs,
  kLinkLevelShots,
  kFollowLog,
  kWarnExitCode,
  kLogDialect,
  kSqlDatabase,
  kSiteStyle,
  kRankMinGames,
  kRankBots,
  kRotatedLogDir,
  kMinHumans,
  kServerKey,
  kStore,
  kSiteJson,
};

struct KeyEntry {
  Key key;
  std::string_view text;   // the key text: name and "="
  std::string_view label;  // the echo label
};

// In the order in which the keys are tested: the first found wins.
constexpr KeyEntry kKeys[] = {
    {Key::kLogZeroTimes, "LOGZEROTIMES=", "LogZeroTimes"},
    {Key::kLogFile, "LOGFILE=", "LogFile"},
    {Key::kProcessChatLogs, "PROCESSCHATLOGS=", "ProcessChatLogs"},
    {Key::kHtmlOutput, "HTMLOUTPUT=", "HTMLOUTPUT"},
    {Key::kLocalDatabase, "LOCALDATABASE=", "LocalDatabase"},
    {Key::kLogAction, "LOGACTION=", "LogAction"},
    {Key::kLinkDocs, "LINKDOCS=", "LINKDOCS"},
    {Key::kLinkLevelShots, "LINKLEVELSHOTS=", "LINKLEVELSHOTS"},
    {Key::kFollowLog, "FOLLOWLOG=", "FollowLog"},
    {Key::kWarnExitCode, "WARNEXITCODE=", "WARNEXITCODE"},
    {Key::kLogDialect, "LOGDIALECT=", "LogDialect"},
    {Key::kSqlDatabase, "SQLDATABASE=", "SQLDatabase"},
    {Key::kSiteStyle, "SITESTYLE=", "SiteStyle"},
    {Key::kRankMinGames, "RANKMINGAMES=", "RankMinGames"},
    {Key::kRankBots, "RANKBOTS=", "RankBots"},
    {Key::kRotatedLogDir, "ROTATEDLOGDIR=", "RotatedLogDir"},
    {Key::kMinHumans, "MINHUMANS=", "MinHumans"},
    {Key::kServerKey, "SERVERKEY=", "ServerKey"},
    {Key::kStore, "STORE=", "Store"},
    {Key::kSiteJson, "SITEJSON=", "SiteJson"},
};

struct DialectName {
  std::string_view name;
  LogDialect dialect;
};
constexpr DialectName kDialects[] = {
    {"BASEQ3", LogDialect::kBaseq3}, {"OSP", LogDialect::kOsp},
    {"CPMA", LogDialect::kCpma},     {"OPENARENA", LogDialect::kOpenArena},
    {"AUTO", LogDialect::kAuto},     {"URBANTERROR", LogDialect::kUrbanTerror},
};

// A boolean moves one way only: `change` is the value that leaves the default.
void SetBool(bool& field, std::string_view value, bool defaultValue, unsigned line) {
  if (value == "TRUE") {
    if (!defaultValue) field = true;
  } else if (value == "FALSE") {
    if (defaultValue) field = false;
  } else {
    throw RunStop::ConfigError("Values TRUE and FALSE allowed!", line);
  }
}

// The log test of a LOGFILE line: a file that cannot be opened, or one shorter
// than one 128-byte block, leaves nothing to read.
void TestLogFile(RunContext& ctx, std::string_view name) {
  int error = 0;
  auto file = ctx.fs.Open(name, OpenMode::kRead, &error);
  if (!file && (error == EACCES || error == EPERM)) {
    // A log that is there but may not be read is no missing log: going on
    // would rebuild the site, or stop with "Nothing to do", and the admin
    // would never learn why no game arrives.
    ctx.notes.logDenied = true;
    throw RunStop::FileError(error, "open", name);
  }
  if (!file) {
    ctx.settings.logMissing = true;
    ctx.notes.logNamesNoFile = true;
    ctx.console.Line("No logfile found.");
    return;
  }
  if (!ctx.settings.logMissing && file->Size() / 128 == 0) ctx.settings.logMissing = true;
  file->Close();
}

// Letters, digits, '-' and '_': a name that any file system, URL and shell
// takes as it is.
bool IsServerKey(std::string_view value) {
  if (value.empty() || value.size() > 64) return false;
  for (char c : value) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9') && c != '-' && c != '_') return false;
  }
  return true;
}

// `length` is the line's length before the cut to 255 characters.
void Interpret(RunContext& ctx, std::string_view line, std::size_t length, unsigned number) {
  const KeyEntry* found = nullptr;
  std::size_t at = 0;
  for (const KeyEntry& entry : kKeys) {
    at = Pos(entry.text, line);
    if (at != 0) {
      found = &entry;
      break;
    }
  }
  if (!found) {
    // A key in small letters (the DOS build upper-cases every line first):
    // noted for the hint, which names the key as it must be written.
    const ShortString<255> upper = UpperCase<255>(line);
    for (const KeyEntry& entry : kKeys) {
      if (Pos(entry.text, upper) != 0) {
        ctx.notes.configCaseKey = entry.text;
        break;
      }
    }
    throw RunStop::ConfigError("Can't parse this line. Check for errors!", number);
  }
  std::string_view value = CopyFrom(line, static_cast<long long>(at + found->text.size()));
  Settings& s = ctx.settings;
  Text echo = value;
  switch (found->key) {
    case Key::kLogZeroTimes: SetBool(s.logZeroTimes, value, false, number); break;
    case Key::kProcessChatLogs: SetBool(s.processChatLogs, value, false, number); break;
    case Key::kLocalDatabase: SetBool(s.localDatabase, value, false, number); break;
    case Key::kLinkDocs: SetBool(s.linkDocs, value, true, number); break;
    case Key::kLinkLevelShots: SetBool(s.linkLevelShots, value, false, number); break;
    case Key::kFollowLog:
      SetBool(s.followLog, value, false, number);
      s.followLogLine = number;
      break;
    case Key::kWarnExitCode: SetBool(s.warnExitCode, value, false, number); break;
    case Key::kSqlDatabase: SetBool(s.sqlDatabase, value, false, number); break;
    case Key::kRankBots: SetBool(s.rankBots, value, false, number); break;
    case Key::kSiteJson: SetBool(s.siteJson, value, false, number); break;
    case Key::kSiteStyle:
      if (value != "CLASSIC" && value != "MODERN") {
        throw RunStop::ConfigError("Values CLASSIC and MODERN allowed!", number);
      }
      s.siteStyle = value;
      s.siteStyleLine = number;
      break;
    case Key::kRankMinGames: {
      std::int32_t games = 0;
      if (!ToInt(value, &games) || games < 0 || games > 65535) {
        throw RunStop::ConfigError("Values 0 to 65535 allowed!", number);
      }
      s.rankMinGames = games;
      break;
    }
    case Key::kMinHumans: {
      std::int32_t humans = 0;
      if (!ToInt(value, &humans) || humans < 0 || humans > 64) {
        throw RunStop::ConfigError("Values 0 to 64 allowed!", number);
      }
      s.minHumans = humans;
      break;
    }
    case Key::kLogFile:
      // A name cut short names another file, or none: the run would then
      // never read the log that the line means.
      if (length > Text::kCapacity) {
        throw RunStop::ConfigError("LOGFILE line longer than 255 characters!", number);
      }
      ctx.notes.logFileLine = true;
      TestLogFile(ctx, value);
      s.logFile = value;
      break;
    case Key::kRotatedLogDir:
      if (length > Text::kCapacity) {
        throw RunStop::ConfigError("ROTATEDLOGDIR line longer than 255 characters!", number);
      }
      s.rotatedLogDir = value;
      break;
    case Key::kServerKey:
      if (!IsServerKey(value)) {
        throw RunStop::ConfigError("SERVERKEY: 1 to 64 letters, digits, - and _ allowed!", number);
      }
      s.serverKey = value;
      s.serverKeyLine = number;
      break;
    case Key::kStore:
      if (length > Text::kCapacity) {
        throw RunStop::ConfigError("STORE line longer than 255 characters!", number);
      }
      if (value.empty()) throw RunStop::ConfigError("STORE= needs the store's file!", number);
      // A connection string names a PostgreSQL database, which only a
      // build with libpq writes to. A password never stands in zrp.cfg:
      // libpq takes it from its password file or the environment. The text
      // of a line that gives one is not echoed.
      if (store::IsConnectionString(value)) {
        if (store::NamesPassword(value)) {
          throw RunStop::ConfigError(
              "STORE= gives a password: put it in ~/.pgpass (or PGPASSFILE, PGPASSWORD)!", number);
        }
        if (!store::PostgresBuilt()) {
          throw RunStop::ConfigError(
              "STORE= names a PostgreSQL database; this program is built without PostgreSQL!",
              number);
        }
      } else if (value.find("://") != std::string_view::npos) {
        throw RunStop::ConfigError("STORE= names an SQLite file or a postgresql:// database!",
                                   number);
      }
      s.storePath = value;
      s.storePathLine = number;
      break;
    case Key::kHtmlOutput:
      if (value.empty() || value.back() != ctx.sep()) echo.push_back(ctx.sep());
      s.htmlOutput = echo;
      break;
    case Key::kLogAction:
      if (value != "MOVE" && value != "KILL" && value != "NONE") {
        throw RunStop::ConfigError("Values MOVE, KILL or NONE allowed!", number);
      }
      s.logAction = value;
      s.logActionLine = number;
      break;
    case Key::kLogDialect: {
      const DialectName* named = nullptr;
      for (const DialectName& d : kDialects) {
        if (value == d.name) named = &d;
      }
      if (!named) {
        throw RunStop::ConfigError(
            "Values BASEQ3, OSP, CPMA, OPENARENA, URBANTERROR or AUTO allowed!", number);
      }
      s.logDialect = named->dialect;
      break;
    }
  }
  ctx.console.Write(found->label);
  ctx.console.Write("=");
  ctx.console.Write(echo.view());
  ctx.console.EndLine();
  if (found->key == Key::kHtmlOutput &&
      s.htmlOutput == (ctx.flavor.dos ? std::string_view(".\\") : std::string_view("./"))) {
    s.htmlOutput.clear();
  }
}

// A followed log stays where it is, and only the database keeps the games of
// the runs before.
void CheckFollowing(Settings& s) {
  if (!s.followLog) return;
  if (!s.localDatabase) {
    throw RunStop::ConfigError(
        "FOLLOWLOG=TRUE needs LOCALDATABASE=TRUE: each run reads only the new part of the log, "
        "and the games database keeps the games of the runs before.",
        s.followLogLine);
  }
  if (s.logActionLine != 0 && s.logAction.view() != "NONE") {
    throw RunStop::ConfigError(
        "FOLLOWLOG=TRUE keeps the log where it is: use LOGACTION=NONE, or leave the LOGACTION "
        "line out.",
        s.logActionLine);
  }
  s.logAction = "NONE";
  // A line that no parser can read must not stop every later run at it.
  s.skipUnreadableLines = true;
}

}  // namespace

void ReadConfig(RunContext& ctx) {
  int error = 0;
  auto file = ctx.fs.Open("zrp.cfg", OpenMode::kRead, &error);
  if (!file) {
    // Only a missing file, or a folder of that name, means the defaults. A
    // file that is there but cannot be read holds settings the run must not
    // go without: run on the defaults, a database run would write pages
    // without its database and archive the log, and the log's games would
    // never reach the database.
    if (error == ENOENT || error == EISDIR) {
      ctx.notes.configMissing = true;
      ctx.notes.configRead = true;
      return;
    }
    throw OpenError(ctx.fs, error, "open", "zrp.cfg");
  }
  LineReader reader(*file, ctx.flavor.dos ? LineRules::kDos : LineRules::kLinux);
  Text line;
  bool terminated = false;
  std::size_t length = 0;
  std::uint16_t number = 0;
  unsigned storeLine = 0;  // the line that turned the store on
  while (reader.Next(line, &terminated, &length)) {
    // The line counter is 16 bits wide; a 65,536th line overflows it.
    number = Checked<std::uint16_t>(static_cast<long long>(number) + 1);
    // A final piece without a line end is a line, unless it is empty.
    if (!terminated && line.empty()) break;
    if (ctx.flavor.dos) line = UpperCase<255>(line);
    if (line.empty() || line[0] == ';') continue;
    if (!ctx.flavor.dos && line.view().back() == '\r' && ctx.notes.configCrLine == 0) {
      ctx.notes.configCrLine = number;
    }
    Interpret(ctx, line, length, number);
    if (ctx.settings.sqlDatabase && storeLine == 0) storeLine = number;
  }
  file->Close();
  CheckFollowing(ctx.settings);
  // A followed log is read however short it is: the run keeps its position
  // in it, so that a rotation before the next run loses nothing.
  if (ctx.settings.followLog && !ctx.notes.logNamesNoFile) ctx.settings.logMissing = false;
  // The site of a community's servers reads their shared store, and has no
  // log and no database of its own.
  ctx.settings.communitySite = !ctx.settings.storePath.empty() &&
                               ctx.settings.siteStyle == "MODERN" && !ctx.notes.logFileLine &&
                               !ctx.settings.sqlDatabase && !ctx.settings.localDatabase;
  // The store holds the games of the games database: it has nothing without it.
  if (ctx.settings.sqlDatabase && !ctx.settings.localDatabase) {
    throw RunStop::ConfigError("SQLDATABASE=TRUE needs LOCALDATABASE=TRUE!", storeLine);
  }
  if (!ctx.settings.storePath.empty() && !ctx.settings.sqlDatabase && !ctx.settings.communitySite) {
    throw RunStop::ConfigError("STORE= needs SQLDATABASE=TRUE!", ctx.settings.storePathLine);
  }
  // The Windows program keeps its store in its own folder: a store shared
  // with other folders is not yet safe there (its locks and the folders' names).
  if (!ctx.settings.storePath.empty() && HostIsWindows()) {
    throw RunStop::ConfigError(
        "STORE= is not for the Windows program: its store stays DB\\STORE.DB!",
        ctx.settings.storePathLine);
  }
  // The modern site is built from the store.
  if (ctx.settings.siteStyle == "MODERN" && !ctx.settings.sqlDatabase &&
      !ctx.settings.communitySite) {
    throw RunStop::ConfigError("SITESTYLE=MODERN needs SQLDATABASE=TRUE!",
                               ctx.settings.siteStyleLine);
  }
  ctx.notes.configRead = true;
}

}  // namespace zrp
