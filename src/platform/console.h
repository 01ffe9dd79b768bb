// Standard output as the program uses it: whole lines, or a line written in
// pieces ("opening log... " then "done"). Every console line ends with LF.
#pragma once

#include <ostream>
#include <string_view>

namespace zrp {

class Console {
 public:
  explicit Console(std::ostream& out) : out_(out) {}

  // A piece of the current line.
  void Write(std::string_view piece) {
    if (piece.empty()) return;
    out_ << piece;
    atLineStart_ = false;
  }
  // Ends the current line.
  void EndLine() {
    out_ << '\n';
    atLineStart_ = true;
  }
  // One whole line.
  void Line(std::string_view text) {
    Write(text);
    EndLine();
  }
  // Ends a line that pieces have begun, so that the next text starts a line of its own.
  void FinishLine() {
    if (!atLineStart_) EndLine();
  }
  void Flush() { out_.flush(); }

 private:
  std::ostream& out_;
  bool atLineStart_ = true;
};

}  // namespace zrp
