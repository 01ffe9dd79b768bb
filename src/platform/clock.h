// The system clock, as local date and time.
#pragma once

namespace zrp {

struct LocalTime {
  int year = 0;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  // The same instant in seconds since 1970 (UTC), 0 where the clock does not
  // tell it (a fixed clock of a test).
  long long epochSeconds = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
};

// The host's clock in local time. When SOURCE_DATE_EPOCH holds an optional
// "-" and decimal digits and nothing else, that instant is used instead, so
// that a site can be rebuilt reproducibly.
class SystemClock : public Clock {
 public:
  LocalTime Now() override;
};

// A clock that always shows the same time (for tests).
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalTime time) : time_(time) {}
  LocalTime Now() override { return time_; }

 private:
  LocalTime time_;
};

}  // namespace zrp
