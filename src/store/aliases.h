// The aliases file "DB/ALIASES.TXT": one line per player, the name to show
// and then the other names the player has used, separated by backslashes
// (the one character that no name in a log can hold). Names are compared
// without their colour codes; "guid:" and a GUID names a player by GUID.
// Empty lines and lines that begin with ';' are left out.
//
//   Grunt\grunt_2\^1Gr^7unt
//   Visor\guid:C7BAB277F578F6BD9285FB7D6BD92C7E
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zrp::store {

struct AliasLine {
  std::string shownName;             // as written (colour codes kept)
  std::string key;                   // the players key of the shown name
  std::vector<std::string> aliases;  // players keys of the other names
};

// The lines of the file's text (LF or CR LF line ends).
std::vector<AliasLine> ParseAliases(std::string_view text);

}  // namespace zrp::store
