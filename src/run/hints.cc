#include "run/hints.h"

#include <cerrno>
#include <utility>

#include "platform/line_reader.h"
#include "run/context.h"

namespace zrp {

namespace {

constexpr std::string_view kSetupAdvice = "make a working folder with zrp-setup (man zrp-setup)";

// A value as it may be shown on one line: a CR (a zrp.cfg saved with CR LF)
// is shown as "\r", any other control byte as "?".
std::string Shown(std::string_view value) {
  std::string out;
  for (char c : value) {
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
    hints.push_back("hint: LOGFILE=" + log +
                    " names no file, so no games were read: only the site was rebuilt");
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

void AddConfigHints(const RunContext& ctx, std::vector<std::string>& hints) {
  if (ctx.notes.configCrLine == 0) return;
  hints.push_back("hint: line " + std::to_string(ctx.notes.configCrLine) +
                  " of zrp.cfg ends in a CR (the file was saved with CR LF line ends), which "
                  "becomes part of its value: convert the file with sed -i 's/\\r$//' zrp.cfg");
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
  AddConfigHints(ctx, hints);
  if (!AddLogHints(ctx, hints, exitCode)) AddFolderHints(ctx, hints, exitCode);
  AddSiteFolderWarning(ctx, hints);
  return hints;
}

int ShowHints(RunContext& ctx, int exitCode) {
  const std::vector<std::string> hints = CollectHints(ctx, exitCode);
  for (const std::string& hint : hints) ctx.console.Hint(hint);
  if (!hints.empty() && exitCode == 0 && ctx.settings.warnExitCode) return kHintExit;
  return exitCode;
}

}  // namespace zrp
