// The time stamps in front of log lines, in every form that servers write.
#pragma once

#include <cstdint>
#include <string_view>

namespace zrp {

// The classic event start (0-based offset): after the leading blanks, a time
// stamp (a run of digits and colons that begins with a digit) and at most
// one blank.
std::size_t EventStart(std::string_view line);

// The classic time stamp of a log line in seconds: minutes in characters
// 1..3, seconds in 5..6 (an unreadable field counts as 0), checked as uint16
// (stops with 215).
std::uint16_t ClassicSeconds(std::string_view line);

enum class StampForm : std::uint8_t {
  kNone,     // no stamp (a console copy): the time is unknown
  kMinutes,  // M:SS, any number of minute digits ("  0:00 ", "1101:28")
  kTenths,   // S.T seconds and tenths ("1012.4 ")
  kEpoch,    // a Unix time and "|" ("1337165097|")
};

struct Stamp {
  StampForm form = StampForm::kNone;
  // The stamp in tenths of a second (kEpoch: in seconds * 10 as well).
  std::int64_t tenths = 0;
  // Where the event text begins (0-based).
  std::size_t eventStart = 0;
};

// Reads the stamp at the start of `line`: blanks, then one of the forms and
// one blank (none needed after a colon form whose minutes have four or more
// digits, nor after "|"). A line that begins with none of them has no stamp;
// its event text begins after the blanks.
Stamp ReadLineStamp(std::string_view line);

// The stamp whose blank (or "|") is at `end` of `text` and that begins after
// `floor`: its first byte's offset, or npos. Finds a second stamp in a cut
// line.
std::size_t StampEndingAt(std::string_view text, std::size_t end, std::size_t floor);

}  // namespace zrp
