/*
 * Checks the naming rules against tables of paths, with no file touched. Each failure prints the
 * row's path, and the EXPECT macros let the remaining rows run.
 */
#include "platform/windows_names.h"

#include <gtest/gtest.h>

namespace zrp {
namespace {

TEST(WindowsNames, BytesBecomeWideCharactersAndBack) {
  struct Case {
    std::string bytes;
    std::u16string wide;
    std::string back;  // NarrowName(wide)
  };
  // `back` equals `bytes` only where the bytes were well-formed UTF-8: the lone E9 widens to
  // U+00E9 and returns as the two bytes C3 A9.
  const Case cases[] = {
      {"LOGS\\INDEX.HTM", u"LOGS\\INDEX.HTM", "LOGS\\INDEX.HTM"},
      {"caf\xC3\xA9.log", u"caf\u00E9.log", "caf\xC3\xA9.log"},             // UTF-8
      {"caf\xE9.log", u"caf\u00E9.log", "caf\xC3\xA9.log"},                 // a lone byte
      {"\xF0\x9F\x8E\xAE", u"\U0001F3AE", "\xF0\x9F\x8E\xAE"},              // past 16 bits
      {"\xC0\xAF", u"\u00C0\u00AF", "\xC3\x80\xC2\xAF"},                    // overlong: bytes
      {"\xED\xA0\x80", u"\u00ED\u00A0\u0080", "\xC3\xAD\xC2\xA0\xC2\x80"},  // a surrogate: bytes
      {"\xE2\x82", u"\u00E2\u0082", "\xC3\xA2\xC2\x82"},                    // cut short
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideName(c.bytes), c.wide) << c.bytes;
    EXPECT_EQ(NarrowName(c.wide), c.back) << c.bytes;
  }
  // The z is no low half, so it must survive: only the lone surrogate is replaced, by the three
  // bytes of U+FFFD.
  EXPECT_EQ(NarrowName(u"a\xD800z"), "a\xEF\xBF\xBDz");
}

TEST(WindowsNames, PathsThatNoWindowsFileCanHave) {
  // Several names sit just outside a rule: CONSOLE and NULL only begin like devices, and COM10 has
  // a character too many.
  const char* const good[] = {
      "GAMES.LOG",
      "logs\\index.htm",
      ".\\X",
      "..\\LOGS\\",
      "C:\\SERVER\\GAMES.LOG",
      "C:GAMES.LOG",
      "\\\\HOST\\SHARE\\GAMES.LOG",
      "CONSOLE.LOG",
      "NULL",
      "COM10",
      "LPT",
      "A.B.C",
      "",
      "OLDLOGS.ZRP\\GAMES.001",
      "x/y/z",
  };
  // The literal with \x01 is split in two because B is a hex digit and would otherwise join the
  // escape.
  const char* const bad[] = {
      "NUL",
      "nul",
      "CON.LOG",
      "LOGS\\AUX\\INDEX.HTM",
      "Prn.txt",
      "COM1",
      "lpt9.log",
      "NUL .LOG",
      "CONOUT$",
      "GAMES.LOG.",
      "GAMES.LOG ",
      "LOGS.\\INDEX.HTM",
      "LOGS \\X",
      "A<B",
      "A>B",
      "A\"B",
      "A|B",
      "A?B",
      "A*B",
      "A\x01"
      "B",
      "X\\C:\\Y",
      "AB:C",
  };
  for (const char* path : good) EXPECT_TRUE(IsWindowsPath(path)) << path;
  for (const char* path : bad) EXPECT_FALSE(IsWindowsPath(path)) << path;
  EXPECT_TRUE(IsDeviceName("com3.htm"));
  EXPECT_FALSE(IsDeviceName("COMX"));
}

// Bytes past ASCII keep their value, and a path that ends in a separator has an empty last part,
// so it comes back unchanged.
TEST(WindowsNames, OnlyTheLastPartIsCapitalized) {
  EXPECT_EQ(CapitalizeLastPart("logs\\index.htm"), "logs\\INDEX.HTM");
  EXPECT_EQ(CapitalizeLastPart("a/b/zrplog.tmp"), "a/b/ZRPLOG.TMP");
  EXPECT_EQ(CapitalizeLastPart("caf\xC3\xA9"), "CAF\xC3\xA9");
  EXPECT_EQ(CapitalizeLastPart("dir\\"), "dir\\");
}

}  // namespace
}  // namespace zrp
