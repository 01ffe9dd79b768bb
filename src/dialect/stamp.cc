/*
 * Turns the front of a log line into a time and the offset where its event text begins. Two
 * readings stand side by side: EventStart and ClassicSeconds take fixed columns and loose runs of
 * digits and colons, while ReadLineStamp recognizes the exact form and answers in tenths of a
 * second. StampEndingAt walks backwards to a candidate inside a line and lets ReadLineStamp decide
 * on it.
 */
#include "dialect/stamp.h"

#include <limits>

#include "platform/checked.h"
#include "platform/text.h"

namespace zrp {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits from `i`; adds them to *value (held below 10^15) and returns the
// offset after them.
std::size_t Digits(std::string_view s, std::size_t i, std::int64_t* value) {
  constexpr std::int64_t kHold = 1000000000000000LL;
  while (i < s.size() && IsDigit(s[i])) {
    // The test comes before the multiplication, so up to 16 significant digits enter the value;
    // later ones are passed over, and the returned offset still lies after the whole run.
    if (*value < kHold) *value = *value * 10 + (s[i] - '0');
    ++i;
  }
  return i;
}

}  // namespace

std::size_t EventStart(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  std::size_t start = i;
  if (i < line.size() && IsDigit(line[i])) {
    while (i < line.size() && (IsDigit(line[i]) || line[i] == ':')) ++i;
    if (i < line.size() && line[i] == ' ') ++i;
    return i;
  }
  return start;
}

std::uint16_t ClassicSeconds(std::string_view line) {
  std::int32_t minutes = 0;
  std::int32_t seconds = 0;
  ToInt(Copy(line, 1, 3), &minutes);
  ToInt(Copy(line, 5, 2), &seconds);
  // Plain digits fit: 999 minutes give 59,940 and two digits of seconds at most 99 more.
  std::uint16_t inMinutes = Checked<std::uint16_t>(static_cast<long long>(minutes) * 60);
  return Checked<std::uint16_t>(static_cast<long long>(inMinutes) + seconds);
}

Stamp ReadLineStamp(std::string_view line) {
  Stamp stamp;
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  // Set before any form is tried, so each early return below leaves "no stamp" with the event text
  // after the blanks.
  stamp.eventStart = i;
  if (i >= line.size() || !IsDigit(line[i])) return stamp;
  std::int64_t first = 0;
  std::size_t digitsStart = i;
  std::size_t j = Digits(line, i, &first);
  std::size_t minuteDigits = j - digitsStart;
  if (j < line.size() && line[j] == '|') {
    stamp.form = StampForm::kEpoch;
    stamp.tenths = first * 10;
    stamp.eventStart = j + 1;
    return stamp;
  }
  if (j + 2 < line.size() && line[j] == ':' && IsDigit(line[j + 1]) && IsDigit(line[j + 2])) {
    std::size_t k = j + 3;
    // An hours:minutes:seconds stamp reads its last two fields.
    std::int64_t total = first * 60 + (line[j + 1] - '0') * 10 + (line[j + 2] - '0');
    // "1:02:03 " has 62 in `total` here and becomes 62 * 60 + 3 = 3723 seconds.
    if (k + 2 < line.size() && line[k] == ':' && IsDigit(line[k + 1]) && IsDigit(line[k + 2])) {
      total = total * 60 + (line[k + 1] - '0') * 10 + (line[k + 2] - '0');
      k += 3;
    }
    if (k < line.size() && line[k] == ' ') {
      ++k;
    } else if (minuteDigits < 4 && k < line.size()) {
      return stamp;  // "1:234x": no stamp
    }
    stamp.form = StampForm::kMinutes;
    stamp.tenths = total * 10;
    stamp.eventStart = k;
    return stamp;
  }
  if (j + 1 < line.size() && line[j] == '.' && IsDigit(line[j + 1])) {
    std::int64_t tenth = line[j + 1] - '0';
    std::size_t k = j + 2;
    while (k < line.size() && IsDigit(line[k])) ++k;  // finer digits are dropped
    if (k < line.size() && line[k] != ' ') return stamp;
    if (k < line.size()) ++k;
    stamp.form = StampForm::kTenths;
    stamp.tenths = first * 10 + tenth;
    stamp.eventStart = k;
    return stamp;
  }
  return stamp;
}

std::size_t StampEndingAt(std::string_view text, std::size_t end, std::size_t floor) {
  if (end >= text.size()) return std::string_view::npos;
  bool epoch = text[end] == '|';
  if (!epoch && text[end] != ' ') return std::string_view::npos;
  std::size_t s = end;
  while (s > floor &&
         (IsDigit(text[s - 1]) || (!epoch && (text[s - 1] == ':' || text[s - 1] == '.')))) {
    --s;
  }
  if (s == end || !IsDigit(text[s])) return std::string_view::npos;
  // The run must read as one whole stamp, its blank or "|" included.
  Stamp stamp = ReadLineStamp(text.substr(s, end - s + 1));
  // The offset catches a stamp that ends too early: "1101:283 " reads as "1101:28" with the event
  // at 7, not at 9.
  if (stamp.form == StampForm::kNone || stamp.eventStart != end - s + 1) {
    return std::string_view::npos;
  }
  return s;
}

}  // namespace zrp
