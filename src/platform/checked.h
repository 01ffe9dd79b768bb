// Checked arithmetic: outside the counters of a player record (which wrap),
// every integer result must fit its type, or the run stops with run-time
// error 215.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/run_stop.h"

namespace zrp {

// `value` as T, or the overflow stop when it does not fit.
template <typename T>
T Checked(long long value) {
  if (value < static_cast<long long>(std::numeric_limits<T>::min()) ||
      value > static_cast<long long>(std::numeric_limits<T>::max())) {
    throw RunStop::Overflow();
  }
  return static_cast<T>(value);
}

}  // namespace zrp
