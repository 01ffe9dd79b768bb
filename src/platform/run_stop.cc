/*
 * Builds each kind of RunStop from its console lines and exit code; the constructor is private, so
 * callers go through these functions, and the file errors all pass through the three-argument
 * FileError.
 */
#include "platform/run_stop.h"

namespace zrp {

RunStop RunStop::ConfigError(std::string_view message, unsigned line) {
  return RunStop({"Config error, line " + std::to_string(line) + ":", std::string(message)},
                 kConfigExit);
}

RunStop RunStop::InternalError(std::string_view message) {
  if (message.size() > 255) message = message.substr(0, 255);
  return RunStop({"", "Internal error:", std::string(message)}, kInternalExit);
}

RunStop RunStop::FileError(int error, std::string_view operation, std::string_view path) {
  std::string line = "Runtime error " + std::to_string(error) + ": ";
  line += operation;
  line += ' ';
  line += path;
  RunStop stop({std::move(line)}, error);
  // The constructor leaves path_ empty, so it is set here, and the overload with a detail and
  // ShortRead get it through this call.
  stop.path_ = path;
  return stop;
}

RunStop RunStop::FileError(int error, std::string_view operation, std::string_view path,
                           std::string_view detail) {
  RunStop stop = FileError(error, operation, path);
  // An empty detail adds no line, so what() still gives the "Runtime error" line.
  if (!detail.empty()) stop.lines_.emplace_back(detail);
  return stop;
}

RunStop RunStop::Refusal(std::initializer_list<std::string_view> message, int code) {
  std::vector<std::string> lines;
  for (std::string_view line : message) lines.emplace_back(line);
  return RunStop(std::move(lines), code);
}

RunStop RunStop::ShortRead(std::string_view path) {
  return FileError(kShortReadErrno, "read", path);
}

RunStop RunStop::Overflow() { return RunStop({"Runtime error 215"}, kOverflowExit); }

const char* RunStop::what() const noexcept {
  // The pointer lasts only as long as this object's lines; the fixed text covers a Refusal made
  // from an empty list.
  return lines_.empty() ? "run stopped" : lines_.back().c_str();
}

}  // namespace zrp
