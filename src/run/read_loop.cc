#include "run/read_loop.h"

#include <cstring>

#include "model/parsers.h"
#include "platform/line_reader.h"
#include "report/chat_page.h"
#include "run/finish_game.h"

namespace zrp {

namespace {

// A game start line is read whole up to this length; the rest of a longer one is skipped.
constexpr std::size_t kWholeLineLimit = 16 * 1024;
// The working copy of the DOS build holds pieces of at most this length.
constexpr std::size_t kPieceLength = 255;

// The lines of the log as the read loop sees them. In the DOS build a piece of
// exactly 255 characters goes on in the next line of the working copy: those
// continuation lines are read (and counted) with it and joined to its whole
// line, never handed on as lines of their own.
class LogLines : public LineSource {
 public:
  LogLines(RunContext& ctx, File& log)
      : ctx_(ctx), reader_(log, ctx.flavor.dos ? LineRules::kDos : LineRules::kLinux) {}

  // Reads the next line into currentLine and the whole line; adds 1 to the
  // line counter for each line of the file it reads. False when no complete
  // line is left (the text is then empty).
  bool Next() {
    GameRecord& game = ctx_.game;
    bool terminated = false;
    bool got;
    if (ctx_.flavor.dos) {
      got = reader_.Next(piece_, &terminated);
      Count();
      if (got && terminated) {
        whole_.assign(piece_.view());
        std::size_t last = piece_.size();
        while (last == kPieceLength) {
          bool complete = false;
          if (!reader_.Next(piece_, &complete)) break;
          Count();
          // An unterminated final piece is no continuation either.
          if (!complete) break;
          whole_.append(piece_.view());
          last = piece_.size();
        }
        lastPiece_ = last;
      }
    } else {
      got = reader_.Next(whole_, &terminated);
      Count();
    }
    if (!got || !terminated) {
      // A final piece that no line end closes is not a line: the server may
      // still be writing it.
      game.currentLine.clear();
      whole_.clear();
      ctx_.wholeLine = whole_.view();
      return false;
    }
    game.currentLine.assign(whole_.view());
    ctx_.wholeLine = whole_.view();
    return true;
  }

  void ReadNextLine() override {
    if (!Next() && stopAtEnd_) throw EndOfFollowedLog{};
  }

  // A handler that asks for a line the log does not have yet (a tournament's
  // second score line) ends the read of a followed log: the rest is read
  // again, whole, by a later run.
  struct EndOfFollowedLog {};
  void StopAtEnd() { stopAtEnd_ = true; }

  std::uint64_t Consumed() const { return reader_.Consumed(); }
  bool LfPending() const { return reader_.LfPending(); }
  // DOS: the line read last ended with a piece of 255 because the working
  // copy ended there; with more log it might go on.
  bool MayGoOn() const { return ctx_.flavor.dos && lastPiece_ == kPieceLength; }

 private:
  void Count() { ctx_.game.lineNumber = static_cast<std::int32_t>(
                     static_cast<std::uint32_t>(ctx_.game.lineNumber) + 1u); }

  RunContext& ctx_;
  LineReader reader_;
  ShortString<kPieceLength> piece_;
  ShortString<kWholeLineLimit> whole_;
  std::size_t lastPiece_ = 0;
  bool stopAtEnd_ = false;
};

// Every line is offered to a dozen handlers: the first byte turns almost all
// of them away before any comparison of the whole prefix.
inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return !text.empty() && text[0] == prefix[0] && text.size() >= prefix.size() &&
         std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

std::string_view EventText(std::string_view line) { return line.substr(EventStart(line)); }

}  // namespace

std::size_t EventStart(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  std::size_t start = i;
  if (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    while (i < line.size() && ((line[i] >= '0' && line[i] <= '9') || line[i] == ':')) ++i;
    if (i < line.size() && line[i] == ' ') ++i;
    return i;
  }
  return start;
}

void DispatchLine(RunContext& ctx) {
  GameRecord& game = ctx.game;
  std::string_view event = EventText(game.currentLine);
  if (StartsWith(event, "InitGame: ")) ParseInitGame(ctx, ctx.wholeLine);
  if (StartsWith(event, "ClientUserinfoChanged: ")) ParseUserinfo(ctx, game.currentLine);
  if (StartsWith(event, "ClientBegin: ")) ParseClientBegin(ctx, game.currentLine);
  if (StartsWith(event, "ClientDisconnect: ")) ParseClientDisconnect(ctx, game.currentLine);
  if (StartsWith(event, "Kill: ")) ParseKill(ctx, game.currentLine);
  if (StartsWith(event, "score: ")) {
    if (game.isTournament) {
      ParseScores(ctx);
    } else {
      game.hasScores = true;
      ParseQ3TA_Scores(ctx);
    }
    // The tournament parser has read the second score line: the later rows test that one.
    event = EventText(game.currentLine);
  }
  if (StartsWith(event, "ShutdownGame:")) {
    if (!game.isTournament) {
      Text line = game.currentLine;
      FinishGame(ctx, line);
    } else {
      ParseInitGame(ctx, ctx.wholeLine);
    }
    event = EventText(game.currentLine);
  }
  if (game.isTournament && StartsWith(event, "Warmup:")) {
    Text line = game.currentLine;
    FinishGame(ctx, line);
    event = EventText(game.currentLine);
  }
  if (StartsWith(event, "Item: ")) ParseItem(ctx, game.currentLine);
  if (ctx.settings.PROCESSCHATLOGS &&
      (StartsWith(event, "say: ") || StartsWith(event, "sayteam: "))) {
    WriteChatLine(ctx, game.currentLine);
  }
}

void ReadLog(RunContext& ctx, File& log, SafePoints* points, bool continueLines) {
  LogLines lines(ctx, log);
  ctx.log = &lines;
  struct Detach {
    RunContext& ctx;
    ~Detach() { ctx.log = nullptr; }
  } detach{ctx};
  GameRecord& game = ctx.game;
  if (!continueLines) game.lineNumber = 0;
  if (!points) {
    while (lines.Next()) DispatchLine(ctx);
  } else {
    lines.StopAtEnd();
    std::uint32_t resets = game.resets;
    // Every line since the last reset has been empty.
    bool atReset = false;
    while (lines.Next()) {
      const bool empty = game.currentLine.empty();
      try {
        DispatchLine(ctx);
      } catch (const LogLines::EndOfFollowedLog&) {
        break;
      }
      if (game.resets != resets) {
        resets = game.resets;
        atReset = true;
      } else if (!empty) {
        atReset = false;
      }
      if (atReset && !lines.MayGoOn()) {
        points->At(SafePoint{lines.Consumed(), lines.LfPending(), game.lineNumber,
                             ctx.database.appendedGames});
      }
    }
  }
  ctx.notes.logRead = true;
  // A game that the log never ended is dropped: so is its chat file.
  DiscardChatPage(ctx);
}

}  // namespace zrp
