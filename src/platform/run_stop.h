// RunStop: the one error that ends a run early. It is thrown where an error
// is found and goes up to RunMain, which prints its console lines and returns
// its exit code. On its way up it is caught only
//   - to undo what was begun and throw it on (the games database's commit
//     gives the header its count back, the page record drops its temporary);
//   - where the error has an outcome of its own: a writer's destructor drops
//     it, a page record that cannot be read counts as none, a lenient read
//     skips the line whose parser stopped, the watch's first look at zrp.cfg
//     leaves the report to the run, and the modern site's cache turns it into
//     a cache fault (the cache is made again).
// Expected outcomes (a missing file, the end of a file) are return values,
// never RunStop. One of them travels as an exception all the same, and not as
// this one: the end of a followed log, met by a parser that asks for the next
// line, is LogEvents::EndOfLog (run/read_loop.h), which the followed read
// catches to stop there.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace zrp {

class RunStop : public std::exception {
 public:
  // Exit codes.
  static constexpr int kConfigExit = 78;  // EX_CONFIG
  static constexpr int kInternalExit = 1;
  static constexpr int kOverflowExit = 215;
  // Something another run holds (a folder, a shared store): try again later.
  static constexpr int kTempFailExit = 75;   // EX_TEMPFAIL
  static constexpr int kShortReadErrno = 5;  // EIO

  // "Config error, line " + line + ":" and the message; exit code 78.
  static RunStop ConfigError(std::string_view message, unsigned line);
  // An empty line, "Internal error:" and the message (cut to 255); exit 1.
  static RunStop InternalError(std::string_view message);
  // "Runtime error " + errno + ": " + operation + " " + path; exits with errno.
  // `path` is the program's own spelling of the path.
  static RunStop FileError(int error, std::string_view operation, std::string_view path);
  // The same, with `detail` as a second line that says more.
  static RunStop FileError(int error, std::string_view operation, std::string_view path,
                           std::string_view detail);
  // The one or two lines of `message` and exit code `code`, for a run that
  // refuses to start (a setting that would act on the wrong file).
  static RunStop Refusal(std::initializer_list<std::string_view> message, int code);
  // A read that found fewer bytes than it needs: FileError with EIO, op "read".
  static RunStop ShortRead(std::string_view path);
  // "Runtime error 215"; exit 215.
  static RunStop Overflow();

  const std::vector<std::string>& lines() const { return lines_; }
  // The path of a file error (empty for every other stop), for the hint
  // that says what to do about it.
  const std::string& path() const { return path_; }
  int exit_code() const { return exit_code_; }
  const char* what() const noexcept override;

 private:
  RunStop(std::vector<std::string> lines, int exit_code)
      : lines_(std::move(lines)), exit_code_(exit_code) {}
  std::vector<std::string> lines_;
  int exit_code_;
  std::string path_;
};

}  // namespace zrp
