/*
 * Sorts players into one bucket per first letter, with a last bucket for other names, and builds
 * the A to Z pages, the search indexes and the find page from them. DirectoryEntryOf derives a
 * player's sort key and bucket, SortDirectory brings each bucket's rows together, and the builders
 * write the rows they are given. The browser script repeats in its own code the rules for buckets,
 * file names and row layout, so a change to any of these must be made on both sides.
 */
#include "site/directory.h"

#include <algorithm>
#include <cstdio>

#include "site/html_text.h"
#include "site/page_frame.h"
#include "site/pages.h"

namespace zrp::site {

namespace {

// Compares ranges directly, so the locale plays no part and bytes from 0x80 up give false; callers
// test those separately.
bool IsAsciiLetterOrDigit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The last bucket shows as "#", while its file names use the "0" of BucketLetter.
std::string LetterLabel(std::size_t bucket) {
  return bucket + 1 == kDirectoryBuckets ? std::string("#") : std::string(1, BucketLetter(bucket));
}

std::string LetterName(std::size_t bucket) {
  return bucket + 1 == kDirectoryBuckets ? std::string("other names")
                                         : std::string(1, BucketLetter(bucket));
}

// The bar of letters; `prefix` leads from the page to LOGS/PLAYERS. A letter
// without players is shown but not linked.
void AppendLetters(std::string& out, std::string_view prefix, std::size_t current,
                   const std::array<std::size_t, kDirectoryBuckets>& counts) {
  out += "<nav class=\"letters\" aria-label=\"Letters\">";
  for (std::size_t b = 0; b < kDirectoryBuckets; ++b) {
    const std::string label = LetterLabel(b);
    if (counts[b] == 0) {
      out += "<span class=\"off\">" + label + "</span>";
      continue;
    }
    out += "<a href=\"";
    out += prefix;
    out += DirectoryPageName(b, 1).substr(8);  // without "PLAYERS/"
    out += '"';
    // A `current` equal to kDirectoryBuckets matches no letter, which is how the find page marks
    // none.
    if (b == current) out += " aria-current=\"page\"";
    if (b + 1 == kDirectoryBuckets) out += " aria-label=\"Other names\"";
    out += '>' + label + "</a>";
  }
  out += "</nav>\n";
}

// A text as a JavaScript string: quotes, backslashes, control bytes and "<"
// escaped; other bytes as they are.
void AppendScriptString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for a control byte in
    // the test below.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<' || u == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  out += '"';
}

// Searches the index of the letter a name begins with, loaded when first
// needed; without script the form stays hidden and the letters serve.
constexpr std::string_view kScript = R"js((function () {
  var form = document.getElementById("find"), q = document.getElementById("q");
  var found = document.getElementById("found"), note = document.getElementById("findnote");
  var lists = {}, asked = {};
  function key(name) {
    return name.toLowerCase().replace(/^[^a-z0-9\u0080-\uffff]+/, "");
  }
  function letter(k) {
    var c = k.charAt(0);
    return c >= "a" && c <= "z" ? c : "0";
  }
  function page(id) {
    var s = String(id);
    while (s.length < 7) s = "0" + s;
    return "PLAYERS/P" + s + ".HTM";
  }
  function show() {
    var k = key(q.value.replace(/^\s+|\s+$/g, ""));
    found.textContent = "";
    if (!k) { note.textContent = ""; return; }
    var b = letter(k), rows = lists[b];
    if (!rows) {
      if (!asked[b]) {
        asked[b] = true;
        var s = document.createElement("script");
        s.src = "PLAYERS/S" + b.toUpperCase() + ".JS";
        document.head.appendChild(s);
      }
      note.textContent = "Searching\u2026";
      return;
    }
    var n = 0;
    for (var i = 0; i < rows.length && n < 50; i++) {
      if (rows[i][3].lastIndexOf(k, 0) !== 0) continue;
      n++;
      var li = document.createElement("li"), a = document.createElement("a");
      a.href = page(rows[i][1]);
      a.textContent = rows[i][0];
      li.appendChild(a);
      li.appendChild(document.createTextNode(" \u00b7 " + rows[i][2] + " games"));
      found.appendChild(li);
    }
    note.textContent = n === 0 ? "No player's name begins so." :
        n === 50 ? "The first 50 names that begin so." : n === 1 ? "1 player." : n + " players.";
  }
  window.zrpNames = function (b, rows) {
    for (var i = 0; i < rows.length; i++) rows[i].push(key(rows[i][0]));
    lists[b] = rows;
    show();
  };
  form.hidden = false;
  q.addEventListener("input", show);
  form.addEventListener("submit", function (e) { e.preventDefault(); show(); });
  if (q.value) show();
})();
)js";

}  // namespace

