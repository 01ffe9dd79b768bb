#include "report/classic_pages.h"

#include "report/page_frame.h"
#include "report/player_pages.h"
#include "report/summary_page.h"

namespace zrp {

void ClassicPagesSink::GameEnded(const GameRecord& game) {
  // The counter wraps at 16 bits, as the chat file's number does.
  gameNumber_ = static_cast<std::uint16_t>(gameNumber_ + 1);
  const GameDirectory dir = BeginSummaryPage(pages_, game, gameNumber_);
  WriteSummaryBody(pages_, game, gameNumber_, dir);
  WritePageFoot(pages_.page);
  WritePlayerPages(pages_, game, dir);
}

}  // namespace zrp
