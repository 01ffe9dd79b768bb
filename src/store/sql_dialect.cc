/*
 * Turns a text of SQLite's SQL into PostgreSQL's by cutting it into tokens and copying them out in
 * order, changing those that differ. The cutting loses no character, so what no rule touches comes
 * out as it went in. Translation walks the tokens once with a small state: whether it is inside
 * CREATE TABLE or ALTER TABLE, the table, the column and the depth of parentheses. The end of a
 * statement resets that state and adds the triggers due; references put off come last. Tokens and
 * names are views into the source text, which must live until Run returns.
 */
#include "store/sql_dialect.h"

#include <cstddef>

namespace zrp::store {

namespace {

enum class Kind { kSpace, kWord, kString, kQuoted, kParameter, kOther };

struct Token {
  Kind kind;
  std::string_view text;
};

bool WordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool WordChar(char c) { return WordStart(c) || (c >= '0' && c <= '9'); }

// Cuts the text without gaps or overlaps. Each pass takes at least one character, which is what
// ends the loop.
std::vector<Token> Tokens(std::string_view sql) {
  std::vector<Token> tokens;
  std::size_t at = 0;
  while (at < sql.size()) {
    const std::size_t from = at;
    const char c = sql[at];
    Kind kind = Kind::kOther;
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      while (at < sql.size() &&
             (sql[at] == ' ' || sql[at] == '\n' || sql[at] == '\t' || sql[at] == '\r'))
        ++at;
      kind = Kind::kSpace;
    } else if (c == '-' && sql.substr(at, 2) == "--") {
      at = sql.find('\n', at);
      if (at == std::string_view::npos) at = sql.size();
      kind = Kind::kSpace;
    } else if (c == '\'' || c == '"') {
      // A quote inside is written twice: the text goes on past it.
      ++at;
      // For 'it''s' the first search stops at the quote after t; another quote follows, so both
      // are passed and the search goes on to the last one. An unclosed quote runs to the end of
      // the text.
      for (;;) {
        at = sql.find(c, at);
        if (at == std::string_view::npos) {
          at = sql.size();
          break;
        }
        ++at;
        if (at < sql.size() && sql[at] == c) {
          ++at;
          continue;
        }
        break;
      }
      kind = c == '\'' ? Kind::kString : Kind::kQuoted;
    } else if (WordStart(c) || (c >= '0' && c <= '9')) {
      while (at < sql.size() && WordChar(sql[at])) ++at;
      kind = Kind::kWord;
    } else if (c == '?') {
      ++at;
      while (at < sql.size() && sql[at] >= '0' && sql[at] <= '9') ++at;
      kind = Kind::kParameter;
    } else if ((c == ':' || c == '@' || c == '$') && at + 1 < sql.size() &&
               WordStart(sql[at + 1]) && (at == 0 || sql[at - 1] != ':')) {
      // The look at the character before keeps a cast such as a::text whole: the first colon has
      // no letter after it and the second has a colon before it, so neither starts a parameter.
      ++at;
      while (at < sql.size() && WordChar(sql[at])) ++at;
      kind = Kind::kParameter;
    } else {
      ++at;
    }
    tokens.push_back({kind, sql.substr(from, at - from)});
  }
  return tokens;
}

// Compares without regard to ASCII case; `word` must be given in capitals, as only the token is
// folded. A quoted name never matches, even "max".
bool Is(const Token& token, std::string_view word) {
  if (token.kind != Kind::kWord || token.text.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = token.text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

// One more than the highest in use, for the column named by the trigger's
// argument, when the row leaves it NULL.
constexpr std::string_view kRowIdFunction = R"sql(
CREATE OR REPLACE FUNCTION next_row_id() RETURNS trigger LANGUAGE plpgsql AS $body$
DECLARE next BIGINT;
BEGIN
  IF to_jsonb(NEW) -> TG_ARGV[0] = 'null'::jsonb THEN
    EXECUTE format('SELECT coalesce(max(%I), 0) + 1 FROM %I.%I', TG_ARGV[0], TG_TABLE_SCHEMA,
                   TG_TABLE_NAME) INTO next;
    NEW := jsonb_populate_record(NEW, jsonb_build_object(TG_ARGV[0], next));
  END IF;
  RETURN NEW;
END $body$)sql";

class Translation {
 public:
  explicit Translation(std::string_view sql) : tokens_(Tokens(sql)) {}

  // Take moves `i` itself when it uses up more than one token. The result is moved out, so an
  // object serves for one call.
  PostgresSql Run() {
    for (std::size_t i = 0; i < tokens_.size(); ++i) Take(i);
    EndStatement();
    std::string& text = out_.text;
    for (const std::string& key : laterKeys_) {
      const std::size_t last = text.find_last_not_of(" \n\t\r");
      text += last != std::string::npos && text[last] == ';' ? "\n" : ";\n";
      text += key;
    }
    return std::move(out_);
  }

 private:
  // The next token after `i` that is not a space, tokens_.size() for none.
  std::size_t Next(std::size_t i) const {
    for (++i; i < tokens_.size(); ++i) {
      if (tokens_[i].kind != Kind::kSpace) return i;
    }
    return i;
  }
  bool NextIs(std::size_t i, std::string_view word) const {
    const std::size_t next = Next(i);
    return next < tokens_.size() && Is(tokens_[next], word);
  }

  void Take(std::size_t& i) {
    const Token& token = tokens_[i];
    std::string& text = out_.text;
    if (token.kind == Kind::kParameter) {
      Parameter(token.text);
      return;
    }
    // Spaces and comments return before the state is touched, so a comment ahead of CREATE does
    // not use up statementStart_.
    if (token.kind == Kind::kSpace) {
      text += token.text;
      return;
    }
    // Where a statement of the schema is.
    if (statementStart_) {
      statementStart_ = false;
      if (Is(token, "CREATE") && NextIs(i, "TABLE")) create_ = true;
      if (Is(token, "ALTER") && NextIs(i, "TABLE")) alter_ = true;
    }
    if (token.kind == Kind::kOther) {
      const char c = token.text[0];
      if (c == ';') {
        // Must come before the semicolon is written: a trigger's text opens with a semicolon that
        // closes CREATE TABLE, and the source's own one then closes the trigger.
        EndStatement();
        text += token.text;
        statementStart_ = true;
        return;
      }
      if (c == '(') {
        ++depth_;
        if (create_ && depth_ == 1 && !table_.empty()) expect_ = Expect::kName;
      } else if (c == ')') {
        --depth_;
      } else if (c == ',' && create_ && depth_ == 1) {
        // Depth 1 is the column list; a comma inside a CHECK or a key's list of columns is deeper
        // and starts no column.
        expect_ = Expect::kName;
      }
      text += token.text;
      return;
    }
    if (token.kind == Kind::kWord || token.kind == Kind::kQuoted) {
      if ((create_ || alter_) && depth_ == 0 && table_.empty() && !Is(token, "CREATE") &&
          !Is(token, "ALTER") && !Is(token, "TABLE") && !Is(token, "IF") && !Is(token, "NOT") &&
          !Is(token, "EXISTS")) {
        table_ = token.text;
      }
      if (alter_ && Is(token, "COLUMN")) {
        text += token.text;
        expect_ = Expect::kName;
        return;
      }
      if (expect_ == Expect::kName) {
        // The name is copied untranslated, so a column called text keeps its name in "text TEXT
        // NOT NULL". A word that opens a table constraint is not a column, so no type is expected
        // after it.
        const bool constraint = Is(token, "PRIMARY") || Is(token, "UNIQUE") || Is(token, "CHECK") ||
                                Is(token, "FOREIGN") || Is(token, "CONSTRAINT");
        expect_ = constraint ? Expect::kNothing : Expect::kType;
        column_ = token.text;
        text += token.text;
        return;
      }
    }
    if (token.kind != Kind::kWord) {
      text += token.text;
      return;
    }
    // Only the word right after a column's name counts as its type, so CAST(a AS TEXT) gets no
    // collation. The reset comes before the branches, so that later words of the column are not
    // taken for types.
    const bool type = expect_ == Expect::kType;
    expect_ = Expect::kNothing;
    if (type && Is(token, "TEXT")) {
      text += "TEXT COLLATE \"C\"";
    } else if (Is(token, "INTEGER")) {
      text += "BIGINT";
      // Only PRIMARY directly after the type asks for the trigger; a PRIMARY KEY listed at the end
      // of the table does not. The trigger waits for EndStatement, since the table has to exist
      // first.
      if (type && create_ && NextIs(i, "PRIMARY")) rowIds_.push_back(std::string(column_));
    } else if (Is(token, "REAL")) {
      text += "DOUBLE PRECISION";
    } else if (Is(token, "BLOB")) {
      text += "BYTEA";
    } else if ((create_ || alter_) && Is(token, "REFERENCES") && MadeLater(Next(i))) {
      Postpone(i);
    } else if (Is(token, "WITHOUT") && NextIs(i, "ROWID")) {
      i = Next(i);
    } else if (Is(token, "IS")) {
      Comparison(i);
    } else if ((Is(token, "MAX") || Is(token, "MIN")) && SeveralArguments(i)) {
      text += Is(token, "MAX") ? "greatest" : "least";
    } else {
      text += token.text;
    }
  }

  // "IS x": NULL, TRUE, FALSE and DISTINCT are PostgreSQL's too; a value is
  // compared as SQLite compares it, NULL equal to NULL.
  void Comparison(std::size_t& i) {
    auto plain = [&](std::size_t at) {
      return at < tokens_.size() && (Is(tokens_[at], "NULL") || Is(tokens_[at], "TRUE") ||
                                     Is(tokens_[at], "FALSE") || Is(tokens_[at], "DISTINCT"));
    };
    std::size_t next = Next(i);
    if (plain(next)) {
      out_.text += tokens_[i].text;
      return;
    }
    // Before NOT NULL only IS is written here, and NOT comes through Take as an ordinary word.
    // Before a value NOT is used up: d IS NOT e gives d IS DISTINCT FROM e.
    if (next < tokens_.size() && Is(tokens_[next], "NOT")) {
      if (plain(Next(next))) {
        out_.text += tokens_[i].text;
        return;
      }
      out_.text += "IS DISTINCT FROM";
      i = next;
      return;
    }
    out_.text += "IS NOT DISTINCT FROM";
  }

  // Whether the table named at `i` is made by a CREATE TABLE after it:
  // SQLite takes a reference to a table still to be made, PostgreSQL does
  // not, so that reference is added at the end of the text.
  bool MadeLater(std::size_t i) const {
    if (i >= tokens_.size()) return false;
    // Searching only after the reference leaves a table's reference to itself in place, as its own
    // CREATE TABLE lies before. Names must match to the letter, case included.
    for (std::size_t at = i + 1; at < tokens_.size(); ++at) {
      if (!Is(tokens_[at], "CREATE") || !NextIs(at, "TABLE")) continue;
      std::size_t name = Next(Next(at));
      if (name < tokens_.size() && Is(tokens_[name], "IF")) name = Next(Next(Next(name)));
      if (name < tokens_.size() && tokens_[name].text == tokens_[i].text) return true;
    }
    return false;
  }

  // Moves the reference at `i` (to the end of its column) to the end.
  void Postpone(std::size_t& i) {
    std::string reference;
    int depth = 0;
    std::size_t at = i;
    for (; at < tokens_.size(); ++at) {
      const std::string_view text = tokens_[at].text;
      if (tokens_[at].kind == Kind::kOther) {
        if (text == "(") ++depth;
        // The reference's own parentheses, as in b(n), balance; one closing more is the end of the
        // column list and is not part of the reference.
        if (text == ")" && --depth < 0) break;
        if ((text == "," && depth == 0) || text == ";") break;
      }
      reference += text;
    }
    while (!reference.empty() && reference.back() == ' ') reference.pop_back();
    while (!out_.text.empty() && out_.text.back() == ' ') out_.text.pop_back();
    laterKeys_.push_back("ALTER TABLE " + std::string(table_) + " ADD FOREIGN KEY (" +
                         std::string(column_) + ") " + reference);
    // The loop's own step then lands on the comma or parenthesis that ended the column, so Take
    // still sees it and keeps depth_ and expect_ right.
    i = at - 1;
  }

  // Whether the call at `i` has an argument list of more than one.
  bool SeveralArguments(std::size_t i) const {
    std::size_t at = Next(i);
    if (at >= tokens_.size() || tokens_[at].text != "(") return false;
    int depth = 0;
    // In max(coalesce(a, 0), ?1) the comma at depth 2 is passed over and the one at depth 1
    // answers yes; min(b) closes first and stays an aggregate.
    for (; at < tokens_.size(); ++at) {
      const Token& token = tokens_[at];
      if (token.kind != Kind::kOther) continue;
      if (token.text == "(") ++depth;
      if (token.text == ")" && --depth == 0) return false;
      if (token.text == "," && depth == 1) return true;
    }
    return false;
  }

  void Parameter(std::string_view token) {
    std::vector<std::string>& names = out_.names;
    std::size_t number = 0;
    if (token[0] == '?') {
      if (token.size() == 1) {
        // As in SQLite, one above the highest so far: after ?3 a bare ? is number 4.
        number = names.size() + 1;
      } else {
        for (char c : token.substr(1)) number = number * 10 + static_cast<std::size_t>(c - '0');
      }
    } else {
      const std::string_view name = token.substr(1);
      // The sign in front is dropped, so :x and @x share a number. The entries of numbered
      // parameters are empty and cannot match, as a name has at least one character.
      for (std::size_t k = 0; k < names.size() && number == 0; ++k) {
        if (names[k] == name) number = k + 1;
      }
      if (number == 0) {
        number = names.size() + 1;
        names.resize(number);
        names[number - 1] = name;
      }
    }
    if (names.size() < number) names.resize(number);
    out_.text += '$';
    out_.text += std::to_string(number);
  }

  void EndStatement() {
    for (const std::string& column : rowIds_) {
      // The function is written once per text, ahead of the first trigger that calls it; later
      // triggers share it by passing their own column as the argument.
      if (!function_) out_.text.append(";").append(kRowIdFunction);
      function_ = true;
      out_.text.append(";\nCREATE TRIGGER ")
          .append(table_)
          .append("_next_row_id BEFORE INSERT ON ");
      out_.text.append(table_).append(" FOR EACH ROW EXECUTE FUNCTION next_row_id('");
      out_.text.append(column).append("')");
    }
    rowIds_.clear();
    create_ = alter_ = false;
    table_ = {};
    depth_ = 0;
    expect_ = Expect::kNothing;
  }

  // What the next word of a column definition is: kName after the opening parenthesis, a comma or
  // COLUMN, and kType after the name.
  enum class Expect { kNothing, kName, kType };

  std::vector<Token> tokens_;
  PostgresSql out_;
  bool statementStart_ = true;
  bool create_ = false, alter_ = false;  // in CREATE TABLE, ALTER TABLE
  bool function_ = false;                // next_row_id made by this text
  std::string_view table_, column_;
  int depth_ = 0;
  Expect expect_ = Expect::kNothing;
  std::vector<std::string> rowIds_;     // of the table being made
  std::vector<std::string> laterKeys_;  // references to tables made later
};

}  // namespace

PostgresSql ForPostgres(std::string_view sqlite) { return Translation(sqlite).Run(); }

}  // namespace zrp::store
