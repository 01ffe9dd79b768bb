/*
 * Decides per message whether a skipped line is printed now or only counted. Skip passes a message
 * on to the console lines or raises the count of its kind, and PrintCounts later turns the hidden
 * part of those counts into summary lines.
 */
#include "run/skip_report.h"

#include <algorithm>

namespace zrp {

void RunSkips::Skip(std::int32_t lineNumber, std::string_view message) {
  if (!limited_) {
    lines_.Skip(lineNumber, message);
    return;
  }
  // Without a colon, find returns npos and the min takes the whole message as its kind.
  std::string_view kind = message.substr(0, std::min(message.find(':'), message.size()));
  // The stored name has room for 64, so a longer kind is cut the same way before it is compared.
  kind = kind.substr(0, std::min<std::size_t>(kind.size(), 64));
  Kind* found = nullptr;
  for (int i = 0; i < kindCount_; ++i) {
    if (kinds_[i].name.view() == kind) found = &kinds_[i];
  }
  if (!found && kindCount_ < kKinds) {
    found = &kinds_[kindCount_++];
    found->name = kind;
  }
  // Past the table's kinds, every message is shown.
  if (found && ++found->count > kShownPerKind) return;
  lines_.Skip(lineNumber, message);
}

void RunSkips::PrintCounts() {
  for (int i = 0; i < kindCount_; ++i) {
    Kind& kind = kinds_[i];
    if (kind.count <= kShownPerKind) continue;
    console_.Write("Skipped ");
    console_.Write(Dec(kind.count - kShownPerKind));
    console_.Write(" more lines: ");
    console_.Write(kind.name.view());
    console_.EndLine();
    // Hidden lines already reported are taken off, so a second call doesn't print them again,
    // while further messages of this kind stay hidden.
    kind.count = kShownPerKind;
  }
}

}  // namespace zrp
