// The queries of zrp-store(5), run as the manual gives them on a store built
// from a real server's log: every example prepares and runs, and the three
// that players ask (the top fraggers of a month, a player's best weapon by
// kills and by accuracy, the games on a map) answer with what the log holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "store/sqlite_db.h"
#include "store_test_support.h"
#include "test_support.h"

namespace zrp {
namespace {

namespace fs = std::filesystem;
using store::SqliteDb;
using store::Statement;
using testing::One;
using testing::ReadHostFile;
using testing::RunProgram;
using testing::ScratchDir;
using testing::WriteHostFile;

// The text of the manual's example blocks (.nf/.RS ... .RE/.fi) below
// EXAMPLES, roff's escapes undone, and the values its ".parameter set" lines
// give, by name.
struct Examples {
  std::vector<std::string> queries;
  std::map<std::string, std::string> parameters;
};

std::string Unescaped(std::string line) {
  const std::pair<std::string, std::string> escapes[] = {
      {"\\&", ""}, {"\\e", "\\"}, {"\\-", "-"}, {"\\(dq", "\""}};
  for (const auto& [from, to] : escapes) {
    for (std::size_t at = 0; (at = line.find(from, at)) != std::string::npos; at += to.size())
      line.replace(at, from.size(), to);
  }
  return line;
}

Examples ManualExamples() {
  const std::string page = ReadHostFile(fs::path(ZRP_SOURCE_DIR) / "doc" / "zrp-store.5");
  Examples examples;
  std::size_t at = page.find("\n.SH EXAMPLES\n");
  const std::size_t end = page.find("\n.SH ", at + 1);
  while ((at = page.find("\n.nf\n.RS\n", at)) < end) {
    at += 9;
    const std::size_t stop = page.find("\n.RE\n.fi", at);
    std::string query;
    for (std::size_t line = at; line < stop;) {
      std::size_t next = page.find('\n', line);
      if (next > stop) next = stop;
      const std::string text = Unescaped(page.substr(line, next - line));
      line = next + 1;
      if (text.starts_with(".parameter set :")) {
        // .parameter set :name "'value'"
        const std::size_t name = text.find(':') + 1;
        const std::size_t blank = text.find(' ', name);
        const std::size_t open = text.find("\"'", blank);
        const std::size_t close = text.rfind("'\"");
        examples.parameters[text.substr(name, blank - name)] =
            text.substr(open + 2, close - open - 2);
        continue;
      }
      query += text + "\n";
    }
    if (!query.empty()) examples.queries.push_back(query);
    at = stop;
  }
  return examples;
}

// Runs `sql` with the manual's parameters; its rows as text.
std::vector<std::vector<std::string>> Answer(SqliteDb& db, const std::string& sql,
                                             const Examples& examples) {
  std::string one = sql;
  while (!one.empty() && (one.back() == '\n' || one.back() == ';')) one.pop_back();
  Statement query(db, one);
  for (const auto& [name, value] : examples.parameters) {
    if (sql.find(":" + name) != std::string::npos) query.Bind(name, std::string_view(value));
  }
  std::vector<std::vector<std::string>> rows;
  while (query.Step()) {
    std::vector<std::string>& row = rows.emplace_back();
    for (int c = 0; c < query.Columns(); ++c) row.push_back(query.IsNull(c) ? "-" : query.Text(c));
  }
  return rows;
}

// Every byte sequence of `text` is UTF-8 (what a client such as Python's
// sqlite3 needs to read a TEXT column).
bool IsUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80    ? 1
                               : lead >= 0xF0 ? 4
                               : lead >= 0xE0 ? 3
                               : lead >= 0xC2 ? 2
                                              : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

class StoreQueries : public ScratchDir {};

TEST_F(StoreQueries, TheManualsQueriesAnswerWhatARealLogHolds) {
  const fs::path log = testing::RealLogsDir() / "osp-ffa-tdm-tourney.log";
  if (!fs::exists(log)) GTEST_SKIP() << "no real logs";
  fs::create_directories("DB");
  fs::create_directories("LOGS");
  WriteHostFile("GAMES.LOG", ReadHostFile(log));
  WriteHostFile("zrp.cfg", testing::TextLines({"LOCALDATABASE=TRUE", "SQLDATABASE=TRUE",
                                               "LOGACTION=NONE", "LOGDIALECT=AUTO"}));
  auto result = RunProgram(dir());
  ASSERT_EQ(result.exitCode, 0) << result.output;

  const Examples examples = ManualExamples();
  ASSERT_EQ(examples.parameters.size(), 3u);
  ASSERT_GE(examples.queries.size(), 6u);
  SqliteDb db("DB/STORE.DB");
  std::map<std::string, std::vector<std::vector<std::string>>> answers;
  for (const std::string& query : examples.queries) {
    SCOPED_TRACE(query);
    answers[query] = Answer(db, query, examples);
  }
  auto answerOf = [&](std::string_view words) {
    for (const auto& [query, rows] : answers) {
      if (query.find(words) != std::string::npos) return rows;
    }
    ADD_FAILURE() << "no example with " << words;
    return std::vector<std::vector<std::string>>{};
  };

  // The month's top fraggers: the manual's player first; no more than the
  // month's games each.
  const auto top = answerOf("substr(g.date, 1, 7) = :month");
  ASSERT_FALSE(top.empty());
  EXPECT_EQ(top[0][0], examples.parameters.at("player"));
  const int monthGames = std::stoi(One(
      db, "SELECT count(*) FROM games WHERE date LIKE '" + examples.parameters.at("month") + "%'"));
  for (std::size_t i = 0; i < top.size(); ++i) {
    EXPECT_LE(std::stoi(top[i][2]), monthGames);
    if (i > 0) {
      EXPECT_LE(std::stoi(top[i][1]), std::stoi(top[i - 1][1]));
    }
  }
  // His best weapon by kills, under the label the site shows.
  const auto byKills = answerOf("count(*) AS kills");
  ASSERT_EQ(byKills.size(), 1u);
  EXPECT_EQ(One(db, "SELECT count(*) FROM mods WHERE display_name = '" + byKills[0][0] + "'"), "1");
  EXPECT_GT(std::stoi(byKills[0][1]), 0);
  // ... and by accuracy: a share of 50 shots or more.
  const auto byAccuracy = answerOf("AS accuracy");
  ASSERT_EQ(byAccuracy.size(), 1u);
  EXPECT_GE(std::stoi(byAccuracy[0][1]), 50);
  EXPECT_GT(std::stod(byAccuracy[0][2]), 0.0);
  EXPECT_LE(std::stod(byAccuracy[0][2]), 100.0);
  // The games on the map given in capitals: every game of that map.
  const auto onMap = answerOf("lower(:map)");
  EXPECT_EQ(std::to_string(onMap.size()),
            One(db, "SELECT count(*) FROM games WHERE upper(map) = '" +
                        examples.parameters.at("map") + "'"));
  EXPECT_GE(onMap.size(), 2u);

  // Every text a client reads is UTF-8.
  for (const char* column : {"players.name", "game_players.name", "games.server", "games.map",
                             "chat.text", "games.game_type"}) {
    const std::string text(column);
    const std::string table = text.substr(0, text.find('.'));
    Statement all(db, "SELECT " + text + " FROM " + table);
    while (all.Step()) EXPECT_TRUE(IsUtf8(all.Text(0))) << column << ": " << all.Text(0);
  }
}

}  // namespace
}  // namespace zrp
