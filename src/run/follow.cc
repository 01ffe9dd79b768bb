#include "run/follow.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/games_database.h"
#include "database/regenerate.h"
#include "platform/gzip_file.h"
#include "platform/run_stop.h"
#include "platform/text.h"
#include "report/chat_page.h"
#include "run/commit_record.h"
#include "run/log_files.h"
#include "run/log_identity.h"
#include "run/read_loop.h"
#include "run/rotated_logs.h"
#include "run/site_run.h"
#include "run/store_run.h"
#include "store/store_sink.h"

namespace zrp {

namespace {

constexpr std::size_t kScanBlock = 64 * 1024;

// Files read one after the other, each from a start offset for a fixed
// length (what they held when the run began), as one read-only file.
class ChainFile : public File {
 public:
  struct Part {
    File* file;
    std::uint64_t start;
    std::uint64_t length;
  };

  explicit ChainFile(std::vector<Part> parts)
      : File(parts.empty() ? std::string_view() : std::string_view(parts.back().file->path())),
        parts_(std::move(parts)) {}

  std::size_t Read(void* buffer, std::size_t n) override {
    std::uint64_t base = 0;
    for (const Part& part : parts_) {
      if (offset_ < base + part.length) {
        const std::uint64_t in = offset_ - base;
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(n, part.length - in));
        part.file->Seek(part.start + in);
        const std::size_t got = part.file->Read(buffer, take);
        offset_ += got;
        return got;
      }
      base += part.length;
    }
    return 0;
  }
  void Write(const void*, std::size_t) override { ReadOnly(); }
  void Seek(std::uint64_t offset) override { offset_ = offset; }
  std::uint64_t Size() override {
    std::uint64_t size = 0;
    for (const Part& part : parts_) size += part.length;
    return size;
  }
  void Truncate(std::uint64_t) override { ReadOnly(); }
  void Sync() override { ReadOnly(); }
  void Close() override {}

  // The file and its offset that hold chain offset `offset`; the end of a
  // part is the start of the next one (a position in the newer file: the
  // older one may be gone by the next run), the end of the last its end.
  std::pair<File*, std::uint64_t> Locate(std::uint64_t offset) const {
    std::uint64_t base = 0;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      const Part& part = parts_[i];
      const bool last = i + 1 == parts_.size();
      if (offset < base + part.length || (last && offset == base + part.length)) {
        return {part.file, part.start + (offset - base)};
      }
      base += part.length;
    }
    const Part& last = parts_.back();
    return {last.file, last.start + last.length};
  }

 private:
  [[noreturn]] static void ReadOnly() {
    throw RunStop::InternalError("The followed log is read only.");
  }
  std::vector<Part> parts_;
  std::uint64_t offset_ = 0;
};

// The DOS build reads a working copy in which every line of the log is one or
// more pieces of at most 255 bytes, each ended by CR LF. This finds, for an
// offset of the working copy, the offset of the log where the same line ends,
// when a line of the log ends there. Offsets are asked in growing order.
class SourceCursor {
 public:
  explicit SourceCursor(File& source) : source_(source), buffer_(new char[kScanBlock]) {}

  std::optional<std::uint64_t> Find(std::uint64_t working) {
    while (working_ < working) {
      if (!NextLine()) return std::nullopt;
    }
    if (working_ == working) return sourceOffset_;
    return std::nullopt;
  }

 private:
  bool NextLine() {
    std::uint64_t length = 0;
    for (;;) {
      if (begin_ == end_) {
        source_.Seek(readAt_);
        end_ = source_.Read(buffer_.get(), kScanBlock);
        begin_ = 0;
        readAt_ += end_;
        if (end_ == 0) return false;
      }
      const char* start = buffer_.get() + begin_;
      const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
      if (lf) {
        const auto n = static_cast<std::size_t>(lf - start);
        length += n;
        begin_ += n + 1;
        break;
      }
      length += end_ - begin_;
      begin_ = end_;
    }
    const std::uint64_t pieces = length == 0 ? 1 : (length + 254) / 255;
    working_ += length + 2 * pieces;
    sourceOffset_ += length + 1;
    return true;
  }

