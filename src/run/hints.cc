#include "run/hints.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "database/games_format.h"
#include "platform/line_reader.h"
#include "platform/native.h"
#include "platform/run_stop.h"
#include "run/context.h"
#include "run/store_run.h"
#include "store/store_sink.h"

namespace zrp {

namespace {

constexpr std::string_view kSetupAdvice = "make a working folder with zrp-setup (man zrp-setup)";

// A value as it may be shown on one line: a CR (a zrp.cfg saved with CR LF)
// is shown as "\r", any other control byte as "?".
std::string Shown(std::string_view value) {
  std::string out;
  for (char c : value) {
    // CR is tested first because it is also below 0x20. The cast in the next test keeps bytes from
    // 0x80 up, such as UTF-8 text, from being negative where char is signed and so turning into
    // "?".
    if (c == '\r') {
      out += "\\r";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      out += '?';
    } else {
      out += c;
    }
  }
  return out;
}

bool IsWorkingFolder(const RunContext& ctx) {
  std::string_view out = ctx.settings.htmlOutput.view();
  return out.empty() || out == "./" || out == ".\\";
}

// The log's own folder is the working folder: its name has no folder part,
// or only "./".
bool LogInWorkingFolder(const RunContext& ctx) {
  std::string_view log = ctx.settings.logFile.view();
  if (log.starts_with("./") || log.starts_with(".\\")) log.remove_prefix(2);
  return log.find(ctx.sep()) == std::string_view::npos && log.find('/') == std::string_view::npos;
}

// "1012.4 InitGame: ..." rather than " 16:52 InitGame: ...".
bool HasTenthsStamp(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  std::size_t digits = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  // At least one digit must precede the point and two characters must follow it. " 16:52
  // InitGame:" fails here at the ':'; "1012.4 InitGame:" goes on with i at 4 and passes below,
  // where a blank follows the "4".
  if (i == digits || i + 2 >= line.size() || line[i] != '.') return false;
  ++i;
  std::size_t tenths = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  return i > tenths && i < line.size() && line[i] == ' ';
}

// True when it gave the hint for a log that could not be opened: the stop is
// explained, whatever else is missing.
bool AddLogHints(RunContext& ctx, std::vector<std::string>& hints, int exitCode) {
  const RunNotes& notes = ctx.notes;
  const Settings& s = ctx.settings;
  const std::string log = Shown(s.logFile.view());

  // No log to open, and no LOGFILE line that would have made that harmless.
  if (exitCode == ENOENT && !notes.logOpened && !notes.logFileLine &&
      !ctx.fs.Exists(s.logFile.view())) {
    if (notes.configMissing) {
      hints.push_back("hint: this folder has no zrp.cfg and no " + log + ": " +
                      std::string(kSetupAdvice) +
                      ", set LOGFILE in its zrp.cfg, and run zrp there");
    } else {
      hints.push_back("hint: zrp.cfg has no LOGFILE line and there is no " + log +
                      " here: add LOGFILE=/path/to/games.log to zrp.cfg");
    }
    return true;
  }
  if (notes.logNamesNoFile && s.localDatabase) {
    std::string hint =
        "hint: LOGFILE=" + log + " names no file, so no games were read: only the site was rebuilt";
    const std::string_view name = s.logFile.view();
    if (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
      hint += " (the value ends in a blank, which is part of the name: remove it)";
    }
    hints.push_back(std::move(hint));
  }
  // One start line and nothing else is a game still being played (a live
  // log read in place), no mistake.
  const bool tenths = notes.ospStartLines * 2 > notes.startLines;
  const bool epoch = notes.epochStartLines * 2 > notes.startLines;
  if (notes.logRead && notes.startLines > 0 && notes.keptGames == 0 &&
      (notes.startLines > 1 || notes.droppedShort > 0 || tenths || epoch)) {
    std::string hint = "hint: the log has " + std::to_string(notes.startLines) +
                       (notes.startLines == 1 ? " game start line" : " game start lines") +
                       " but no game was kept (" + std::to_string(notes.droppedShort) +
                       " dropped as shorter than one minute, which LOGZEROTIMES=TRUE keeps)";
    if (tenths && s.logDialect == LogDialect::kBaseq3) {
      hint +=
          "; its time stamps look like OSP's (seconds.tenths, as in \"1012.4 InitGame:\"), "
          "which LOGDIALECT=AUTO reads";
    }
    if (epoch && s.logDialect == LogDialect::kBaseq3) {
      hint +=
          "; its lines begin with a Unix time (as in \"1337165097|InitGame:\"), which "
          "LOGDIALECT=AUTO reads";
    }
    hints.push_back(std::move(hint));
  }
  // A foreign game is read for what it shares with baseq3 only.
  const std::pair<std::int32_t, const char*> foreign[] = {{notes.urbanTerrorLine, "Urban Terror"},
                                                          {notes.defragLine, "Defrag"}};
  for (const auto& [line, name] : foreign) {
    if (line == 0) continue;
    hints.push_back("hint: line " + std::to_string(line) + " starts a game of " + name +
                    ": only what it shares with baseq3 is read; its own rules (hit locations, "
                    "rounds) are not");
  }
  if (notes.logRead && s.localDatabase && s.logAction == "NONE" && !s.followLog) {
    hints.push_back(
        "hint: LOGACTION=NONE with LOCALDATABASE=TRUE stores the same games again on every run: "
        "use MOVE or KILL, or FOLLOWLOG to leave the log in place");
  }
  return false;
}

// The part of the site or of DB that holds `path`: the folder to give the
// user access to, whole.
std::string AccessFolder(const RunContext& ctx, std::string_view path) {
  std::string logs = ctx.SitePath("LOGS");
  if (path.starts_with(logs)) return logs;
  const std::string db = std::string("DB") + ctx.sep();
  if (path.starts_with(db)) return "DB";
  const std::size_t cut = path.find_last_of(ctx.flavor.dos ? "/\\" : "/");
  return cut == std::string_view::npos ? std::string(".") : std::string(path.substr(0, cut));
}

// A file error for want of permission: the user the program runs as, and
// what would let that user in (the usual case: the game server and zrp run
// as two users).
bool AddAccessHint(RunContext& ctx, std::vector<std::string>& hints, int exitCode) {
  if ((exitCode != EACCES && exitCode != EPERM) || ctx.notes.stopPath.empty()) return false;
  const std::string_view path = ctx.notes.stopPath;
  std::string user = RunningUser();
  const std::string who = user.empty() ? "zrp runs as a user who" : "zrp runs as " + user + ", who";
  if (user.empty()) user = "<user>";
  const bool windows = HostIsWindows();
  if (ctx.notes.logDenied || path == ctx.settings.logFile.view()) {
    const std::string log = Shown(path);
    if (windows) {
      hints.push_back("hint: " + who + " may not read " + log +
                      ": give that user read access to it (Properties, Security)");
    } else {
      hints.push_back("hint: " + who + " may not read " + log +
                      " (or a folder above it): add that user to the log's group and make it "
                      "readable there (chmod g+r " +
                      log + "), or grant it alone: setfacl -m u:" + user + ":r " + log);
    }
    return true;
  }
  // zrp.cfg itself: no advice fits every way it came to be unreadable.
  if (!ctx.notes.configRead) return false;
  const std::string folder = Shown(AccessFolder(ctx, path));
  if (windows) {
    hints.push_back("hint: " + who + " may not write in " + folder +
                    ": give that user write access to it (Properties, Security)");
  } else {
    hints.push_back("hint: " + who + " may not write in " + folder +
                    ": give it to that user (chown -R " + user + " " + folder +
                    "), or grant it: setfacl -R -m u:" + user + ":rwX " + folder);
  }
  return true;
}

void AddFolderHints(RunContext& ctx, std::vector<std::string>& hints, int exitCode) {
  if (exitCode != ENOENT) return;
  const std::string logs = ctx.SitePath("LOGS");
  if (!ctx.fs.Exists(logs)) {
    hints.push_back("hint: the folder " + Shown(logs) +
                    " is missing (the pages go there): make it, or " + std::string(kSetupAdvice));
  }
  if (ctx.settings.localDatabase && !ctx.fs.Exists("DB")) {
    hints.push_back("hint: the folder DB is missing (the games database goes there): make it, or " +
                    std::string(kSetupAdvice));
  }
}

void AddConfigHints(const RunContext& ctx, std::vector<std::string>& hints, int exitCode) {
  if (exitCode == RunStop::kConfigExit && !ctx.notes.configCaseKey.empty()) {
    std::string_view key = ctx.notes.configCaseKey;
    key.remove_suffix(1);
    hints.push_back("hint: the keys of zrp.cfg are written in capitals, as " + std::string(key) +
                    " (the Linux build reads them so)");
  }
  if (exitCode == RunStop::kConfigExit && !ctx.notes.serverKeyFolder.empty()) {
    hints.push_back("hint: the folder " + ctx.notes.serverKeyFolder +
                    " writes that server's games: give this folder a SERVERKEY= line of its own "
                    "in zrp.cfg (letters, digits, - and _)");
  }
  if (ctx.notes.configCrLine == 0) return;
  hints.push_back("hint: line " + std::to_string(ctx.notes.configCrLine) +
                  " of zrp.cfg ends in a CR (the file was saved with CR LF line ends), which "
                  "becomes part of its value: convert the file with sed -i 's/\\r$//' zrp.cfg");
}

// The advice of a GAMES.QDB that cannot be read is to delete it; beside a
// store, that loses nothing.
void AddGamesDatabaseHints(RunContext& ctx, std::vector<std::string>& hints) {
  if (!ctx.notes.gamesDatabaseRefused) return;
  const std::string store = StorePath(ctx);
  if (StoreOnPostgres(ctx) || !ctx.fs.Exists(store)) return;
  std::string database = "DB";
  database += ctx.sep();
  database += "GAMES.QDB";
  hints.push_back("hint: " + store + " keeps every stored game: move " + database +
                  " away, and the next run (with SQLDATABASE=TRUE) writes it again from the store");
}

void AddSiteFolderWarning(RunContext& ctx, std::vector<std::string>& hints) {
  if (!ctx.notes.configRead || !IsWorkingFolder(ctx)) return;
  const bool database = ctx.fs.Exists("DB");
  const bool log = (LogInWorkingFolder(ctx) && ctx.fs.Exists(ctx.settings.logFile.view())) ||
                   ctx.fs.Exists("OLDLOGS.ZRP");
  if (!database && !log) return;
  std::string what = database && log ? "the database and the log"
                     : database      ? "the database"
                                     : "the log";
  hints.push_back("warning: the site folder also holds " + what +
                  "; a web server pointed at it publishes " + (database && log ? "them" : "it"));
}

// The games database nears the limit of its 16-bit count: a warning while
// there is time to act, however the run ended.
void AddDatabaseLimitHint(RunContext& ctx, std::vector<std::string>& hints) {
  const std::uint32_t count = ctx.database.count;
  if (!ctx.settings.localDatabase || count < kDatabaseWarnFrom) return;
  hints.push_back("hint: the games database holds " + std::to_string(count) + " of the " +
                  std::to_string(kMaxStoredGames) +
                  " games it can hold: " + std::to_string(kMaxStoredGames - count) +
                  " more, then every run stops with \"Games database is full\"");
}

// "1-3, 5, 9-12" of ascending numbers; past kShownRanges ranges, "...".
std::string NumberRanges(const std::vector<std::uint32_t>& numbers) {
  constexpr int kShownRanges = 8;
  std::string text;
  int ranges = 0;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (ranges == kShownRanges) {
      text += ", ...";
      break;
    }
    if (ranges++ > 0) text += ", ";
    text += std::to_string(numbers[i]);
    if (j > i) {
      // Appended in two steps: GCC 12's -O3 warns of an overlap that is not
      // there in "-" + std::to_string(...).
      text += '-';
      text += std::to_string(numbers[j]);
    }
    i = j + 1;
  }
  return text;
}

// Games of the log that the store holds already (the same server and
// lines: a log handed in again) were not stored again; the games database
// counted them again, as it always has.
void AddRepeatedGamesHint(RunContext& ctx, std::vector<std::string>& hints, int exitCode) {
  if (exitCode != 0 || !ctx.store || ctx.store->repeats().empty()) return;
  std::vector<std::uint32_t> numbers, sameAs;
  for (const store::Store::Repeat& repeat : ctx.store->repeats()) {
    numbers.push_back(repeat.number);
    sameAs.push_back(repeat.sameAs);
  }
  std::sort(sameAs.begin(), sameAs.end());
  sameAs.erase(std::unique(sameAs.begin(), sameAs.end()), sameAs.end());
  const std::size_t count = numbers.size();
  hints.push_back("hint: " + std::to_string(count) + (count == 1 ? " game" : " games") +
                  " of the log " + Shown(ctx.settings.logFile.view()) +
                  (count == 1 ? " was" : " were") + " in the store already (stored game" +
                  (sameAs.size() == 1 ? " " : "s ") + NumberRanges(sameAs) +
                  "), so the store counts " + (count == 1 ? "it" : "them") +
                  " once; the games database counts " + (count == 1 ? "it" : "them") +
                  " again as game" + (count == 1 ? " " : "s ") + NumberRanges(numbers));
}

}  // namespace

