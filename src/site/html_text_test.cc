#include "site/html_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include <string>

namespace zrp::site {
namespace {

std::string Coloured(std::string_view name) {
  std::string out;
  AppendColoured(out, name);
  return out;
}

TEST(HtmlTextTest, EscapesAndConvertsWindows1252) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"a\"b&c", "a&quot;b&amp;c"},
      {"&amp;", "&amp;amp;"},
      {"M\xFCller", "M\xC3\xBCller"},              // u umlaut
      {"\x80 \x99", "\xE2\x82\xAC \xE2\x84\xA2"},  // euro, trade mark
      {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
      {"x\x81y\x9D", "x\xEF\xBF\xBDy\xEF\xBF\xBD"},  // undefined bytes
      {std::string("a\0b\r\n\x1B\x7F", 8), "ab"},    // control bytes dropped
  };
  for (const Case& c : cases) EXPECT_EQ(Escaped(c.in), c.out) << c.in;
}

TEST(HtmlTextTest, PlainNameDropsColourCodes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"^1Thomas^3Caul", "ThomasCaul"},
      {"^^1x", "^x"},    // "^^" is no code; the second "^" starts "^1"
      {"end^", "end^"},  // a code needs a byte after it
      {"^a^Zb", "b"},    // any byte but "^" makes a code
      {"^^^", "^^^"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainName(c.in), c.out) << c.in;
}

TEST(HtmlTextTest, ColouredNames) {
  EXPECT_EQ(Coloured("^1Thomas^3Caul"),
            "<span class=\"pn\" title=\"ThomasCaul\"><span class=\"c1\">Thomas</span>"
            "<span class=\"c3\">Caul</span></span>");
  EXPECT_EQ(Coloured("Bob"), "<span class=\"pn\" title=\"Bob\">Bob</span>");
  // Text before the first code; an empty run between two codes; a letter code
  // takes (byte - '0') & 7: 'a' is 97, 49 & 7 = 1.
  EXPECT_EQ(Coloured("x^2^ay"),
            "<span class=\"pn\" title=\"xy\">x<span class=\"c2\"></span>"
            "<span class=\"c1\">y</span></span>");
  // A name of codes only, or blanks, stays readable.
  EXPECT_EQ(Coloured("^1^2"), "<span class=\"pn\" title=\"\">^1^2</span>");
  EXPECT_EQ(Coloured(""), "<span class=\"pn\" title=\"\">?</span>");
}

// Hostile names: markup, quotes that would end the title, codes inside
// entities, and bytes of other encodings never leave the span or the title.
TEST(HtmlTextTest, HostileColouredNames) {
  const std::string cases[] = {
      "^1\"><script>x</script>",   "^7'onmouseover='alert(1)", "&^1lt;", "^<b>", "\xC3^1\xA9",
      "</span></span><img src=x>",
  };
  for (const std::string& name : cases) {
    std::string html = Coloured(name);
    // Every '<' starts one of our own tags, and quotes appear only around
    // our own attribute values.
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
      const std::string_view rest = std::string_view(html).substr(at);
      EXPECT_TRUE(rest.starts_with("<span class=\"") || rest.starts_with("</span>")) << html;
    }
    std::size_t quotes = 0;
    for (char c : html) quotes += c == '"';
    std::size_t spans = 0;
    for (std::size_t at = html.find("class=\""); at != std::string::npos;
         at = html.find("class=\"", at + 1)) {
      ++spans;
    }
    EXPECT_EQ(quotes, 2 * spans + 2) << html;  // class values and the title
    EXPECT_EQ(html.find('\''), std::string::npos) << html;
  }
  // "&^1lt;" must not become "&lt;" once the code is drawn.
  EXPECT_EQ(Coloured("&^1lt;"),
            "<span class=\"pn\" title=\"&amp;lt;\">&amp;<span class=\"c1\">lt;</span></span>");
}

// Fixed rounds exactly as printf's %.*f does, over many values, halves and
// neighbours of halves included.
TEST(HtmlTextTest, FixedIsPrintfsRounding) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> wide(-1e6, 1e6);
  std::vector<double> values = {0.05, 0.15, 0.25, 0.35, 1.45, 2.5, 3.5, 1e15 + 0.5, 123.456, -7.75};
  for (int i = 0; i < 20000; ++i) values.push_back(wide(random));
  for (int i = 0; i < 20000; ++i)
    values.push_back(std::round(wide(random)) / 40.0);  // exact halves
  for (double v : values) {
    for (int decimals = 0; decimals <= 3; ++decimals) {
      char want[128];
      std::snprintf(want, sizeof want, "%.*f", decimals, v);
      std::string expected = want;
      if (expected.find_first_not_of("-0.") == std::string::npos && expected[0] == '-')
        expected.erase(0, 1);
      ASSERT_EQ(Fixed(v, decimals), expected) << v << " " << decimals;
    }
  }
}

TEST(HtmlTextTest, FixedRounds) {
  EXPECT_EQ(Fixed(1.005, 1), "1.0");
  EXPECT_EQ(Fixed(2.25, 0), "2");
  EXPECT_EQ(Fixed(-0.04, 1), "0.0");
  EXPECT_EQ(Fixed(-1.25, 2), "-1.25");
  EXPECT_EQ(Fixed(1.0 / 0.0, 2), "-");
}

}  // namespace
}  // namespace zrp::site
