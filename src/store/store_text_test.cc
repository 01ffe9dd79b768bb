#include "store/store_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zrp::store {
namespace {

// Every byte goes to UTF-8 and back to itself; the high ones as the pages
// read them, the five undefined ones as the control characters of their
// numbers.
TEST(StoreText, EveryByteGoesToUtf8AndBack) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  EXPECT_EQ(LogBytes(StoredText(all)), all);
  struct Case {
    std::string bytes, utf8;
  };
  const Case cases[] = {
      {"Plain ^1name", "Plain ^1name"},
      {"J\xE9r\xF4me", "J\xC3\xA9r\xC3\xB4me"},
      {"\x80\x99\x9F", "\xE2\x82\xAC\xE2\x84\xA2\xC5\xB8"},  // euro, trade mark, Y diaeresis
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoredText(c.bytes), c.utf8);
    EXPECT_EQ(LogBytes(c.utf8), c.bytes);
  }
}

// What the program never writes reads as "?": characters no byte stands for,
// and bytes that are no UTF-8.
TEST(StoreText, WhatNoByteStandsForReadsAsAQuestionMark) {
  EXPECT_EQ(LogBytes("\xE2\x82\xAC\xE2\x88\x9E"), "\x80?");  // euro, infinity
  EXPECT_EQ(LogBytes("a\xE9z"), "a?z");                      // a lone Latin-1 byte
  EXPECT_EQ(LogBytes("\xC3"), "?");                          // cut short
  EXPECT_EQ(LogBytes("\xF0\x9F\x98\x80!"), "?!");            // outside the BMP
}

TEST(StoreText, TheUnknownGameTypeIsStoredUnescaped) {
  EXPECT_EQ(StoredGameType("&lt;UNKNOWN MATCH&gt;"), "<UNKNOWN MATCH>");
  EXPECT_EQ(GameTypeOfStored("<UNKNOWN MATCH>"), "&lt;UNKNOWN MATCH&gt;");
  EXPECT_EQ(StoredGameType("Capture The Flag"), "Capture The Flag");
  EXPECT_EQ(GameTypeOfStored("Capture The Flag"), "Capture The Flag");
}

}  // namespace
}  // namespace zrp::store
