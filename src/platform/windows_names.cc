/*
 * Turns path bytes into UTF-16 names and back, and tells which paths can name a Windows file.
 * WideName steps through the bytes with DecodeUtf8 and takes a byte as a character of its own
 * where that fails. IsWindowsPath cuts a path at its separators and hands the non-empty parts to
 * IsWindowsPart, which asks IsDeviceName last. The functions share no state.
 */
#include "platform/windows_names.h"

namespace zrp {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// The length of the UTF-8 sequence at `s` (at most `n` bytes) and its code
// point, or 0 when the bytes there are no well-formed UTF-8.
std::size_t DecodeUtf8(const unsigned char* s, std::size_t n, char32_t* out) {
  // Reads s[0] unchecked, so `n` must be at least 1; WideName's loop condition sees to that.
  unsigned char c = s[0];
  std::size_t length;
  char32_t value;
  char32_t least;
  if (c < 0x80) {
    *out = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    length = 2, value = c & 0x1F, least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3, value = c & 0x0F, least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4, value = c & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (n < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (s[i] & 0x3F);
  }
  // Some bad values get past the lead byte: E0 80 80 gives 0, below the `least` of 0x800; F4 90 80
  // 80 gives 0x110000; ED A0 80 gives the surrogate 0xD800.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *out = value;
  return length;
}

bool IsWindowsPart(std::string_view part) {
  // Must come before the final-dot test, which would refuse both names.
  if (part == "." || part == "..") return true;
  // back() needs a non-empty part; IsWindowsPath skips the empty ones.
  if (part.back() == '.' || part.back() == ' ') return false;
  for (char c : part) {
    // Where char is signed, a byte such as 0xE9 is negative and would count as a control character
    // without the cast.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32) return false;
    switch (c) {
      case '<':
      case '>':
      case ':':
      case '"':
      case '|':
      case '?':
      case '*': return false;
      default: break;
    }
  }
  return !IsDeviceName(part);
}

}  // namespace

std::u16string WideName(std::string_view bytes) {
  std::u16string wide;
  wide.reserve(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t c;
    std::size_t n = DecodeUtf8(s + i, bytes.size() - i, &c);
    if (n == 0) {
      // Only one byte is used up, so decoding starts afresh at the next: a cut-short E2 82 becomes
      // U+00E2, then U+0082.
      c = s[i];
      n = 1;
    }
    if (c >= 0x10000) {
      // U+1F3AE leaves 0xF3AE: its upper bits, 0x3C, give 0xD83C and its lower ten, 0x3AE, give
      // 0xDFAE.
      c -= 0x10000;
      wide += static_cast<char16_t>(0xD800 + (c >> 10));
      wide += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      wide += static_cast<char16_t>(c);
    }
    i += n;
  }
  return wide;
}

std::string NarrowName(std::u16string_view wide) {
  std::string bytes;
  bytes.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    // The bounds test must precede the read of wide[i + 1]; a high half at the very end counts as
    // lone.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      bytes += static_cast<char>(0xC0 | (c >> 6));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      bytes += static_cast<char>(0xE0 | (c >> 12));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | (c >> 18));
      bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return bytes;
}

bool IsDeviceName(std::string_view part) {
  // The device is named by what comes before the first dot, blanks after it left out.
  std::string_view base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (SameIgnoringCase(base, device)) return true;
  }
  // The exact length keeps COM10 and LPT ordinary names.
  if (base.size() == 4 && base[3] >= '0' && base[3] <= '9') {
    std::string_view stem = base.substr(0, 3);
    return SameIgnoringCase(stem, "COM") || SameIgnoringCase(stem, "LPT");
  }
  return false;
}

bool IsWindowsPath(std::string_view path) {
  std::size_t i = 0;
  // A drive ("C:") only counts as the very first thing of the path.
  if (path.size() >= 2 && path[1] == ':' && Upper(path[0]) >= 'A' && Upper(path[0]) <= 'Z') i = 2;
  while (i < path.size()) {
    std::size_t j = i;
    while (j < path.size() && !IsSeparator(path[j])) ++j;
    if (j > i && !IsWindowsPart(path.substr(i, j - i))) return false;
    // Steps over the separator; after the last part this is one past the end, which also stops the
    // loop.
    i = j + 1;
  }
  return true;
}

std::string CapitalizeLastPart(std::string_view path) {
  std::string out(path);
  // After a final separator `start` stays at the end, so nothing is changed.
  std::size_t start = out.size();
  while (start > 0 && !IsSeparator(out[start - 1])) --start;
  for (std::size_t i = start; i < out.size(); ++i) out[i] = Upper(out[i]);
  return out;
}

}  // namespace zrp