char BucketLetter(std::size_t bucket) {
  return bucket + 1 < kDirectoryBuckets ? static_cast<char>('A' + bucket) : '0';
}

// Works on the name without colours. "[X]Ann" loses its leading bracket, gets the sort key "x]ann"
// and goes to bucket 23, the letter x.
DirectoryEntry DirectoryEntryOf(const PlayerSummary& player) {
  DirectoryEntry e;
  e.key = player.key;
  e.name = player.name;
  e.plain = PlainName(player.name);
  e.games = player.games;
  e.frags = player.frags;
  e.bot = player.bot;
  std::size_t from = 0;
  while (from < e.plain.size()) {
    const auto c = static_cast<unsigned char>(e.plain[from]);
    // A byte from 0x80 up ends the skipping, so a name in another script keeps its beginning. The
    // script's key function strips by the same rule.
    if (c >= 0x80 || IsAsciiLetterOrDigit(c)) break;
    ++from;
  }
  for (std::size_t i = from; i < e.plain.size(); ++i) {
    // Lowers ASCII letters only; other bytes stay as they are and sort by value.
    const char c = e.plain[i];
    e.sortKey += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  // An empty key, as from a name of punctuation alone, goes to the last bucket together with
  // digits and bytes from 0x80 up.
  const char first = e.sortKey.empty() ? '\0' : e.sortKey[0];
  e.bucket =
      first >= 'a' && first <= 'z' ? static_cast<std::size_t>(first - 'a') : kDirectoryBuckets - 1;
  return e;
}

// Finds the bucket without building an entry. It must agree with DirectoryEntryOf, or a player
// would be looked for under the wrong letter.
std::size_t DirectoryBucketOf(std::string_view name) {
  for (char ch : PlainName(name)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<std::size_t>(c - 'a');
    if (c >= 'A' && c <= 'Z') return static_cast<std::size_t>(c - 'A');
    // The first digit or high byte settles it: "7up" belongs to the last bucket, although a letter
    // follows.
    if (c >= 0x80 || IsAsciiLetterOrDigit(c)) break;
  }
  return kDirectoryBuckets - 1;
}

void SortDirectory(std::vector<DirectoryEntry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    // The bucket must come before the key: digits sort below "a" and high bytes above "z", so by
    // key alone the last bucket would be split in two.
    if (a.bucket != b.bucket) return a.bucket < b.bucket;
    if (a.sortKey != b.sortKey) return a.sortKey < b.sortKey;
    // Players of equal keys fall in order of id, so the result does not depend on the order of the
    // input.
    return a.key.id < b.key.id;
  });
}

std::string DirectoryPageName(std::size_t bucket, std::size_t page) {
  // Callers cut the first 8 characters, the length of "PLAYERS/", to link from within that folder.
  std::string name = "PLAYERS/D";
  name += BucketLetter(bucket);
  // The first page has no number: bucket 0 gives "PLAYERS/DA.HTM", and its page 12
  // "PLAYERS/DA0012.HTM".
  if (page > 1) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04zu", page % 10000);
    name += buffer;
  }
  return name + ".HTM";
}

// The script puts the same name together from "PLAYERS/S", the upper-case letter and ".JS" when it
// loads an index.
std::string SearchIndexName(std::size_t bucket) {
  std::string name = "PLAYERS/S";
  name += BucketLetter(bucket);
  return name + ".JS";
}

