// What the event parsers see of the run that feeds them: the line they read
// (its text and its time), the console for what they report, the report of
// skipped lines and, for the tournament's second score line, the source of
// the next line. Nothing here knows files, pages, the run or a dialect.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console.h"

namespace zrp {

// One line as a parser reads it.
struct LineView {
  // What the field rules read (a view of the caller's buffer).
  std::string_view text;
  // The line's time in seconds of the game's clock.
  std::uint16_t seconds = 0;
};

// Where the lines come from. The tournament score parser reads one more line
// through it.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // Reads the next line of the log (its text empty past the last complete
  // line) and adds 1 to the game's lineNumber.
  virtual LineView ReadNextLine() = 0;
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