  File& source_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t readAt_ = 0;
  std::uint64_t working_ = 0;       // working copy offset after the lines scanned
  std::uint64_t sourceOffset_ = 0;  // log offset after the same lines
};

// The last safe point of the read, as an offset of the chain.
class LastSafePoint : public SafePoints {
 public:
  struct Saved {
    std::uint64_t offset;
    std::int32_t lineNumber;
    std::uint32_t appendedGames;
    GameCarry carry;
  };

  LastSafePoint(const RunContext& ctx, SourceCursor* cursor) : ctx_(ctx), cursor_(cursor) {}

  void At(const SafePoint& point) override {
    std::uint64_t offset = point.consumed;
    if (cursor_) {
      std::optional<std::uint64_t> found =
          cursor_->Find(point.consumed + (point.lfPending ? 1 : 0));
      if (!found) return;
      offset = *found;
    }
    saved = Saved{offset, point.lineNumber, point.appendedGames, CarryOf(ctx_.game)};
  }

  std::optional<Saved> saved;

 private:
  const RunContext& ctx_;
  SourceCursor* cursor_;
};

// The files that a following run reads, in order: where the stored position
// is (the log, or a rotated file of it), then every file rotated after it,
// then the log.
struct ReadPlan {
  std::vector<std::unique_ptr<File>> rotated;  // the rotated files read, in order
  std::vector<std::string> names;              // their names
  bool resume = false;                         // the first file goes on from the position
  // The file of the position is gone: the first file is read from its first
  // byte, as if it went on from the position (the line count and the texts
  // carried from game to game go on).
  bool lost = false;
};

// Which of the rotated files holds the position of `known`: the file itself
// (renamed) or a copy with the same bytes before the position (copied and
// cut). The newest are looked at first. Sets the plan's files: the one found
// and, when it has a place in the rotation order, every newer one; true when
// one is found.
bool FindRotated(RunContext& ctx, const std::vector<RotatedLog>& logs, const LogIdentity& known,
                 ReadPlan* plan) {
  for (std::size_t i = logs.size(); i-- > 0;) {
    bool unreadable = false;
    std::unique_ptr<File> file = OpenRotatedLog(ctx, logs[i], &unreadable);
    if (!file) continue;
    if (MatchLog(*file, known) != LogMatch::kSame && !SameBytes(*file, known)) continue;
    plan->rotated.push_back(std::move(file));
    plan->names.push_back(logs[i].name);
    if (logs[i].ordered) {
      for (std::size_t k = i + 1; k < logs.size() && logs[k].ordered; ++k) {
        // A numbered file missing between two others held bytes that are gone.
        const std::uint64_t older = logs[k - 1].number;
        if (older != 0 && logs[k].number != 0 && older > logs[k].number + 1) {
          ctx.console.Line("A rotated log is missing between " + logs[k - 1].name + " and " +
                           logs[k].name + ": what it held is not read.");
        }
        std::unique_ptr<File> newer = OpenRotatedLog(ctx, logs[k], &unreadable);
        if (!newer) continue;
        plan->rotated.push_back(std::move(newer));
        plan->names.push_back(logs[k].name);
      }
    }
    return true;
  }
  return false;
}

// The ordered rotated files, all of them, oldest first.
void TakeAllRotated(RunContext& ctx, const std::vector<RotatedLog>& logs, ReadPlan* plan) {
  for (const RotatedLog& log : logs) {
    if (!log.ordered) continue;
    bool unreadable = false;
    std::unique_ptr<File> file = OpenRotatedLog(ctx, log, &unreadable);
    if (!file) continue;
    plan->rotated.push_back(std::move(file));
    plan->names.push_back(log.name);
  }
}

// "A, B and C".
std::string NameList(const std::vector<std::string>& names, std::size_t from) {
  std::string list;
  for (std::size_t i = from; i < names.size(); ++i) {
    if (i > from) list += i + 1 == names.size() ? " and " : ", ";
    list += names[i];
  }
  return list;
}

