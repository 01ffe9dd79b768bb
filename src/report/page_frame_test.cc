/*
 * Checks which bytes EscapeHtml replaces and where it cuts a result that grows too long.
 */
#include "report/page_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace zrp {
namespace {

TEST(EscapeHtml, ReplacesMarkupAndUmlautsOnly) {
  EXPECT_EQ(EscapeHtml(""), "");
  EXPECT_EQ(EscapeHtml("a<b>&\"c"), "a&lt;b&gt;&\"c");
  EXPECT_EQ(EscapeHtml("\x94\x84\x81\x9a"), "&ouml;&auml;&uuml;\x9a");
}

TEST(EscapeHtml, CutsTheResultAt255Bytes) {
  Text escaped = EscapeHtml(std::string(255, '<'));
  std::string expected;
  // 63 * 4 = 252 bytes; the 3 bytes added below reach the limit of 255.
  for (int i = 0; i < 63; ++i) expected += "&lt;";
  expected += "&lt";
  EXPECT_EQ(escaped.view(), expected);
}

}  // namespace
}  // namespace zrp
