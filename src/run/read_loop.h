// The log run's read loop: lines of the log, turned into events by the
// dialect layer, dispatched to the event parsers and to the game's end.
#pragma once

#include <string_view>

#include "dialect/dialect_reader.h"
#include "dialect/stamp.h"
#include "model/parser_env.h"
#include "run/context.h"
#include "run/skip_report.h"

namespace zrp {

// The whole lines of a log, each counted into the game's lineNumber.
class RawLines {
 public:
  virtual ~RawLines() = default;
  // The next complete line (valid until the next call); false when none is
  // left. Adds to game.lineNumber for each line of the file it reads.
  virtual bool Next(std::string_view* line) = 0;
};

// The events of a log's lines, read by the dialect of the run's settings.
// It is the line source of the tournament score parser, and it keeps the
// run's report of skipped lines.
class LogEvents : public LineSource {
 public:
  LogEvents(RunContext& ctx, RawLines& lines);

  // The next event (valid until the next one is read); sets the game's
  // lineNumber to its line. Null past the last line.
  const LogEvent* Next();
  // The same, copied; false past the last line.
  bool Next(LogEvent* event) {
    const LogEvent* next = Next();
    *event = next ? *next : LogEvent{};
    return next != nullptr;
  }
  // The event that Next or ReadNextLine gave last (an empty one past the end).
  const LogEvent& current() const { return *current_; }
  // The number of events read so far.
  std::uint64_t reads() const { return reads_; }
  const LogEvent& ReadNextLine() override;

  DialectReader& reader() { return reader_; }
  RunSkips& skips() { return skips_; }
  // A parser's stop on a line is a skip: every dialect but the classic, and
  // the classic when the follow mode asks for it.
  bool lenient() const { return lenient_; }
  // From now on a line asked for past the last one ends the read: it throws
  // EndOfLog (not a RunStop), which ReadFollowedLog catches, as the rest of a
  // followed log is read by a later run.
  struct EndOfLog {};
  void StopAtEnd() { stopAtEnd_ = true; }

 private:
  RunContext& ctx_;
  RawLines& lines_;
  DialectReader reader_;
  RunSkips skips_;
  bool lenient_;
  const LogEvent* current_;
  LogEvent end_;  // past the last line
  std::uint64_t reads_ = 0;
  bool stopAtEnd_ = false;
};

// Dispatches one event (and, for a tournament's score line, the line after
// it) to its parsers and to the game's end.
void DispatchEvent(RunContext& ctx, LogEvents& events, const LogEvent& event);

// Reads every line of `lines` and dispatches its events; a game that the
// log never ended is dropped.
void ReadLines(RunContext& ctx, RawLines& lines);

// Reads the log file line by line by the build's rules (ReadLines).
void ReadLog(RunContext& ctx, File& log);

// A point of the log where a following run may stop: the game record is as a
// reset leaves it, and reading the log again from there (with the game's
// carried texts and the line counter put back) goes on as reading on would.
struct SafePoint {
  std::uint64_t consumed = 0;  // bytes of the read file before the point
  bool lfPending = false;      // DOS rules: an LF right at `consumed` still ends the line
  std::int32_t lineNumber = 0;
  std::uint32_t appendedGames = 0;  // games appended by the run before the point
};

// Told of every safe point of the read, in order.
class SafePoints {
 public:
  virtual ~SafePoints() = default;
  virtual void At(const SafePoint& point) = 0;
};

// The read of a followed log: as ReadLog, but the line counter goes on from
// ctx.game.lineNumber, `points` hears of each point after a line that ended a
// game (and after the empty lines that follow one), and a line that a parser
// asks for and the log does not have yet (a tournament's second score line)
// ends the read.
void ReadFollowedLog(RunContext& ctx, File& log, SafePoints& points);

}  // namespace zrp
