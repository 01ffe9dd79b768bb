// Texts from the log made fit for a modern page: the log's bytes above 127
// are Windows-1252 and become UTF-8, HTML's special characters are escaped,
// and the game's colour codes ("^1" etc.) become coloured spans.
//
// A colour code is "^" followed by any byte but "^" (and not at the end);
// its colour is (byte - '0') & 7, as the game draws it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zrp::site {

// Appends `text` to `out` as UTF-8, escaped for both element content and
// quoted attribute values. Control bytes (0-31, 127) are dropped, bytes that
// Windows-1252 leaves undefined become U+FFFD.
void AppendEscaped(std::string& out, std::string_view text);
std::string Escaped(std::string_view text);

// The character that the log's byte stands for (Windows-1252), 0 for the
// five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D).
std::uint32_t Windows1252Code(unsigned char byte);

// Appends the character `code` (below U+10000) as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t code);

// `text` without its colour codes (still in the log's bytes).
std::string PlainName(std::string_view text);

// A player name drawn in its colours:
//   <span class="pn" title="PLAIN"><span class="c1">Tho</span>...</span>
// Text before the first code takes the page's colour. A name with no visible
// character is shown as its raw text, escaped, so that it is never blank.
void AppendColoured(std::string& out, std::string_view name);

// A number with a dot and `decimals` decimals (0 for none), rounded as
// printf's "%.*f" rounds; "-" for one that is not finite, and no minus sign
// on a value that rounds to zero.
std::string Fixed(double value, int decimals);
void AppendFixed(std::string& out, double value, int decimals);

}  // namespace zrp::site
