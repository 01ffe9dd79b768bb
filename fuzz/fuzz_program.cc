// Differential fuzzing of the whole program: the DOS rules and the Linux
// rules run on the same log, a database run and then a rebuild-only run, each
// in a folder of its own, and must end with the same exit codes, the same
// console and the same files.
//
// The log is first normalised to what both builds read alike: no CR and no
// byte 26 (the DOS rules end lines at a CR and may end the file at a 26), and
// no line of 255 bytes or more (the DOS working copy cuts a long line into
// pieces and takes a piece of exactly 255 to go on in the next line). What
// the builds write differently by design is set aside in the comparison: the
// version text, the path separator of the console, the line ends of the
// pages, the line "Converting Q3A logfile..." and the working copy that a
// stopped DOS run leaves.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz_support.h"
#include "run/program.h"

namespace {

namespace fs = std::filesystem;
using zrp::Flavor;

constexpr std::size_t kLongestLine = 254;

std::string NormalisedLog(std::string_view input) {
  std::string log;
  log.reserve(input.size());
  std::size_t length = 0;
  for (char c : input) {
    if (c == '\r' || c == 26) continue;
    if (c == '\n') {
      length = 0;
    } else if (length == kLongestLine) {
      log += '\n';
      length = 0;
    }
    if (c != '\n') ++length;
    log += c;
  }
  return log;
}

void Replace(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// What a run leaves that both builds must agree on.
struct Outcome {
  int codes[2] = {0, 0};
  std::string console;
  std::map<std::string, std::string> files;
};

std::string Normalised(std::string text) {
  Replace(text, Flavor::Dos().version, "VERSION");
  Replace(text, Flavor::Linux().version, "VERSION");
  Replace(text, "\r\n", "\n");
  return text;
}

Outcome RunBoth(const Flavor& flavor, const fs::path& dir, const std::string& log) {
  fs::create_directories(dir / "LOGS");
  fs::create_directories(dir / "DB");
  fs::current_path(dir);
  const std::string end(flavor.lineEnd);
  zrp::fuzz::WriteFile("GAMES.LOG", log);
  Outcome outcome;
  const std::string configs[] = {
      // A database run over the log, chat pages on, short games kept.
      "LOCALDATABASE=TRUE" + end + "PROCESSCHATLOGS=TRUE" + end + "LOGZEROTIMES=TRUE" + end,
      // A rebuild-only run: the log named is missing.
      "LOGFILE=NONE.LOG" + end + "LOCALDATABASE=TRUE" + end,
  };
  for (int run = 0; run < 2; ++run) {
    zrp::fuzz::WriteFile("zrp.cfg", configs[run]);
    zrp::fuzz::FuzzPlatform platform(flavor);
    outcome.codes[run] = zrp::RunMain(platform.platform());
    std::string console = platform.output();
    Replace(console, "Converting Q3A logfile...\n", "");
    for (char& c : console) {
      if (c == '\\') c = '/';
    }
    outcome.console +=
        Normalised(console) + "--- exit " + std::to_string(outcome.codes[run]) + "\n";
  }
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    if (!entry.is_regular_file()) continue;
    std::string name = fs::relative(entry.path(), ".").generic_string();
    if (name == "zrplog.tmp" || name == "ZRPLOG.TMP") continue;
    // The page record keys its entries by the build and holds time stamps:
    // it differs between the builds by design, and no page is made from it.
    if (name == "DB/PAGES.MAN") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    outcome.files[name] = name.ends_with(".QDB") ? bytes : Normalised(bytes);
  }
  return outcome;
}

[[noreturn]] void Differ(const char* what, const std::string& dosText,
                         const std::string& linuxText) {
  std::fprintf(stderr,
               "fuzz_program: the builds differ in %s\n--- DOS rules:\n%s\n--- Linux rules:\n%s\n",
               what, dosText.c_str(), linuxText.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zrp::fuzz::ScratchScope scratch;
  const std::string log =
      NormalisedLog(std::string_view(reinterpret_cast<const char*>(data), size));
  const fs::path base = fs::current_path();
  const Outcome dosRun = RunBoth(Flavor::Dos(), base / "dos", log);
  fs::current_path(base);
  const Outcome linuxRun = RunBoth(Flavor::Linux(), base / "linux", log);
  fs::current_path(base);
  if (dosRun.console != linuxRun.console)
    Differ("the console and exit codes", dosRun.console, linuxRun.console);
  for (const auto& [name, bytes] : dosRun.files) {
    auto other = linuxRun.files.find(name);
    if (other == linuxRun.files.end()) Differ("the files", name + " (only here)", "");
    if (other->second != bytes) Differ(name.c_str(), bytes, other->second);
  }
  for (const auto& [name, bytes] : linuxRun.files) {
    if (dosRun.files.count(name) == 0) Differ("the files", "", name + " (only here)");
  }
  return 0;
}
