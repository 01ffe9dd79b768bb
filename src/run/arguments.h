// The words on the command line. A word that does not start with "-" changes
// nothing, as it never did; one that starts with "-" and is not known stops
// the program before it reads or changes anything, so that a mistyped option
// never runs it on a live log.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zrp {

struct Arguments {
  // "--rebuild": every file of the site is written again, whether or not its
  // bytes change (for an admin who has edited the site's files by hand).
  bool rebuild = false;
  // "--watch": the following run, then again each time the log grows, until
  // SIGTERM or SIGINT.
  bool watch = false;
  // "--help" (or "-h") and "--version" (or "-V"): print and exit 0, touching
  // nothing.
  bool help = false;
  bool version = false;
  // The first word that starts with "-" and is none of the above (empty when
  // there is none): the program prints the usage line and exits with
  // kUsageExit.
  std::string unknown;
};

// The exit code for an unknown option (EX_USAGE).
inline constexpr int kUsageExit = 64;

// `words` are the arguments after the program's name.
Arguments ParseArguments(std::span<const char* const> words);

// The text that "--help" prints; `windows` for the Windows program, whose
// admin stops it with Ctrl+C and reads the manual as MANUAL.HTM.
std::string HelpText(bool windows);

// The two lines printed on standard error for the unknown option `word`.
std::string UsageError(std::string_view word);

}  // namespace zrp
