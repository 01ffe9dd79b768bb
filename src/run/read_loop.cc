#include "run/read_loop.h"

#include <algorithm>

#include "model/parsers.h"
#include "platform/line_reader.h"
#include "platform/run_stop.h"
#include "report/chat_page.h"
#include "run/finish_game.h"
#include "store/store_sink.h"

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
class LogLines : public RawLines {
 public:
  LogLines(RunContext& ctx, File& log)
      : ctx_(ctx), reader_(log, ctx.flavor.dos ? LineRules::kDos : LineRules::kLinux) {}

  // Reads the next line; adds 1 to the line counter for each line of the
  // file it reads. False when no complete line is left.
  bool Next(std::string_view* line) override {
    // Every event of the line before has been dispatched.
    if (points_) LookForSafePoint();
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
      const std::uint64_t start = reader_.Consumed();
      got = reader_.Next(whole_, &terminated);
      Count();
      // The bytes are the log's own: the store keeps each game's range.
      if (got && terminated && ctx_.store) {
        ctx_.store->AtLine(ctx_.game.lineNumber, start, reader_.Consumed());
      }
    }
    if (!got || !terminated) {
      // A final piece that no line end closes is not a line: the server may
      // still be writing it.
      whole_.clear();
      *line = {};
      return false;
    }
    *line = whole_.view();
    lastEmpty_ = whole_.empty();
    if (ctx_.store) ctx_.store->Line(*line);
    return true;
  }

  // Reports the safe points of the read to `points` (a followed log).
  void ReportSafePoints(SafePoints* points) {
    points_ = points;
    resets_ = ctx_.game.resets;
    startLines_ = ctx_.startLines;
  }

 private:
  // A reset of the game record since the last look, and only empty lines
  // after it, is a safe point; in the DOS build never after a line whose
  // last piece is 255 bytes long (with more log it would go on).
  void LookForSafePoint() {
    const GameRecord& game = ctx_.game;
    if (game.resets != resets_) {
      resets_ = game.resets;
      // A start line that ended the game before it (a server restarted
      // mid-game) began the next one: its date and clock base are read from
      // it, so a later run must read it again.
      atReset_ = ctx_.startLines == startLines_;
    } else if (!lastEmpty_) {
      atReset_ = false;
    }
    startLines_ = ctx_.startLines;
    if (!atReset_ || (ctx_.flavor.dos && lastPiece_ == kPieceLength)) return;
    points_->At(SafePoint{reader_.Consumed(), reader_.LfPending(), game.lineNumber,
                          ctx_.database.appendedGames});
  }

  void Count() {
    ctx_.game.lineNumber =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(ctx_.game.lineNumber) + 1u);
  }

  RunContext& ctx_;
  LineReader reader_;
  ShortString<kPieceLength> piece_;
  ShortString<kWholeLineLimit> whole_;
  SafePoints* points_ = nullptr;
  std::uint32_t resets_ = 0;
  std::uint64_t startLines_ = 0;
  bool atReset_ = false;
  bool lastEmpty_ = false;
  std::size_t lastPiece_ = 0;
};

// Runs one parser; a lenient run turns the parser's internal error into a
// skip of the line, and the game goes on.
template <typename Parse>
void Guarded(LogEvents& events, ParserEnv& env, GameRecord& game, Parse&& parse) {
  if (!events.lenient()) {
    parse();
    return;
  }
  try {
    parse();
  } catch (const RunStop& stop) {
    if (stop.exit_code() != RunStop::kInternalExit || stop.lines().empty()) throw;
    SkipLine(game, env, stop.lines().back());
  }
}

void DropGame(RunContext& ctx) {
  if (ctx.game.hasChatLog) DiscardChatPage(ctx.Pages(), ctx.game);
  ResetGame(ctx.game);
}

}  // namespace

LogEvents::LogEvents(RunContext& ctx, RawLines& lines)
    : ctx_(ctx),
      lines_(lines),
      reader_(ctx.settings.logDialect),
      skips_(ctx.console, ctx.settings.logDialect != LogDialect::kBaseq3),
      lenient_(ctx.settings.logDialect != LogDialect::kBaseq3 || ctx.settings.skipUnreadableLines),
      current_(&end_) {}

const LogEvent* LogEvents::Next() {
  const LogEvent* event;
  while ((event = reader_.Next()) == nullptr) {
    std::string_view line;
    if (!lines_.Next(&line)) {
      current_ = &end_;
      return nullptr;
    }
    reader_.Feed(line, ctx_.game.lineNumber);
  }
  ctx_.game.lineNumber = event->lineNumber;
  current_ = event;
  ++reads_;
  return event;
}

const LogEvent& LogEvents::ReadNextLine() {
  if (!Next() && stopAtEnd_) throw EndOfLog{};
  return *current_;
}

