// A test fixture for the event parsers: a run context on a test platform of
// the build under test, with its console captured, and helpers that catch the
// stop of a run.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dialect/dialect_reader.h"
#include "model/parsers.h"
#include "platform/run_stop.h"
#include "test_support.h"

namespace zrp::testing {

// `line` handed to the parser of `word` whatever the dialect would make of
// it: its whole text read by the classic field rules of `word`, and its time
// by the classic stamp columns (a view of `line`).
inline LogEvent As(EventWord word, std::string_view line) {
  LogEvent event;
  event.word = word;
  event.text = event.line = line;
  event.event = line.substr(EventStart(line));
  event.seconds = ClassicSeconds(line);
  static WeaponStats stats;
  ReadEventFields(word, true, event, stats);
  return event;
}

// The event of a line in the classic reading (a view of `line`).
inline LogEvent At(std::string_view line) {
  DialectReader reader(LogDialect::kBaseq3);
  reader.Feed(line, 0);
  return *reader.Next();
}

// The lines of a log that the tournament score parser reads on.
class FakeLog : public LineSource {
 public:
  FakeLog(GameRecord& game, std::vector<std::string> lines)
      : game_(game), lines_(lines.begin(), lines.end()) {}
  const LogEvent& ReadNextLine() override {
    if (lines_.empty()) {
      current_.clear();
    } else {
      current_ = lines_.front();
      lines_.pop_front();
    }
    ++game_.lineNumber;
    reader_.Feed(current_, game_.lineNumber);
    event_ = *reader_.Next();
    return event_;
  }
  // The line read last.
  const std::string& current() const { return current_; }

 private:
  GameRecord& game_;
  std::deque<std::string> lines_;
  std::string current_;
  DialectReader reader_{LogDialect::kBaseq3};
  LogEvent event_;
};

// Every field of two player records equal.
inline bool SameRecord(const PlayerRecord& a, const PlayerRecord& b) {
  return a.slotNumber == b.slotNumber && a.name.view() == b.name.view() &&
         a.killsByMod == b.killsByMod && a.deathsByMod == b.deathsByMod &&
         a.suicidesByMod == b.suicidesByMod && a.deathsByPlayer == b.deathsByPlayer &&
         a.killsByPlayer == b.killsByPlayer && a.tournamentGames == b.tournamentGames &&
         a.tournamentWins == b.tournamentWins && a.itemPickups == b.itemPickups &&
         a.beginTime == b.beginTime && a.leaveTime == b.leaveTime && a.team == b.team &&
         a.model.view() == b.model.view() && a.flagTakes == b.flagTakes &&
         a.flagCaptures == b.flagCaptures && a.flagSaves == b.flagSaves &&
         a.flagLosses == b.flagLosses && a.score == b.score && a.ping == b.ping &&
         a.carriedFlag == b.carriedFlag && a.medals == b.medals && a.inUse == b.inUse;
}

// All 50 records of two games equal.
inline bool SameSlots(const GameRecord& a, const GameRecord& b) {
  for (int s = kWorldSlot; s <= kLastSlot; ++s) {
    if (!SameRecord(a.players[s], b.players[s])) return false;
  }
  return true;
}

class ParserTest : public ::testing::Test {
 protected:
  PlayerRecord& slot(int n) { return ctx.game.players[n]; }
  std::string console() const { return platform.output(); }

  // The console lines of the stop that `action` ends with; a failure of the
  // test when it returns.
  std::vector<std::string> StopOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const RunStop& stop) {
      return stop.lines();
    }
    ADD_FAILURE() << "the run did not stop";
    return {};
  }
  // The message of the internal error that `action` ends with.
  std::string InternalErrorOf(const std::function<void()>& action) {
    std::vector<std::string> lines = StopOf(action);
    if (lines.size() != 3 || lines[1] != "Internal error:") {
      ADD_FAILURE() << "not an internal error";
      return {};
    }
    return lines[2];
  }
  bool OverflowStop(const std::function<void()>& action) {
    std::vector<std::string> lines = StopOf(action);
    return lines.size() == 1 && lines[0] == "Runtime error 215";
  }

  TestPlatform platform{Flavor::Native()};
  RunContext ctx{platform.platform()};
  ConsoleSkips skips{ctx.console};
  ParserEnv env{ctx.console, skips, nullptr};
};

}  // namespace zrp::testing
