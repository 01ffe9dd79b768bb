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
  LineView ReadNextLine() override;

  DialectReader& reader() { return reader_; }
  RunSkips& skips() { return skips_; }
  // A parser's stop on a line is a skip: every dialect but the classic, and
  // the classic when the follow mode asks for it.
  bool lenient() const { return lenient_; }

 private:
  RunContext& ctx_;
  RawLines& lines_;
  DialectReader reader_;
  RunSkips skips_;
  bool lenient_;
  const LogEvent* current_;
  LogEvent end_;  // past the last line
  std::uint64_t reads_ = 0;
};

// Dispatches one event (and, for a tournament's score line, the line after
// it) to its parsers and to the game's end.
void DispatchEvent(RunContext& ctx, LogEvents& events, const LogEvent& event);

// Reads every line of `lines` and dispatches its events; a game that the
// log never ended is dropped.
void ReadLines(RunContext& ctx, RawLines& lines);

// Reads the log file line by line by the build's rules (ReadLines).
void ReadLog(RunContext& ctx, File& log);

}  // namespace zrp