// Finds where the committed position is and what follows it, and says how
// the log is read when it is not simply the log from the position.
ReadPlan PlanRead(RunContext& ctx, File& log, const LogMark& committed) {
  ReadPlan plan;
  if (!committed.present) return plan;
  const LogMatch match = MatchLog(log, committed.log);
  // The log copied, or moved to another file system: its bytes up to the
  // position are the ones committed.
  if (match == LogMatch::kSame || (match == LogMatch::kOther && SameBytes(log, committed.log))) {
    plan.resume = true;
    return plan;
  }
  const std::vector<RotatedLog> logs = ListRotatedLogs(ctx);
  for (const RotatedLog& rotated : logs) {
    if (rotated.compressed && !GzipAvailable()) {
      ctx.console.Line("This build reads no compressed logs: " + rotated.name + " is left out.");
    }
  }
  if (FindRotated(ctx, logs, committed.log, &plan)) {
    plan.resume = true;
    std::string line = "The log has been rotated: the rest of " + plan.names[0] + " is read first";
    if (plan.names.size() > 1) line += ", then " + NameList(plan.names, 1);
    ctx.console.Line(line + ".");
    return plan;
  }
  TakeAllRotated(ctx, logs, &plan);
  if (plan.rotated.empty()) {
    ctx.console.Line(
        "The log is not the one of the stored position: it is read from its first byte.");
    return plan;
  }
  plan.lost = true;
  const LogIdentity& known = committed.log;
  ctx.console.Line("The file of the stored position is gone, and at least " +
                   std::to_string(known.size - known.position) +
                   " bytes of it were not read: reading goes on from the oldest rotated log, " +
                   plan.names[0] + ".");
  return plan;
}

// Forgets the chat files of games that the commit leaves out.
void ForgetChatFiles(RunContext& ctx, std::uint32_t kept) {
  const std::uint32_t appended = ctx.database.appendedGames;
  if (kept >= appended) return;
  const auto first = static_cast<std::uint32_t>(ctx.database.storedCount + kept + 1);
  const auto last = static_cast<std::uint32_t>(ctx.database.storedCount + appended);
  KeepAppendedGames(ctx.Database(), kept);
  for (std::uint32_t n = first; n <= last; ++n) {
    const std::string path = ChatFilePath(ctx.Pages(), static_cast<std::uint32_t>(n));
    int error = ctx.fs.Remove(path);
    if (error != 0 && error != ENOENT) throw RunStop::FileError(error, "erase", path);
  }
}

}  // namespace

void RefuseAnotherFoldersPosition(RunContext& ctx) {
  std::optional<CommitRecord> record = ReadCommitRecord(ctx);
  if (!record || record->kind != CommitRecord::Kind::kFollow || record->folder.empty()) return;
  const std::string folder = ctx.fs.WorkingFolder();
  if (folder.empty() || folder == record->folder) return;
  throw RunStop::Refusal({"The folder DB holds the follow position of the working folder " +
                              record->folder + ", not of this one, " + folder + ".",
                          "Give each working folder a DB folder of its own."},
                         RunStop::kConfigExit);
}

