/*
 * Turns the text of the forget-me list into entries and finds the players that they name. The two
 * functions run one after the other: parsing brings GUIDs to upper case and takes the colours off
 * names, and the search depends on that, since it compares by equality in sets. It walks the whole
 * players table once, whatever the number of lines.
 */
#include "store/forget.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "store/player_key.h"
#include "store/sqlite_db.h"
#include "store/store_text.h"

namespace zrp::store {

std::vector<ForgetLine> ParseForgetList(std::string_view text) {
  constexpr std::string_view kGuid = "guid:";
  std::vector<ForgetLine> lines;
  while (!text.empty()) {
    // A last line without a line end gives npos: substr then takes all that is left, and `text`
    // becomes empty, which ends the loop.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    ForgetLine entry;
    if (line.starts_with(kGuid)) {
      for (char c : line.substr(kGuid.size())) {
        entry.guid += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      if (entry.guid.empty()) continue;
    } else {
      entry.name = StoredText(StripColours(line));
      if (entry.name.empty()) continue;
    }
    lines.push_back(std::move(entry));
  }
  return lines;
}

std::vector<std::int64_t> ForgottenPlayers(Store& store, const std::vector<ForgetLine>& lines) {
  std::set<std::int64_t> ids;
  if (lines.empty()) return {};
  std::set<std::string> guids, names;
  for (const ForgetLine& line : lines) {
    if (!line.guid.empty()) guids.insert(line.guid);
    if (!line.name.empty()) names.insert(line.name);
  }
  // One walk of the players: the names are compared without their colours,
  // which SQL cannot take off.
  Statement s(store.db(),
              "SELECT coalesce(merged_into, player_id), key, name, coalesce(guid, '') FROM "
              "players");
  // The id is that of the player merged into, but key, name and GUID are the row's own. So the old
  // name of a merged player still finds him: with "Hunter\Sarge" applied, "Sarge" gives Hunter's
  // number.
  while (s.Step()) {
    const std::string key = s.Text(1);
    std::string guid(s.Text(3));
    for (char& c : guid) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool named = !guid.empty() && guids.contains(guid);
    if (!named && key.starts_with("guid:")) {
      std::string keyGuid(key.substr(5));
      for (char& c : keyGuid) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      named = guids.contains(keyGuid);
    }
    if (!named && !names.empty()) {
      const std::size_t colon = key.find(':');
      const bool nameKey = key.starts_with("name:") || key.starts_with("bot:");
      named = (nameKey && names.contains(std::string(key.substr(colon + 1)))) ||
              names.contains(StripColours(s.Text(2)));
    }
    if (named) ids.insert(s.Int(0));
  }
  return {ids.begin(), ids.end()};
}

}  // namespace zrp::store
