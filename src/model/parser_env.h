// What the event parsers see of the run that feeds them: the console for
// what they report, the report of skipped lines and, for the tournament's
// second score line, the source of the next event. Nothing here knows files,
// pages or the run.
#pragma once

#include <cstdint>
#include <string_view>

#include "dialect/log_event.h"
#include "platform/console.h"

namespace zrp {

// Where the events come from. The tournament score parser reads one more
// line through it.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // Reads the next line of the log (an event of no text past the last
  // complete line) and adds 1 to the game's lineNumber. The event is valid
  // until the next line is read.
  virtual const LogEvent& ReadNextLine() = 0;
};

// The report of a line that the parsers pass over.
class SkipReport {
 public:
  virtual ~SkipReport() = default;
  virtual void Skip(std::int32_t lineNumber, std::string_view message) = 0;
};

// "Skipped line " + lineNumber + ": " + message (the message cut to 255), on
// the console.
class ConsoleSkips : public SkipReport {
 public:
  explicit ConsoleSkips(Console& console) : console_(console) {}
  void Skip(std::int32_t lineNumber, std::string_view message) override;

 private:
  Console& console_;
};

struct ParserEnv {
  Console& console;
  SkipReport& skips;
  LineSource* lines = nullptr;  // needed by the tournament score parser only
};

}  // namespace zrp
