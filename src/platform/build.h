// The two builds of zrp and the few rules in which they differ.
#pragma once

#include <string_view>

#ifndef ZRP_DOS_BUILD
#error "ZRP_DOS_BUILD must be defined to 1 (DOS build) or 0 (Linux build)"
#endif

namespace zrp {

inline constexpr bool kDosBuild = ZRP_DOS_BUILD != 0;

// The rules of one build. Both rule sets are compiled into both programs so
// that the tests of either build can exercise either; the program itself only
// ever uses Flavor::Native().
struct Flavor {
  bool dos;        // DOS rules: CR LF files, "\" paths, log conversion, upper-cased config
  char separator;  // path separator the program writes
  std::string_view version;  // version text of the console and the index page
  std::string_view lineEnd;  // line end of the text files the program writes

  static const Flavor& Dos();
  static const Flavor& Linux();
  static const Flavor& Native() { return kDosBuild ? Dos() : Linux(); }
};

inline const Flavor& Flavor::Dos() {
  static constexpr Flavor kDos{true, '\\', "ZRP_2.12beta_dos-i386", "\r\n"};
  return kDos;
}

inline const Flavor& Flavor::Linux() {
  static constexpr Flavor kLinux{false, '/', "ZRP_2.12beta_linux-i386", "\n"};
  return kLinux;
}

}  // namespace zrp
