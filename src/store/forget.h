// The forget-me file "DB/FORGET.TXT", beside the aliases: the players an
// admin hid on their request, one a line, by GUID ("guid:" and the GUID) or
// by name (colour codes left out when names are compared). Empty lines and
// lines that begin with ';' are left out.
//
//   guid:C7BAB277F578F6BD9285FB7D6BD92C7E
//   ^1Gr^7unt
//
// The store keeps every game as it was; the modern site shows a hidden
// player as "anonymous" and nowhere on his own (site/forget.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace zrp::store {

struct ForgetLine {
  std::string guid;  // the GUID (upper case), or
  std::string name;  // the name without colour codes, as the store writes it
};

// The lines of the file's text (LF or CR LF line ends).
std::vector<ForgetLine> ParseForgetList(std::string_view text);

// The players the lines name, as the site knows them (a player merged into
// another by the aliases is that other), in the order of their numbers and
// each once. A GUID names the players of that GUID; a name those of that
// name (the one he is known by, or his name-only identity).
std::vector<std::int64_t> ForgottenPlayers(Store& store, const std::vector<ForgetLine>& lines);

}  // namespace zrp::store
