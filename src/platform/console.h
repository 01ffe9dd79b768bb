// Standard output as the program uses it: whole lines, or a line written in
// pieces ("opening log... " then "done"). Every console line ends with LF.
// Progress of long work goes to a second stream (standard error when it is a
// terminal), so standard output stays exactly the program's lines; so do
// hints, which go to a third (standard error). Once standard output has
// failed (a closed pipe), the program's lines go to the hint stream too.
#pragma once

#include <ostream>
#include <string_view>

namespace zrp {

class Console {
 public:
  explicit Console(std::ostream& out, std::ostream* progress = nullptr,
                   std::ostream* hints = nullptr)
      : out_(out), progress_(progress), hints_(hints) {}

  // A piece of the current line.
  void Write(std::string_view piece) {
    if (piece.empty()) return;
    Target() << piece;
    atLineStart_ = false;
  }
  // Ends the current line.
  void EndLine() {
    Target() << '\n';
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
  void Flush() {
    out_.flush();
    if (hints_ && !out_.good()) hints_->flush();
  }
  // False once a write to standard output has failed.
  bool ok() const { return out_.good(); }

  // Shows "<what> <done> of <total>" on one line of the progress stream,
  // each call replacing the last; `done` == `total` ends that line.
  void Progress(std::string_view what, unsigned long done, unsigned long total) {
    if (!progress_) return;
    *progress_ << '\r' << what << ' ' << done << " of " << total;
    if (done >= total) *progress_ << '\n';
    progress_->flush();
  }

  // One line on the hint stream, after all that standard output holds so far
  // (so that it follows the message it explains when both go to one file).
  void Hint(std::string_view line) {
    if (!hints_) return;
    out_.flush();
    *hints_ << line << '\n';
    hints_->flush();
  }

 private:
  std::ostream& Target() { return out_.good() || !hints_ ? out_ : *hints_; }

  std::ostream& out_;
  std::ostream* progress_;
  std::ostream* hints_;
  bool atLineStart_ = true;
};

}  // namespace zrp
