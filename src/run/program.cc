#include "run/program.h"

#include <cerrno>
#include <iostream>
#include <string>

#include "database/game_index.h"
#include "database/games_database.h"
#include "database/overall_page.h"
#include "database/regenerate.h"
#include "platform/native.h"
#include "platform/run_stop.h"
#include "report/chat_page.h"
#include "run/commit_record.h"
#include "run/committed_log.h"
#include "run/community_run.h"
#include "run/config.h"
#include "run/follow.h"
#include "run/log_files.h"
#include "run/read_loop.h"
#include "run/site_run.h"
#include "run/store_run.h"
#include "run/watch.h"

namespace zrp {

namespace {

constexpr int kLockedExit = 75;  // EX_TEMPFAIL

// A log that MOVE or KILL would dispose of through a symbolic link: the link
// would go and the log stay, and the next run would read its games again.
void RefuseLinkedLog(RunContext& ctx) {
  if (ctx.settings.logAction.view() == "NONE") return;
  std::string_view log = ctx.settings.logFile.view();
  if (!ctx.fs.IsLink(log)) return;
  std::string first = "The log ";
  first.append(log).append(" is a symbolic link: LogAction=");
  first.append(ctx.settings.logAction.view()).append(" would act on the link, not on the log.");
  throw RunStop::Refusal(
      {first, "Point LOGFILE at the log itself, or set LOGACTION=NONE or FOLLOWLOG=TRUE."},
      RunStop::kConfigExit);
}

// Stops the run when standard output is gone (a closed pipe): nothing may
// then be disposed of, since no one saw what the run did.
void CheckConsole(RunContext& ctx) {
  ctx.console.Flush();
  if (!ctx.console.ok()) throw RunStop::FileError(EPIPE, "write", "standard output");
}

void LogRun(RunContext& ctx) {
  RefuseLinkedLog(ctx);
  std::string_view logName = ctx.settings.logFile.view();
  if (ctx.flavor.dos) {
    ctx.console.Line("Converting Q3A logfile...");
    ConvertLog(ctx, ctx.settings.logFile, kWorkingCopy);
    logName = kWorkingCopy;
  }
  ctx.console.Write("opening log... ");
  std::unique_ptr<File> log = OpenOrStop(ctx.fs, logName, OpenMode::kRead);
  ctx.notes.logOpened = true;
  ctx.console.Line("done");
  ResetGame(ctx.game);

  ReadLog(ctx, *log);
  if (ctx.notes.keptGames == 0) CountGameStarts(ctx, *log);
  ctx.console.Line("LogFile parsed...");

  auto closeLog = [&] {
    log->Close();
    if (ctx.flavor.dos) {
      if (int error = ctx.fs.Remove(kWorkingCopy)) {
        throw RunStop::FileError(error, "erase", kWorkingCopy);
      }
    }
  };

  if (ctx.settings.localDatabase) {
    // The games are safe once the count is committed, and the log must go
    // right after it: everything else of its disposal (closing it, erasing
    // the working copy, the archive folder and name) comes first, and the
    // rebuild of the site after it, so that no failure and no kill outside
    // the count's own write and fsync reads the log a second time.
    closeLog();
    const LogDisposal disposal = PrepareLogDisposal(ctx);
    CheckConsole(ctx);
    if (disposal.blocked) {
      // The log stays although it should go (no archive name is free): its
      // games are left to the run that can move it, or every run until then
      // would store them again.
      DropAppendedGames(ctx.Database());
    } else {
      CommitStore(ctx);
      const LogIdentity identity = IdentifyWholeLog(ctx);
      CommitGamesDatabase(
          ctx.Database(), [&] { CompleteLogDisposal(ctx, disposal); },
          [&](std::uint16_t before, std::uint16_t after) {
            RecordWholeLogCommit(ctx, identity, before, after);
          });
      RemoveCommitRecord(ctx);
    }
    WriteSiteFromDatabase(ctx);
  } else {
    WriteGameIndex(ctx.Database());
    WriteOverallPage(ctx.Database());
    closeLog();
    CheckConsole(ctx);
    DisposeLog(ctx);
  }
  ctx.console.Line("finished.");
}

void Run(RunContext& ctx) {
  NoteDatabaseAtStart(ctx.Database());
  try {
    ProbeGamesDatabase(ctx.Database());
  } catch (const RunStop&) {
    ctx.notes.gamesDatabaseRefused = true;
    throw;
  }
  ctx.console.Write("VERSION: ");
  ctx.console.Line(ctx.flavor.version);
  ctx.console.Line("Reading Config...");
  ReadConfig(ctx);
  // Everything below the site's LOGS is the program's own: a link planted
  // there must not carry a page out of the site.
  ctx.fs.RefuseLinksBelow(ctx.SitePath("LOGS"));
  if (ctx.settings.communitySite) {
    CommunityRun(ctx);
    return;
  }
  if (ctx.settings.followLog) RefuseAnotherFoldersPosition(ctx);
  OpenStore(ctx);

  if (ctx.settings.localDatabase && FinishCommittedLog(ctx)) {
    WriteSiteFromDatabase(ctx);
    ctx.console.Line("finished.");
    return;
  }
  if (ctx.settings.logMissing) {
    if (!ctx.settings.localDatabase) throw RunStop::InternalError("Nothing to do...");
    WriteSiteFromDatabase(ctx);
    ctx.console.Line("finished.");
    return;
  }
  if (ctx.settings.followLog) {
    FollowRun(ctx);
    return;
  }
  LogRun(ctx);
}

}  // namespace

int RunMain(const Platform& platform, const Arguments& arguments) {
  RunContext ctx(platform);
  // Pages are compared with what is there and written only when they change.
  ctx.rebuild = arguments.rebuild;
  ctx.page.SetUpdating(!arguments.rebuild);
  int code = 0;
  try {
    Run(ctx);
  } catch (const RunStop& stop) {
    // What was written before the stop stays on disk: flush the open pages.
    try {
      ctx.page.Close();
      ctx.chat.Close();
    } catch (const RunStop&) {
    }
    ctx.console.FinishLine();
    for (const auto& line : stop.lines()) ctx.console.Line(line);
    code = stop.exit_code();
    ctx.notes.stopPath = stop.path();
  }
  return ShowHints(ctx, code);
}

namespace {

// One whole run with the run lock of the working folder (one run at a time
// in a folder).
int RunLocked(Console& console, const Arguments& arguments) {
  RunLock lock;
  if (lock.busy()) {
    console.Line("Another run is in progress in this folder.");
    console.Flush();
    return kLockedExit;
  }
  std::unique_ptr<FileSystem> fs = NativeFileSystem(Flavor::Native());
  SystemClock clock;
  const std::string program = ProgramIdentity();
  Platform platform{Flavor::Native(), *fs, console, clock, program};
  int code = RunMain(platform, arguments);
  console.Flush();
  return code;
}

}  // namespace

int RunNative(const Arguments& arguments) {
  // A mistyped option must not run the program on a live log: it stops
  // here, before anything is read.
  if (!arguments.unknown.empty()) {
    std::cerr << UsageError(arguments.unknown);
    return kUsageExit;
  }
  // These two print and touch nothing.
  if (arguments.help) {
    std::cout << HelpText(HostIsWindows());
    return 0;
  }
  if (arguments.version) {
    std::cout << "zrp " << Flavor::Native().version << "\n";
    return 0;
  }
  PrepareConsole();
  if (arguments.watch) {
    return RunWatch([&](Console& console) { return RunLocked(console, arguments); }, kLockedExit);
  }
  Console console(std::cout, ErrorIsTerminal() ? &std::cerr : nullptr, &std::cerr);
  int code = RunLocked(console, arguments);
  console.Flush();
  if (!console.ok() && code == 0) {
    // Found only by the last flush (the log has gone by then): the exit
    // code still tells that the output was lost.
    std::cerr << "Runtime error " << EPIPE << ": write standard output\n";
    code = EPIPE;
  }
  return code;
}

}  // namespace zrp
