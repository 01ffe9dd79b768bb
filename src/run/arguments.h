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
  // "--watch": the following run, then again each time the log grows, until
  // SIGTERM or SIGINT.
  bool watch = false;
  // "--help" and "--version": print and exit 0, touching nothing.
  bool help = false;
  bool version = false;
};

// `words` are the arguments after the program's name.
Arguments ParseArguments(std::span<const char* const> words);

// The text that "--help" prints.
std::string_view HelpText();

}  // namespace zrp
