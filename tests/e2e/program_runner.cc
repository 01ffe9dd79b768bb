/*
 * Tests run the program here in one of two ways. Run forks a child, collects its two streams and
 * exit status, and backs both RunProgram and RunProgramKilledAfter; RunInProcess instead calls
 * RunMain directly over a watched file system. The remaining functions bring console text, file
 * lists and paths into one form that tests can compare.
 */
#include "e2e/program_runner.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_file_system.h"
#include "platform/posix_file_system.h"
#include "run/arguments.h"
#include "run/program.h"

namespace zrp::testing {

std::string ConsoleLines(std::string_view windows) {
  std::string lines;
  lines.reserve(windows.size());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (windows[i] == '\r' && i + 1 < windows.size() && windows[i + 1] == '\n') continue;
    // Looks back in the input, since the CR is already missing from the copy: "a\r\nb\n" becomes
    // "a\nb<LF without CR>\n". A CR with no LF after it is kept.
    if (windows[i] == '\n' && (i == 0 || windows[i - 1] != '\r')) lines += "<LF without CR>";
    lines += windows[i];
  }
  return lines;
}

namespace {

ProgramResult Run(const std::filesystem::path& dir, const std::vector<std::string>& env,
                  const std::vector<std::string>& words, std::chrono::microseconds killAfter) {
  int pipes[2];
  ProgramResult result;
  // Standard error goes to a file, so that neither stream can fill its pipe
  // while the other is read.
  std::FILE* errors = std::tmpfile();
  if (!errors) return result;
  if (::pipe(pipes) != 0) {
    std::fclose(errors);
    return result;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipes[1], 1);
    ::dup2(::fileno(errors), 2);
    ::close(pipes[0]);
    ::close(pipes[1]);
    // Exit code 127 stands for a failed chdir or execv. _exit skips the exit handlers and stdio
    // buffers inherited from the test process.
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    // putenv stores the pointer itself, so the strings of env must stay alive until execv.
    for (const auto& entry : env) ::putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv{const_cast<char*>(ZRP_PROGRAM_PATH)};
    for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execv(ZRP_PROGRAM_PATH, argv.data());
    ::_exit(127);
  }
  ::close(pipes[1]);
  // The kill strikes the program or, once it has ended, its unreaped
  // remains (its number is not given to another process before the wait).
  std::thread killer;
  // A negative delay means no kill; zero kills at once.
  if (killAfter.count() >= 0) {
    killer = std::thread([pid, killAfter] {
      std::this_thread::sleep_for(killAfter);
      ::kill(pid, SIGKILL);
    });
  }
  char buffer[4096];
  ssize_t got;
  // Ends once no process holds the write end, which is why the parent closed its own copy first.
  while ((got = ::read(pipes[0], buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipes[0]);
  // Joining before waitpid keeps the pid reserved until the signal is sent, so a run with a delay
  // lasts at least that long.
  if (killer.joinable()) killer.join();
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The child's descriptor shares this file offset, which its writes left at their end.
  std::rewind(errors);
  while ((got = static_cast<ssize_t>(std::fread(buffer, 1, sizeof buffer, errors))) > 0) {
    result.errors.append(buffer, static_cast<std::size_t>(got));
  }
  std::fclose(errors);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (kUnderWine) {
    result.output = ConsoleLines(result.output);
    result.errors = ConsoleLines(result.errors);
  }
  return result;
}

}  // namespace

ProgramResult RunProgram(const std::filesystem::path& dir, const std::vector<std::string>& env,
                         const std::vector<std::string>& words) {
  return Run(dir, env, words, std::chrono::microseconds(-1));
}

ProgramResult RunProgramKilledAfter(const std::filesystem::path& dir,
                                    std::chrono::microseconds delay) {
  return Run(dir, {}, {}, delay);
}

std::vector<std::string> ListTree(const std::filesystem::path& root) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files.push_back(std::filesystem::relative(entry.path(), root).generic_string());
    }
  }
  // Directory iteration has no specified order.
  std::sort(files.begin(), files.end());
  return files;
}

InProcessOutcome RunInProcess(const Flavor& flavor, bool rebuild, long freezeAfter, long failAt) {
  PosixFileSystem host;
  std::unique_ptr<DosFileSystem> dos = flavor.dos ? std::make_unique<DosFileSystem>(host) : nullptr;
  // The watcher is the outermost layer, so it sees the operations as the program asks for them.
  // The cast gives both branches one type.
  FaultFileSystem watch(dos ? static_cast<FileSystem&>(*dos) : host);
  // Zero is a valid freeze count, while failAt counts from 1.
  if (freezeAfter >= 0) watch.FreezeAfter(freezeAfter);
  if (failAt >= 1) watch.FailNth(failAt, EIO, FileOps::Changing());
  std::ostringstream out;
  Console console(out);
  FixedClock clock(LocalTime{2002, 12, 5, 14, 7});
  Arguments arguments;
  arguments.rebuild = rebuild;
  InProcessOutcome outcome;
  outcome.code = RunMain(Platform{flavor, watch, console, clock}, arguments);
  outcome.output = out.str();
  outcome.journal = watch.journal();
  outcome.frozen = watch.frozen();
  return outcome;
}

// Backslashes are turned first, so a leading ".\" goes too: ".\logs\a.htm" becomes "LOGS/A.HTM".
std::string TreeKey(std::string_view path) {
  std::string key;
  for (char c : path)
    key += c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (key.starts_with("./")) key.erase(0, 2);
  return key;
}

}  // namespace zrp::testing