void CountGameStarts(RunContext& ctx, File& log) {
  log.Seek(0);
  LineReader reader(log, ctx.flavor.dos ? LineRules::kDos : LineRules::kLinux);
  Text line;
  bool terminated = false;
  while (reader.Next(line, &terminated)) {
    std::string_view text = line.view();
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t digits = i;
    while (i < text.size() &&
           ((text[i] >= '0' && text[i] <= '9') || text[i] == ':' || text[i] == '.'))
      ++i;
    // "1337165097|InitGame: ...": a Unix time in front of the line.
    bool epoch = i > digits && i < text.size() && text[i] == '|';
    if (epoch) ++i;
    while (i < text.size() && text[i] == ' ') ++i;
    if (text.substr(i).starts_with("InitGame:")) {
      ++ctx.notes.startLines;
      if (HasTenthsStamp(text)) ++ctx.notes.ospStartLines;
      if (epoch) ++ctx.notes.epochStartLines;
    }
  }
}

std::vector<std::string> CollectHints(RunContext& ctx, int exitCode) {
  std::vector<std::string> hints;
  AddConfigHints(ctx, hints, exitCode);
  if (!AddAccessHint(ctx, hints, exitCode) && !AddLogHints(ctx, hints, exitCode)) {
    AddFolderHints(ctx, hints, exitCode);
  }
  AddGamesDatabaseHints(ctx, hints);
  AddDatabaseLimitHint(ctx, hints);
  AddSiteFolderWarning(ctx, hints);
  AddRepeatedGamesHint(ctx, hints, exitCode);
  return hints;
}

int ShowHints(RunContext& ctx, int exitCode) {
  const std::vector<std::string> hints = CollectHints(ctx, exitCode);
  for (const std::string& hint : hints) ctx.console.Hint(hint);
  if (!hints.empty() && exitCode == 0 && ctx.settings.warnExitCode) return kHintExit;
  return exitCode;
}

}  // namespace zrp
