#include "run/context.h"

#include "report/chat_page.h"

namespace zrp {

RunContext::RunContext(const Platform& platform)
    : flavor(platform.flavor),
      fs(platform.fs),
      console(platform.console),
      clock(platform.clock),
      page(platform.flavor.lineEnd),
      chat(platform.flavor.lineEnd) {
  settings.htmlOutput = flavor.dos ? std::string_view(".\\") : std::string_view("./");
  program = platform.program;
  ResetGame(game);
}

PageContext RunContext::Pages() {
  // The chat file is numbered as the summary page that moves it will count:
  // with the database, by its count (the rebuild makes that page); without
  // it, by the classic pages' own counter.
  const std::uint16_t gamesBefore = settings.localDatabase ? database.count : gameNumber;
  return PageContext{flavor, fs, settings, page, chat, chatPath, ChatNumber(gamesBefore)};
}

DatabaseContext RunContext::Database() {
  return DatabaseContext{{Pages()}, game, console, clock, database, gameNumber, rebuild, program};
}

std::string RunContext::SitePath(std::string_view tail) const {
  std::string path(settings.htmlOutput.view());
  path += tail;
  return path;
}

}  // namespace zrp
