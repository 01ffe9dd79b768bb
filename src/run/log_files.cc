#include "run/log_files.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/run_stop.h"
#include "platform/text.h"
#include "platform/text_writer.h"

namespace zrp {

namespace {

// The longest line of the working copy; the read loop's line holds as much.
constexpr std::size_t kPieceSize = 255;
// The log is read in blocks of this size: a long log costs few reads, and
// the lines are found with memchr rather than byte by byte.
constexpr std::size_t kReadBlock = 1 << 20;
constexpr int kLastArchive = 999;

// The piece being assembled and where finished pieces go.
class Pieces {
 public:
  explicit Pieces(TextWriter& out) : out_(out) {}

  // Adds the bytes of one stretch of a source line (no LF among them).
  void Append(const char* data, std::size_t n) {
    while (n > 0) {
      if (length_ == kPieceSize) Emit();
      std::size_t take = std::min(n, kPieceSize - length_);
      std::memcpy(piece_ + length_, data, take);
      length_ += take;
      data += take;
      n -= take;
    }
  }

  // Writes the piece as one line of the working copy and starts an empty one.
  void Emit() {
    out_.Write(std::string_view(piece_, length_)).EndLine();
    length_ = 0;
  }

 private:
  TextWriter& out_;
  char piece_[kPieceSize];
  std::size_t length_ = 0;
};

// A log path split as DOS splits a path: the directory part up to and
// including the last separator, the name (at most 8 characters) up to the
// extension, which starts at the last dot after the directory part.
struct LogName {
  std::string_view dir;
  std::string_view name;
};

LogName SplitLogName(std::string_view path, const Flavor& flavor) {
  std::size_t slash = flavor.dos ? path.find_last_of("\\/") : path.find_last_of('/');
  std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  std::string_view rest = path.substr(nameStart);
  std::size_t dot = rest.rfind('.');
  std::string_view name = dot == std::string_view::npos ? rest : rest.substr(0, dot);
  return LogName{path.substr(0, nameStart), name.substr(0, std::min<std::size_t>(name.size(), 8))};
}

std::string ArchiveDir(const LogName& log, const Flavor& flavor) {
  std::string dir(log.dir);
  if (!dir.empty()) {
    char last = dir.back();
    bool endsWithSeparator = last == flavor.separator || (flavor.dos && last == '/');
    if (!endsWithSeparator) dir += flavor.separator;
  }
  dir += "OLDLOGS.ZRP";
  return dir;
}

std::string ArchiveName(std::string_view archiveDir, char separator, std::string_view name,
                        int number) {
  std::string path(archiveDir);
  path += separator;
  path += name;
  path += '.';
  path += ZeroPadded<3>(static_cast<unsigned>(number), 3).view();
  return path;
}

// The first number from `first` on whose archive name is free; 0 when none is.
int FreeArchiveNumber(RunContext& ctx, std::string_view archiveDir, std::string_view name,
                      int first) {
  for (int number = first; number <= kLastArchive; ++number) {
    if (!ctx.fs.Exists(ArchiveName(archiveDir, ctx.sep(), name, number))) return number;
  }
  return 0;
}

}  // namespace

void ConvertLog(RunContext& ctx, std::string_view source, std::string_view target) {
  std::unique_ptr<File> in = OpenOrStop(ctx.fs, source, OpenMode::kRead);
  ConvertLogPart(ctx, *in, UINT64_MAX, target);
  in->Close();
}

std::uint64_t LastLineEnd(File& file) {
  std::uint64_t end = file.Size();
  std::unique_ptr<char[]> block(new char[kReadBlock]);
  while (end > 0) {
    const std::uint64_t start = end > kReadBlock ? end - kReadBlock : 0;
    const auto n = static_cast<std::size_t>(end - start);
    file.Seek(start);
    file.ReadExactly(block.get(), n);
    for (std::size_t i = n; i > 0; --i) {
      if (block[i - 1] == '\n') return start + i;
    }
    end = start;
  }
  return 0;
}

void ConvertLogPart(RunContext& ctx, File& in, std::uint64_t limit, std::string_view target) {
  // The working copy is a DOS text file whatever the build.
  TextWriter out("\r\n");
  out.Create(ctx.fs, target);

  Pieces pieces(out);
  std::unique_ptr<char[]> block(new char[kReadBlock]);
  std::uint64_t left = limit;
  for (;;) {
    std::size_t got =
        in.Read(block.get(), left < kReadBlock ? static_cast<std::size_t>(left) : kReadBlock);
    if (got == 0) break;
    left -= got;
    const char* p = block.get();
    const char* end = p + got;
    while (p < end) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
      const char* stop = lf ? lf : end;
      pieces.Append(p, static_cast<std::size_t>(stop - p));
      if (!lf) break;
      pieces.Emit();
      p = lf + 1;
    }
  }
  // A piece that no LF has ended stays out: the server may still be writing it.
  out.Close();
}

