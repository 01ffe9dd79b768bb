#include "run/committed_log.h"

#include <memory>

#include "run/commit_record.h"
#include "run/log_files.h"

namespace zrp {

bool FinishCommittedLog(RunContext& ctx) {
  // A followed log is never disposed of: its record is its position.
  if (ctx.settings.followLog) return false;
  std::optional<CommitRecord> record = ReadCommitRecord(ctx);
  if (!record || record->kind != CommitRecord::Kind::kWholeLog) return false;
  bool committed = false;
  if (record->countAfter == ctx.database.storedCount && !ctx.settings.logMissing) {
    int error = 0;
    std::unique_ptr<File> log = ctx.fs.Open(ctx.settings.logFile.view(), OpenMode::kRead, &error);
    if (log) {
      committed = log->Size() == record->after.log.position &&
                  MatchLog(*log, record->after.log) == LogMatch::kSame;
      log->Close();
    }
  }
  if (!committed) {
    RemoveCommitRecord(ctx);
    return false;
  }
  ctx.console.Line("The games of this log are stored already: the log is not read again.");
  const LogDisposal disposal = PrepareLogDisposal(ctx);
  // With no free archive name the log stays, and so does the record: no later
  // run stores its games again.
  if (disposal.blocked) return true;
  CompleteLogDisposal(ctx, disposal);
  RemoveCommitRecord(ctx);
  return true;
}

LogIdentity IdentifyWholeLog(RunContext& ctx) {
  std::unique_ptr<File> log = OpenOrStop(ctx.fs, ctx.settings.logFile.view(), OpenMode::kRead);
  LogIdentity identity = IdentifyLog(*log, log->Size());
  log->Close();
  return identity;
}

void RecordWholeLogCommit(RunContext& ctx, const LogIdentity& log, std::uint32_t before,
                          std::uint32_t after) {
  CommitRecord record;
  record.kind = CommitRecord::Kind::kWholeLog;
  record.countBefore = before;
  record.countAfter = after;
  record.after.present = true;
  record.after.log = log;
  WriteCommitRecord(ctx, record);
}

}  // namespace zrp
