/*
 * Turns bytes of the log into HTML text, and numbers into fixed decimals, mostly by appending to a
 * string the caller owns. AppendEscaped maps each byte to itself, an entity, UTF-8 or nothing.
 * AppendColoured cuts a name at its colour codes and sends each piece through AppendEscaped, so
 * codes are recognised on the raw bytes, before any escaping. AppendFixed stands apart and shares
 * nothing with the text functions.
 */
#include "site/html_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace zrp::site {

namespace {

// Windows-1252's bytes 128..159; 0 marks the five it leaves undefined.
constexpr std::uint16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// `at` must be below the text's size. In "^^1x" position 0 is no code, as another "^" follows, but
// position 1 is.
bool IsColourCode(std::string_view text, std::size_t at) {
  return text[at] == '^' && at + 1 < text.size() && text[at + 1] != '^';
}

}  // namespace

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    // The upper bits go first, then the low six: 0xFC gives 0xC3 0xBC.
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::uint32_t Windows1252Code(unsigned char byte) {
  if (byte < 128 || byte >= 160) return byte;
  return kHigh[byte - 128];
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    switch (ch) {
      // Here continue goes on with the next character, while the break of default leaves only the
      // switch, for the byte tests below.
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&#39;"; continue;
      default: break;
    }
    if (byte < 32 || byte == 127) continue;
    if (byte < 128) {
      out.push_back(ch);
    } else if (byte < 160) {
      const std::uint16_t code = kHigh[byte - 128];
      AppendUtf8(out, code == 0 ? 0xFFFD : code);
    } else {
      AppendUtf8(out, byte);
    }
  }
}

std::string Escaped(std::string_view text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

std::string PlainName(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsColourCode(text, i)) {
      ++i;
      continue;
    }
    plain.push_back(text[i]);
  }
  return plain;
}

void AppendColoured(std::string& out, std::string_view name) {
  std::string plain = PlainName(name);
  std::string visible = Escaped(plain);
  // An empty text leaves this true, so a name of codes alone is shown raw below.
  bool blank = true;
  for (char c : visible) blank = blank && c == ' ';
  out += "<span class=\"pn\" title=\"";
  out += visible;
  out += "\">";
  if (blank) {
    AppendEscaped(out, name.empty() ? std::string_view("?") : name);
    out += "</span>";
    return;
  }
  bool open = false;
  std::size_t from = 0;
  auto flush = [&](std::size_t to) {
    if (to > from) AppendEscaped(out, name.substr(from, to - from));
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (!IsColourCode(name, i)) continue;
    // Ends the run before the code; `from` then moves past both bytes of the code. For "x^2^ay"
    // the runs are "x", nothing and "y".
    flush(i);
    if (open) out += "</span>";
    out += "<span class=\"c";
    // The mask keeps the digit in 0 to 7 for any byte: '8' gives 0.
    out.push_back(static_cast<char>('0' + ((static_cast<unsigned char>(name[i + 1]) - '0') & 7)));
    out += "\">";
    open = true;
    ++i;
    from = i + 1;
  }
  flush(name.size());
  if (open) out += "</span>";
  out += "</span>";
}

void AppendFixed(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) {
    out += '-';
    return;
  }
  // As printf's %f (the standard says so of to_chars with a precision),
  // without its cost.
  char buffer[400];
  // The largest double has 309 digits before the dot, so beside sign and dot the buffer leaves
  // room for 89 decimals; a text that does not fit gives "-".
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) {
    out += '-';
    return;
  }
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string_view::npos)
    text.remove_prefix(1);
  out.append(text);
}

std::string Fixed(double value, int decimals) {
  std::string text;
  AppendFixed(text, value, decimals);
  return text;
}

}  // namespace zrp::site
