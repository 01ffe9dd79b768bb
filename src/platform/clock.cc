/*
 * Gives the local time of the instant set in SOURCE_DATE_EPOCH, or of the host's clock when that
 * variable is missing or malformed.
 */
#include "platform/clock.h"

#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/native.h"

namespace zrp {

namespace {

bool SourceDateEpoch(std::time_t* when) {
  const char* value = std::getenv("SOURCE_DATE_EPOCH");
  if (!value) return false;
  std::string_view text(value);
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  // At most 18 digits are accepted, which keeps the sum below within a long long.
  if (i == text.size() || text.size() - i > 18) return false;
  long long result = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    result = result * 10 + (text[i] - '0');
  }
  *when = static_cast<std::time_t>(negative ? -result : result);
  return true;
}

}  // namespace

LocalTime SystemClock::Now() {
  std::time_t when;
  if (!SourceDateEpoch(&when)) when = std::time(nullptr);
  std::tm parts{};
  if (!ToLocalTime(when, &parts)) return LocalTime{};
  // std::tm counts years from 1900 and months from 0.
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                   parts.tm_hour,        parts.tm_min,     static_cast<long long>(when)};
}

}  // namespace zrp
