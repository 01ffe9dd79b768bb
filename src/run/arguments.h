// The words on the command line. Words the program does not know change
// nothing, as they never did.
#pragma once

#include <span>
#include <string_view>

namespace zrp {

struct Arguments {
  // "--rebuild": every file of the site is written again, whether or not its
  // bytes change (for an admin who has edited the site's files by hand).
  bool rebuild = false;
};

// `words` are the arguments after the program's name.
Arguments ParseArguments(std::span<const char* const> words);

}  // namespace zrp
