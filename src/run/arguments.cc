/*
 * Turns the command line's words into flags and builds the texts for help and for an unknown
 * option. Parsing prints nothing and stops nothing: it goes through all words and leaves it to the
 * caller to act on the result.
 */
#include "run/arguments.h"

namespace zrp {

namespace {

constexpr std::string_view kUsageLine = "Usage: zrp [--watch | --rebuild | --help | --version]\n";

}  // namespace

Arguments ParseArguments(std::span<const char* const> words) {
  Arguments arguments;
  for (const char* word : words) {
    if (word == nullptr) continue;
    std::string_view text(word);
    if (text == "--rebuild") {
      arguments.rebuild = true;
    } else if (text == "--watch") {
      arguments.watch = true;
    } else if (text == "--help" || text == "-h") {
      arguments.help = true;
    } else if (text == "--version" || text == "-V") {
      arguments.version = true;
    } else if (text.starts_with('-') && arguments.unknown.empty()) {
      // The test for an empty field keeps the first unknown word; a later one falls through and
      // changes nothing.
      arguments.unknown = text;
    }
  }
  return arguments;
}

std::string HelpText(bool windows) {
  std::string text(kUsageLine);
  text += "Reads the server log that zrp.cfg names (in the working folder) and writes the\n";
  text += windows ? "statistics site; see MANUAL.HTM beside zrp.exe.\n"
                  : "statistics site; see the manual page zrp(1).\n";
  text += "  --watch    follow the log (FOLLOWLOG=TRUE): run, then run again each time the\n";
  text += windows ? "             log grows, until Ctrl+C\n"
                  : "             log grows, until SIGTERM or SIGINT\n";
  text +=
      "  --rebuild  write every file of the site again\n"
      "  --help     print this text and exit (also -h)\n"
      "  --version  print the version and exit (also -V)\n";
  return text;
}

// The cast matters where char is signed: a byte such as 0xE9 would be negative, hence below 0x20,
// and turn into "?".
std::string UsageError(std::string_view word) {
  std::string text = "zrp: unknown option ";
  // The word as typed, but one line whatever it holds.
  for (char c : word) text += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  text += " (nothing was read or changed)\n";
  text += kUsageLine;
  return text;
}

}  // namespace zrp