LogDisposal PrepareLogDisposal(RunContext& ctx) {
  std::string_view action = ctx.settings.logAction.view();
  if (action == "KILL") return LogDisposal{LogDisposal::Action::kErase, {}};
  if (action != "MOVE") return LogDisposal{};  // "NONE"

  std::string_view log = ctx.settings.logFile.view();
  LogName parts = SplitLogName(log, ctx.flavor);
  std::string archiveDir = ArchiveDir(parts, ctx.flavor);
  // The directory is normally there already; any other failure is reported
  // as it is (a read-only folder), not later as a missing archive folder.
  int made = ctx.fs.MakeDir(archiveDir);
  if (made == 0) ctx.console.Line("creating processed logs directory...");
  if (made != 0 && made != EEXIST) throw RunStop::FileError(made, "create", archiveDir);

  if (int number = FreeArchiveNumber(ctx, archiveDir, parts.name, 1); number != 0) {
    return LogDisposal{LogDisposal::Action::kRename,
                       ArchiveName(archiveDir, ctx.sep(), parts.name, number), number};
  }
  ctx.console.Line("WARNING: Can't move log! (too many logfiles??? max=999)");
  ctx.console.Line("         -> last try: " +
                   ArchiveName(archiveDir, '\\', parts.name, kLastArchive));
  return LogDisposal{LogDisposal::Action::kKeep, {}, 0, true};
}

void CompleteLogDisposal(RunContext& ctx, const LogDisposal& disposal) {
  std::string_view log = ctx.settings.logFile.view();
  // The folders' entries reach the disk before the run goes on: a crash
  // after the run must not bring the log back.
  const std::string logDir = FolderOf(log, ctx.flavor);
  switch (disposal.action) {
    case LogDisposal::Action::kKeep: return;
    case LogDisposal::Action::kErase:
      if (int error = ctx.fs.Remove(log)) throw RunStop::FileError(error, "erase", log);
      ctx.fs.SyncDir(logDir);
      return;
    case LogDisposal::Action::kRename: {
      // Another run (of another folder, with a log of the same first eight
      // characters) may take the same name at the same moment: the rename
      // that comes second must not replace the first one's archive.
      std::string archive = disposal.archive;
      int number = disposal.number;
      for (;;) {
        int error = ctx.fs.RenameNoReplace(log, archive);
        if (error == 0) {
          ctx.fs.SyncDir(FolderOf(archive, ctx.flavor));
          ctx.fs.SyncDir(logDir);
          return;
        }
        if (error == EEXIST && number > 0) {
          LogName parts = SplitLogName(log, ctx.flavor);
          std::string archiveDir = ArchiveDir(parts, ctx.flavor);
          number = FreeArchiveNumber(ctx, archiveDir, parts.name, number + 1);
          if (number != 0) {
            archive = ArchiveName(archiveDir, ctx.sep(), parts.name, number);
            continue;
          }
        }
        throw RunStop::FileError(error, "rename", log);
      }
    }
  }
}

std::string FolderOf(std::string_view path, const Flavor& flavor) {
  std::size_t slash = flavor.dos ? path.find_last_of("\\/") : path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return std::string(path.substr(0, 1));
  return std::string(path.substr(0, slash));
}

void DisposeLog(RunContext& ctx) { CompleteLogDisposal(ctx, PrepareLogDisposal(ctx)); }

}  // namespace zrp