// `rows` are those of this one page, while `counts` holds the totals of whole buckets for the
// letter bar and the line above the table.
std::string BuildDirectoryPage(std::size_t bucket, std::span<const DirectoryEntry> rows,
                               std::size_t page, std::size_t pages,
                               const std::array<std::size_t, kDirectoryBuckets>& counts) {
  const std::string letter = LetterName(bucket);
  std::string out;
  PageHead head{"Players: " + letter + (page > 1 ? ", page " + std::to_string(page) : ""),
                "../",
                Section::kPlayers,
                {{"Players", "../PLAYERS.HTM"}, {"A to Z", "../FIND.HTM"}, {letter, ""}}};
  head.description = "Every player whose name begins with " + letter + ", by name.";
  BeginPage(out, head);
  out += "<h1>Players: " + Escaped(letter) + "</h1>\n";
  AppendLetters(out, "", bucket, counts);
  if (rows.empty()) {
    out += "<p>No player's name begins so.</p>\n";
    EndPage(out);
    return out;
  }
  out += "<p class=\"muted\">" + std::to_string(counts[bucket]) +
         (counts[bucket] == 1 ? " player" : " players") + ", by name without colours.</p>\n";
  // Called above and below the table. At either end the missing neighbour is a plain span, and a
  // single page has no pager.
  auto pager = [&] {
    if (pages <= 1) return;
    out += "<nav class=\"pager\" aria-label=\"Pages\">";
    if (page > 1) {
      out += "<a href=\"" + DirectoryPageName(bucket, page - 1).substr(8) +
             "\" rel=\"prev\">\xE2\x80\xB9 Previous</a>";
    } else {
      out += "<span class=\"off\">\xE2\x80\xB9 Previous</span>";
    }
    out += "<span>Page " + std::to_string(page) + " of " + std::to_string(pages) + "</span>";
    if (page < pages) {
      out += "<a href=\"" + DirectoryPageName(bucket, page + 1).substr(8) +
             "\" rel=\"next\">Next \xE2\x80\xBA</a>";
    } else {
      out += "<span class=\"off\">Next \xE2\x80\xBA</span>";
    }
    out += "</nav>\n";
  };
  pager();
  BeginScrollBox(out, "Players");
  out +=
      "<table>\n<thead><tr><th scope=\"col\">Player</th><th class=\"n\" scope=\"col\">Games</th>"
      "<th class=\"n\" scope=\"col\">Frags</th></tr></thead>\n<tbody>\n";
  for (const DirectoryEntry& e : rows) {
    out += "<tr><td><a href=\"";
    // This page lies in PLAYERS itself, so the folder's 8 characters are cut from the link.
    out += CareerPath(e.key).substr(8);
    out += "\">";
    // Shown with its colours, though the rows are ordered by the name without them.
    AppendColoured(out, e.name);
    out += "</a>";
    if (e.bot) out += " <span class=\"badge\">bot</span>";
    out += "</td><td class=\"n\">" + std::to_string(e.games) + "</td><td class=\"n\">" +
           std::to_string(e.frags) + "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n";
  EndScrollBox(out);
  pager();
  EndPage(out);
  return out;
}

// Writes a call of the script's zrpNames, for example zrpNames("a",[["Ann",1,3]]); for a player of
// id 1 with 3 games. The script shows at most 50 matches in the order of the rows, so they should
// come sorted.
std::string BuildSearchIndex(std::size_t bucket, std::span<const DirectoryEntry> rows) {
  std::string out = "zrpNames(\"";
  // Lower case here, unlike the file name, because the script files its lists under the lower-case
  // letter; any other key would leave the search waiting.
  out += bucket + 1 < kDirectoryBuckets ? static_cast<char>('a' + bucket) : '0';
  out += "\",[";
  bool first = true;
  for (const DirectoryEntry& e : rows) {
    if (!first) out += ',';
    first = false;
    out += '[';
    // The script reads name, id and games by position and appends its own search key as the fourth
    // item, so the order and number of items must stay.
    AppendScriptString(out, e.plain);
    out += ',' + std::to_string(e.key.id) + ',' + std::to_string(e.games) + ']';
  }
  out += "]);\n";
  return out;
}

std::string BuildFindPage(const std::array<std::size_t, kDirectoryBuckets>& counts) {
  std::string out;
  PageHead head{
      "Find a player", "", Section::kPlayers, {{"Players", "PLAYERS.HTM"}, {"A to Z", ""}}};
  head.description = "Find a player by name: a search box, and every player from A to Z.";
  BeginPage(out, head);
  // The script finds these elements by the ids find, q, found and findnote, and shows the form
  // once it runs.
  out +=
      "<h1>Find a player</h1>\n<form id=\"find\" class=\"find\" role=\"search\" hidden>"
      "<label for=\"q\">Name begins with</label> <input id=\"q\" type=\"search\" "
      "autocomplete=\"off\" spellcheck=\"false\"></form>\n<p id=\"findnote\" class=\"muted\" "
      "aria-live=\"polite\"></p>\n<ul id=\"found\" class=\"found\"></ul>\n<h2>A to Z</h2>\n";
  std::size_t all = 0;
  for (std::size_t n : counts) all += n;
  out += "<p class=\"muted\">" + std::to_string(all) + (all == 1 ? " player" : " players") +
         " by the first letter of their name, colours left out.</p>\n";
  AppendLetters(out, "PLAYERS/", kDirectoryBuckets, counts);
  // Placed after the form and the lists, because the script looks them up as soon as it runs.
  out += "<script src=\"";
  out += kFindScript;
  out += "\"></script>\n";
  EndPage(out);
  return out;
}

// The view points into a string literal, so it stays valid for the whole run.
std::string_view FindScript() { return kScript; }

}  // namespace zrp::site
