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
  // The database's count goes past 16 bits only where the store keeps the
  // games past GAMES.QDB's limit, and so does its chat file's number.
  const std::uint32_t number = settings.localDatabase
                                   ? database.count + 1
                                   : ChatNumber(static_cast<std::uint16_t>(gameNumber));
  return PageContext{flavor, fs, settings, page, chat, chatPath, number};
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
