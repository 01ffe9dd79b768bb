/*
 * Turns text fields into integers and compares texts without regard to ASCII case. ToInt and
 * ToInt16 hand the limits of their type to Convert, which does the arithmetic and range checks in
 * 64 bits before they narrow the result. Convert sets the value to 0 first and stores a number
 * only on success, so a rejected field reads as 0.
 */
#include "platform/text.h"

#include <limits>

namespace zrp {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Converts within [lo, hi]; the checks keep every intermediate in 64 bits.
bool Convert(std::string_view field, long long lo, long long hi, long long* value) {
  *value = 0;
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  if (i == field.size()) return false;
  long long result = 0;
  if (field[i] == '$') {
    ++i;
    if (i == field.size()) return false;
    for (; i < field.size(); ++i) {
      int d = HexDigit(field[i]);
      if (d < 0) return false;
      result = result * 16 + d;
      // Checking after each digit keeps a long field from overflowing 64 bits. In 16 bits "$FFFF"
      // reaches 65535 and fails; it does not wrap to -1.
      if (result > hi) return false;
    }
  } else {
    bool negative = false;
    if (field[i] == '+' || field[i] == '-') {
      negative = field[i] == '-';
      ++i;
    }
    if (i == field.size()) return false;
    for (; i < field.size(); ++i) {
      char c = field[i];
      if (c < '0' || c > '9') return false;
      result = result * 10 + (c - '0');
      // The sign is not applied yet, so one more than hi must pass: in 16 bits 32768 gets through
      // here, and the check after the loop accepts it only as -32768.
      if (result > hi + 1) return false;  // -(hi + 1) is still allowed
    }
    if (negative) result = -result;
    if (result < lo || result > hi) return false;
  }
  *value = result;
  return true;
}

}  // namespace

bool ToInt(std::string_view field, std::int32_t* value) {
  long long v;
  bool ok = Convert(field, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max(), &v);
  *value = static_cast<std::int32_t>(v);
  return ok;
}

bool ToInt16(std::string_view field, std::int16_t* value) {
  long long v;
  bool ok = Convert(field, std::numeric_limits<std::int16_t>::min(),
                    std::numeric_limits<std::int16_t>::max(), &v);
  *value = static_cast<std::int16_t>(v);
  return ok;
}

bool EqualsIgnoreCaseAZ(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAZ(a[i]) != UpperAZ(b[i])) return false;
  }
  return true;
}

}  // namespace zrp
