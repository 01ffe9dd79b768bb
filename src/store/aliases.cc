/*
 * Turns the text of the aliases file into one AliasLine per usable line, cutting the text at line
 * ends, each line at its backslashes, and passing each name through KeyOf to get its key.
 */
#include "store/aliases.h"

#include "store/player_key.h"

namespace zrp::store {

namespace {

std::string KeyOf(std::string_view entry) {
  constexpr std::string_view kGuid = "guid:";
  if (entry.starts_with(kGuid)) return std::string(entry);
  return "name:" + StripColours(entry);
}

}  // namespace

std::vector<AliasLine> ParseAliases(std::string_view text) {
  std::vector<AliasLine> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline; the text then becomes empty, which ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    AliasLine entry;
    bool first = true;
    while (true) {
      std::size_t slash = line.find('\\');
      std::string_view name = line.substr(0, slash);
      if (first) {
        entry.shownName = std::string(name);
        entry.key = KeyOf(name);
        first = false;
      } else if (!name.empty()) {
        entry.aliases.push_back(KeyOf(name));
      }
      if (slash == std::string_view::npos) break;
      line.remove_prefix(slash + 1);
    }
    // A line that begins with a backslash has no shown name and is dropped together with its
    // aliases.
    if (!entry.shownName.empty()) lines.push_back(std::move(entry));
  }
  return lines;
}

}  // namespace zrp::store
