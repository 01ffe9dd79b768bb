/*
 * Converts text between single-byte Windows-1252 and UTF-8, one character at a time. Both
 * directions rest on the table behind site::Windows1252Code: StoredText looks each high byte up in
 * it, while LogBytes decodes a sequence and has ByteOf search the table backwards. The game type
 * functions swap one fixed name and hand all others to these two.
 */
#include "store/store_text.h"

#include <cstdint>

#include "site/html_text.h"

namespace zrp::store {

namespace {

// The game record's name of an unknown type (model/tables.h), and the store's.
constexpr std::string_view kEscapedUnknownType = "&lt;UNKNOWN MATCH&gt;";
constexpr std::string_view kPlainUnknownType = "<UNKNOWN MATCH>";

// The byte that stands for `code`, or -1.
int ByteOf(std::uint32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
  for (int byte = 0x80; byte < 0xA0; ++byte) {
    const std::uint32_t mapped = site::Windows1252Code(static_cast<unsigned char>(byte));
    // U+20AC finds 0x80 here. A table value of 0 marks an undefined byte, which matches its own
    // number: U+0081 finds 0x81, but U+0080 finds nothing.
    if (mapped == code || (mapped == 0 && code == static_cast<std::uint32_t>(byte))) return byte;
  }
  return -1;
}

}  // namespace

std::string StoredText(std::string_view logBytes) {
  std::string out;
  out.reserve(logBytes.size());
  for (char ch : logBytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x80) {
      out.push_back(ch);
      continue;
    }
    const std::uint32_t code = site::Windows1252Code(byte);
    site::AppendUtf8(out, code == 0 ? byte : code);
  }
  return out;
}

std::string LogBytes(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size();) {
    const auto lead = static_cast<unsigned char>(stored[i]);
    if (lead < 0x80) {
      out.push_back(stored[i++]);
      continue;
    }
    // Length 0 marks a continuation byte (0x80 to 0xBF), which can't start a sequence.
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    std::uint32_t code = length == 4 ? lead & 0x07u : length == 3 ? lead & 0x0Fu : lead & 0x1Fu;
    bool whole = length > 0 && i + static_cast<std::size_t>(length) <= stored.size();
    for (int k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(stored[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) whole = false;
      // Each step appends six bits: E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
      code = (code << 6) | (next & 0x3Fu);
    }
    if (!whole) {
      out.push_back('?');
      // Only the lead is skipped, so the bytes after it are read afresh and "a\xE9z" keeps its z.
      ++i;
      continue;
    }
    const int byte = ByteOf(code);
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::string StoredGameType(std::string_view gameType) {
  if (gameType == kEscapedUnknownType) return std::string(kPlainUnknownType);
  return StoredText(gameType);
}

std::string GameTypeOfStored(std::string_view stored) {
  if (stored == kPlainUnknownType) return std::string(kEscapedUnknownType);
  return LogBytes(stored);
}

}  // namespace zrp::store
