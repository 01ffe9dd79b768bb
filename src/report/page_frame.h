// The frame every page shares (head, foot, picture line) and the escaping of
// texts taken from the log.
#pragma once

#include <string_view>

#include "platform/text.h"
#include "platform/text_writer.h"

namespace zrp {

// "<" ">" and the code page 437 bytes 148, 132, 129 replaced by "&lt;" "&gt;"
// "&ouml;" "&auml;" "&uuml;"; the result keeps its first 255 bytes.
Text EscapeHtml(std::string_view text);

// The four head lines, written to `page`, which the caller has just created.
// `styleSheet` is the style sheet's address relative to the page.
void WritePageHead(TextWriter& page, std::string_view title,
                   std::string_view styleSheet = "../../DATA/DEFAULTS.DAT");
// The foot line; closes `page`.
void WritePageFoot(TextWriter& page);
// "<img src="" + source + "">" as one line of `page`.
void WriteImageLine(TextWriter& page, std::string_view source);

}  // namespace zrp