void FollowRun(RunContext& ctx) {
  std::optional<CommitRecord> record = ReadCommitRecord(ctx);
  // Where the committed runs stopped: the count that GAMES.QDB holds says
  // whether the last commit got as far as its count.
  LogMark committed;
  if (record && record->kind == CommitRecord::Kind::kFollow) {
    if (ctx.database.storedCount == record->countAfter) {
      committed = record->after;
    } else if (ctx.database.storedCount == record->countBefore) {
      committed = record->before;
    }
  }

  std::string_view logName = ctx.settings.logFile.view();
  if (ctx.flavor.dos) ctx.console.Line("Converting Q3A logfile...");
  std::unique_ptr<File> log = OpenOrStop(ctx.fs, logName, OpenMode::kRead);
  ReadPlan plan = PlanRead(ctx, *log, committed);
  LogMark start;
  if (plan.resume) {
    start = committed;
  } else {
    if (plan.lost) start = committed;
    start.present = true;
    start.log = IdentifyLog(plan.rotated.empty() ? *log : *plan.rotated.front(), 0);
  }

  std::vector<ChainFile::Part> parts;
  for (const std::unique_ptr<File>& file : plan.rotated) {
    const std::uint64_t from = parts.empty() ? start.log.position : 0;
    const std::uint64_t size = file->Size();
    parts.push_back({file.get(), from, size - std::min(from, size)});
  }
  const std::uint64_t from = parts.empty() ? start.log.position : 0;
  parts.push_back({log.get(), from, log->Size() - from});
  const bool onlyTheLog = parts.size() == 1;
  ChainFile chain(std::move(parts));

  if (ctx.store) ctx.store->SetContinuation(plan.resume);
  ResetGame(ctx.game);
  RestoreCarry(start.carry, ctx.game);
  ctx.game.lineNumber = start.lineNumber;
  std::optional<LastSafePoint::Saved> stop;
  if (ctx.flavor.dos) {
    // Only whole lines go into the working copy: a line still being written
    // is read by a later run, whole.
    const std::uint64_t limit = LastLineEnd(chain);
    chain.Seek(0);
    ConvertLogPart(ctx, chain, limit, kWorkingCopy);
    ctx.console.Write("opening log... ");
    std::unique_ptr<File> copy = OpenOrStop(ctx.fs, kWorkingCopy, OpenMode::kRead);
    ctx.console.Line("done");
    SourceCursor cursor(chain);
    LastSafePoint points(ctx, &cursor);
    ReadFollowedLog(ctx, *copy, points);
    stop = points.saved;
    if (!plan.resume && ctx.notes.keptGames == 0) CountGameStarts(ctx, *copy);
    copy->Close();
    if (int error = ctx.fs.Remove(kWorkingCopy))
      throw RunStop::FileError(error, "erase", kWorkingCopy);
  } else {
    ctx.console.Write("opening log... ");
    ctx.console.Line("done");
    LastSafePoint points(ctx, nullptr);
    // The chain begins at the stored position of the log; the rest of a
    // rotated log comes first, and its games' ranges are in another file.
    if (ctx.store) {
      ctx.store->SetByteBase(onlyTheLog ? std::optional<std::uint64_t>(start.log.position)
                                        : std::nullopt);
    }
    ReadFollowedLog(ctx, chain, points);
    stop = points.saved;
    // A log read from its start that gave no game: counted for the hint
    // (a later run, which reads only what is new, has nothing to count).
    if (!plan.resume && ctx.notes.keptGames == 0) CountGameStarts(ctx, chain);
  }
  ctx.console.Line("LogFile parsed...");

  LogMark end = start;
  std::uint32_t kept = 0;
  if (stop) {
    auto [file, at] = chain.Locate(stop->offset);
    end.log = IdentifyLog(*file, at);
    end.lineNumber = stop->lineNumber;
    end.carry = stop->carry;
    kept = stop->appendedGames;
  } else if (end.log.position == 0 && end.log.size < kHashWindow) {
    // No safe point, so the position stays at the file's first byte; but the
    // mark of a run that saw only a few bytes of it would know no more than
    // those few, and a log cut and written again begins as every log does.
    // The mark takes as many of the first bytes as the file holds now.
    File& file = plan.rotated.empty() ? *log : *plan.rotated.front();
    if (file.Size() > end.log.size) end.log = IdentifyLog(file, 0);
  }
  // Games that ended after the last safe point are read again by the next run.
  ForgetChatFiles(ctx, kept);
  log->Close();
  for (const std::unique_ptr<File>& file : plan.rotated) file->Close();

  const std::string folder = ctx.fs.WorkingFolder();
  auto recordOf = [&](std::uint32_t before, std::uint32_t after) {
    CommitRecord next;
    next.kind = CommitRecord::Kind::kFollow;
    next.countBefore = before;
    next.countAfter = after;
    next.before = start;
    next.after = end;
    next.folder = folder;
    return next;
  };
  if (ctx.database.appended) {
    // The store commits first: a stop before the count leaves it ahead, and
    // the next run deletes the games beyond the count.
    CommitStore(ctx);
    CommitGamesDatabase(ctx.Database(), {}, [&](std::uint32_t before, std::uint32_t after) {
      WriteCommitRecord(ctx, recordOf(before, after));
    });
  } else if (!record || !(committed == end) || record->folder != folder) {
    const std::uint32_t count = ctx.database.storedCount;
    WriteCommitRecord(ctx, recordOf(count, count));
  }
  WriteSiteFromDatabase(ctx);
  ctx.console.Line("finished.");
}

}  // namespace zrp
