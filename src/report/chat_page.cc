#include "report/chat_page.h"

#include <cerrno>

#include "platform/run_stop.h"
#include "platform/text.h"
#include "report/page_frame.h"

namespace zrp {

std::uint32_t ChatNumber(std::uint16_t gamesBefore) {
  // The number the game's summary page will look under: that page counts in
  // 16 bits, so the chat file's number wraps with it.
  return static_cast<std::uint16_t>(gamesBefore + 1);
}

std::string ChatFilePath(const PageContext& ctx, std::uint32_t number) {
  std::string tail("LOGS");
  tail += ctx.sep();
  tail += "CHATLOG.";
  tail += Dec(number).view();
  return ctx.SitePath(tail);
}

void WriteChatLine(const PageContext& ctx, GameRecord& game, std::string_view line) {
  TextWriter& chat = ctx.chat;
  if (!game.hasChatLog) {
    ctx.chatPath = ChatFilePath(ctx, ctx.chatNumber);
    chat.Create(ctx.fs, ctx.chatPath);
    chat.Line(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">");
    chat.Line("<link REL=\"stylesheet\" HREF=\"../../DATA/DEFAULTS.DAT\" TYPE=\"text/css\">");
    chat.Line("<title>Q3A Fragnote - CHAT log file</title>");
    chat.Line("</head><body background=\"\" class=bck><center>");
    chat.Line("<img src=\"../../DATA/ZRPLOGO.JPG\">");
    chat.Line("<p><table border=0 cellpadding=1>");
    game.hasChatLog = true;
  }
  chat.Write("<tr><td class=r>").Write(EscapeHtml(line)).Line("</td></tr>");
}

void CloseChatPage(const PageContext& ctx) {
  if (!ctx.chat.IsOpen()) return;
  ctx.chat.Line("</table></center></body></html>");
  ctx.chat.Close();
}

void DiscardChatPage(const PageContext& ctx, const GameRecord& game) {
  // The current game's chat file: open, or closed by the close-out of a game
  // that is now dropped. A file of a finished game that waits under LOGS for
  // its summary page (the database run) belongs to no current game.
  if (!ctx.chat.IsOpen() && !game.hasChatLog) return;
  ctx.chat.Close();
  if (ctx.chatPath.empty()) return;
  std::string path = std::move(ctx.chatPath);
  ctx.chatPath.clear();
  int error = ctx.fs.Remove(path);
  if (error != 0 && error != ENOENT) throw RunStop::FileError(error, "erase", path);
}

}  // namespace zrp
