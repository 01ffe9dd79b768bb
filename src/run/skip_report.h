// The "Skipped line" messages of a run. The classic reading prints every one;
// every other dialect prints the first ten of each kind (the message up to
// its first colon) and counts the rest, printed once at the end of the log.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/parser_env.h"
#include "platform/console.h"
#include "platform/text.h"

namespace zrp {

class RunSkips : public SkipReport {
 public:
  static constexpr std::uint32_t kShownPerKind = 10;
  static constexpr int kKinds = 16;

  RunSkips(Console& console, bool limited)
      : console_(console), lines_(console), limited_(limited) {}

  void Skip(std::int32_t lineNumber, std::string_view message) override;
  // "Skipped N more lines: <kind>" for each kind past its first ten.
  void PrintCounts();

 private:
  struct Kind {
    ShortString<64> name;
    std::uint32_t count = 0;
  };
  Console& console_;
  ConsoleSkips lines_;
  bool limited_;
  Kind kinds_[kKinds];
  int kindCount_ = 0;
};

}  // namespace zrp