void DispatchEvent(RunContext& ctx, LogEvents& events, const LogEvent& first) {
  GameRecord& game = ctx.game;
  ParserEnv env{ctx.console, events.skips(), &events};
  const bool classic = events.reader().classic();
  // A game read by the classic rules (every game of BASEQ3, and in the other
  // dialects a game of no known kin) keeps their tournament boundaries: the
  // warm-up's restart of the map goes on with the same game, and its
  // Warmup: line ends it. The classic reading knows no more; the other
  // dialects also end it at the end line after its Exit:, and at a start
  // line of a new level.
  const bool classicRules = classic || events.reader().rules() == GameRules::kClassic;
  // The event being read: a tournament's score line moves it to the next line.
  const LogEvent* at = &first;
  if (ctx.store) ctx.store->Collect(game, *at);

  switch (at->word) {
    case EventWord::kInitGame:
      ++ctx.startLines;
      Guarded(events, env, game, [&] { ParseInitGame(game, ctx.gameNumber, *at); });
      if (events.reader().TakeForeignHint()) {
        // Its hint (once per kind of foreign game) comes after the run.
        std::int32_t& hintLine = events.reader().rules() == GameRules::kUrbanTerror
                                     ? ctx.notes.urbanTerrorLine
                                     : ctx.notes.defragLine;
        if (hintLine == 0) hintLine = at->lineNumber;
      }
      return;
    case EventWord::kUserinfo:
      Guarded(events, env, game, [&] { ParseUserinfo(game, env, *at); });
      return;
    case EventWord::kClientBegin: ParseClientBegin(game, *at); return;
    case EventWord::kClientDisconnect: ParseClientDisconnect(game, *at); return;
    case EventWord::kKill: Guarded(events, env, game, [&] { ParseKill(game, env, *at); }); return;
    case EventWord::kScore:
      if (!game.isTournament) {
        game.hasScores = true;
        Guarded(events, env, game, [&] { ParseQ3TA_Scores(game, *at); });
        return;
      }
      for (;;) {
        std::uint64_t reads = events.reads();
        bool paired = false;
        Guarded(events, env, game, [&] {
          ParseScores(game, env, *at);
          paired = true;
        });
        // The tournament parser has read the second score line (unless the
        // first one stopped it).
        bool consumed = events.reads() != reads;
        at = &events.current();
        // The store reads the server's score of the second player too.
        if (consumed && ctx.store && at->word == EventWord::kScore) ctx.store->Collect(game, *at);
        if (classicRules) break;
        // A pair read whole is done: its second line is no line of its own.
        if (!consumed || paired) return;
        // Every other dialect reads the line that stopped the pair as any
        // other: a further score line of the tournament begins a pair of its own.
        if (at->word == EventWord::kScore && game.isTournament) continue;
        DispatchEvent(ctx, events, *at);
        return;
      }
      // The classic reading tests the later rows only.
      break;
    default: break;
  }

  switch (at->word) {
    case EventWord::kShutdownGame:
      if (!classicRules || !game.isTournament) {
        FinishGame(ctx, at->seconds, at->fullSeconds);
      } else if (classic) {
        ParseInitGame(game, ctx.gameNumber, *at);
      } else if (!events.reader().TournamentGoesOn()) {
        FinishGame(ctx, at->seconds, at->fullSeconds);
      }
      // Else the restart's start line reads the game's start again.
      return;
    case EventWord::kWarmup:
      // The other rules know warm-ups by Game_Start: Warmup ends no game.
      if (classicRules && game.isTournament) FinishGame(ctx, at->seconds, at->fullSeconds);
      return;
    case EventWord::kItem: Guarded(events, env, game, [&] { ParseItem(game, env, *at); }); return;
    case EventWord::kFlag: ParseUrbanTerrorFlag(game, *at); return;
    case EventWord::kSay:
    case EventWord::kSayTeam:
      // The chat page shows the line as the classic reading holds it.
      if (ctx.settings.processChatLogs) {
        WriteChatLine(ctx.Pages(), ctx.game,
                      at->line.substr(0, std::min<std::size_t>(at->line.size(), 255)));
      }
      return;
    case EventWord::kGameStart:
      // The warm-up before it counts for nothing (its date still holds).
      if (events.reader().KeepsPlayersAtGameStart()) {
        RestartSlots(game);
      } else {
        ClearSlots(game);
      }
      game.startTime = 0;
      game.fullStartTime = 0;
      return;
    case EventWord::kEndGame:
      if (game.sawGameStart) FinishGame(ctx, at->seconds, at->fullSeconds);
      return;
    case EventWord::kDropWarmup:
      if (game.sawGameStart) DropGame(ctx);
      return;
    case EventWord::kCutLine: {
      Text message("Line cut short by the next line: ");
      message += at->text;
      SkipLine(game, env, message);
      return;
    }
    default: return;
  }
}

void ReadLines(RunContext& ctx, RawLines& lines) {
  ctx.game.lineNumber = 0;
  LogEvents events(ctx, lines);
  while (const LogEvent* event = events.Next()) DispatchEvent(ctx, events, *event);
  events.skips().PrintCounts();
  ctx.notes.logRead = true;
  // A game that the log never ended is dropped: so is its chat file.
  DiscardChatPage(ctx.Pages(), ctx.game);
}

void ReadLog(RunContext& ctx, File& log) {
  // The DOS build reads a working copy, whose offsets are not the log's.
  if (ctx.store)
    ctx.store->SetByteBase(ctx.flavor.dos ? std::nullopt : std::optional<std::uint64_t>(0));
  LogLines lines(ctx, log);
  ReadLines(ctx, lines);
}

void ReadFollowedLog(RunContext& ctx, File& log, SafePoints& points) {
  LogLines lines(ctx, log);
  lines.ReportSafePoints(&points);
  LogEvents events(ctx, lines);
  events.StopAtEnd();
  try {
    while (const LogEvent* event = events.Next()) DispatchEvent(ctx, events, *event);
  } catch (const LogEvents::EndOfLog&) {
  }
  events.skips().PrintCounts();
  ctx.notes.logRead = true;
  DiscardChatPage(ctx.Pages(), ctx.game);
}

}  // namespace zrp
