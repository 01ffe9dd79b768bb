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
#include "platform/run_stop.h"
#include "platform/text.h"
#include "report/chat_page.h"
#include "run/commit_record.h"
#include "run/log_files.h"
#include "run/read_loop.h"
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
  // part belongs to that part.
  std::pair<File*, std::uint64_t> Locate(std::uint64_t offset) const {
    std::uint64_t base = 0;
    for (const Part& part : parts_) {
      if (offset <= base + part.length) return {part.file, part.start + (offset - base)};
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
    std::uint16_t appendedGames;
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

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (UpperAZ(text[i]) != UpperAZ(prefix[i])) return false;
  }
  return true;
}

// The log of `known` under another name beside the log: the file itself
// (a log rotated by renaming) or a copy with the same bytes before the
// position (a log rotated by copying it and cutting it to nothing). Only the
// names that begin with the log's name are looked at.
std::unique_ptr<File> FindRotated(RunContext& ctx, const LogIdentity& known, std::string* found) {
  std::string_view logPath = ctx.settings.logFile.view();
  const std::string folder = FolderOf(logPath, ctx.flavor);
  const std::size_t cut =
      logPath.size() - std::min(logPath.size(), [&] {
        std::size_t slash =
            ctx.flavor.dos ? logPath.find_last_of("\\/") : logPath.find_last_of('/');
        return slash == std::string_view::npos ? logPath.size() : logPath.size() - slash - 1;
      }());
  const std::string_view base = logPath.substr(cut);
  std::vector<std::string> names;
  if (ctx.fs.List(folder, &names) != 0) return nullptr;
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name.size() == base.size() || !StartsWithNoCase(name, base)) continue;
    std::string path = std::string(logPath.substr(0, cut)) + name;
    int error = 0;
    std::unique_ptr<File> file = ctx.fs.Open(path, OpenMode::kRead, &error);
    // Renamed (the same file), or copied before the log was cut.
    if (file && (MatchLog(*file, known) == LogMatch::kSame || SameBytes(*file, known))) {
      *found = path;
      return file;
    }
  }
  return nullptr;
}

// Forgets the chat files of games that the commit leaves out.
void ForgetChatFiles(RunContext& ctx, std::uint16_t kept) {
  const std::uint16_t appended = ctx.database.appendedGames;
  if (kept >= appended) return;
  const auto first = static_cast<std::uint32_t>(ctx.database.storedCount + kept + 1);
  const auto last = static_cast<std::uint32_t>(ctx.database.storedCount + appended);
  KeepAppendedGames(ctx.Database(), kept);
  for (std::uint32_t n = first; n <= last; ++n) {
    const std::string path = ChatFilePath(ctx.Pages(), static_cast<std::uint16_t>(n));
    int error = ctx.fs.Remove(path);
    if (error != 0 && error != ENOENT) throw RunStop::FileError(error, "erase", path);
  }
}

}  // namespace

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
  std::unique_ptr<File> rotated;
  LogMark start;
  bool resume = false;
  if (committed.present) {
    const LogMatch match = MatchLog(*log, committed.log);
    std::string rotatedName;
    if (match == LogMatch::kSame) {
      resume = true;
    } else if (match == LogMatch::kOther && SameBytes(*log, committed.log)) {
      // The log copied, or moved to another file system: its bytes up to the
      // position are the ones committed.
      resume = true;
    } else {
      rotated = FindRotated(ctx, committed.log, &rotatedName);
      resume = rotated != nullptr;
    }
    if (rotated) {
      ctx.console.Line("The log has been rotated: the rest of " + rotatedName + " is read first.");
    } else if (!resume) {
      ctx.console.Line(
          "The log is not the one of the stored position: it is read from its first byte.");
    }
  }
  if (resume) {
    start = committed;
  } else {
    start.present = true;
    start.log = IdentifyLog(*log, 0);
  }

  std::vector<ChainFile::Part> parts;
  if (rotated) {
    parts.push_back({rotated.get(), start.log.position, rotated->Size() - start.log.position});
    parts.push_back({log.get(), 0, log->Size()});
  } else {
    parts.push_back({log.get(), start.log.position, log->Size() - start.log.position});
  }
  ChainFile chain(std::move(parts));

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
      ctx.store->SetByteBase(rotated ? std::nullopt
                                     : std::optional<std::uint64_t>(start.log.position));
    }
    ReadFollowedLog(ctx, chain, points);
    stop = points.saved;
  }
  ctx.console.Line("LogFile parsed...");

  LogMark end = start;
  std::uint16_t kept = 0;
  if (stop) {
    auto [file, at] = chain.Locate(stop->offset);
    end.log = IdentifyLog(*file, at);
    end.lineNumber = stop->lineNumber;
    end.carry = stop->carry;
    kept = stop->appendedGames;
  }
  // Games that ended after the last safe point are read again by the next run.
  ForgetChatFiles(ctx, kept);
  log->Close();
  if (rotated) rotated->Close();

  auto recordOf = [&](std::uint16_t before, std::uint16_t after) {
    CommitRecord next;
    next.kind = CommitRecord::Kind::kFollow;
    next.countBefore = before;
    next.countAfter = after;
    next.before = start;
    next.after = end;
    return next;
  };
  if (ctx.database.appended) {
    // The store commits first: a stop before the count leaves it ahead, and
    // the next run deletes the games beyond the count.
    CommitStore(ctx);
    CommitGamesDatabase(ctx.Database(), {}, [&](std::uint16_t before, std::uint16_t after) {
      WriteCommitRecord(ctx, recordOf(before, after));
    });
  } else if (!record || !(committed == end)) {
    const std::uint16_t count = ctx.database.storedCount;
    WriteCommitRecord(ctx, recordOf(count, count));
  }
  WriteSiteFromDatabase(ctx);
  ctx.console.Line("finished.");
}

}  // namespace zrp
