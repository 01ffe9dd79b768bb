#include "site/svg_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zrp::site {
namespace {

bool Has(const std::string& text, std::string_view piece) {
  return text.find(piece) != std::string::npos;
}

std::string Chart(const std::vector<ChartSeries>& series) {
  std::string out;
  AppendLineChart(out, series, {"Score <over> time", "minutes", "score"});
  return out;
}

TEST(SvgChartTest, PointsAreScaledIntoTheFrame) {
  // x 0..10 spans 44..390, y 0..20 spans 210..28.
  std::string svg = Chart({{"^1A", {{0, 0}, {5, 10}, {10, 20}}}, {"B", {{0, 20}, {10, 0}}}});
  EXPECT_TRUE(Has(svg,
                  "<polyline class=\"s0\" stroke-linecap=\"round\" "
                  "points=\"44.0,210.0 217.0,119.0 390.0,28.0\"/>"));
  EXPECT_TRUE(Has(svg, "points=\"44.0,28.0 390.0,210.0\""));
  // The wide frame: x 0..10 spans 44..990, y 0..20 spans 320..28; one legend
  // below both.
  EXPECT_TRUE(Has(svg, "<svg class=\"chart wide\" viewBox=\"0 0 1000 360\""));
  EXPECT_TRUE(Has(svg, "points=\"44.0,320.0 517.0,174.0 990.0,28.0\""));
  EXPECT_EQ(svg.find("<figcaption>"), svg.rfind("<figcaption>"));
  EXPECT_LT(svg.rfind("</svg>"), svg.find("<figcaption>"));
  EXPECT_TRUE(Has(svg, "role=\"img\" aria-label=\"Score &lt;over&gt; time\""));
  EXPECT_TRUE(Has(svg, "<li class=\"s1\"><span class=\"pn\" title=\"B\">B</span></li>"));
  EXPECT_TRUE(Has(svg, "<span class=\"c1\">A</span>"));
  EXPECT_FALSE(Has(svg, "<script"));
}

TEST(SvgChartTest, EdgeCases) {
  EXPECT_EQ(Chart({}), "<p class=\"muted\">No data for the chart yet.</p>\n");
  EXPECT_EQ(Chart({{"A", {}}}), Chart({}));
  const double nan = std::nan("");
  EXPECT_EQ(Chart({{"A", {{nan, 1}, {1, INFINITY}}}}), Chart({}));
  // One point: a flat, zero-width range is widened around it, and the point
  // is drawn as a mark (the same point twice).
  std::string one = Chart({{"A", {{3, 7}}}});
  EXPECT_TRUE(Has(one, "points=\"217.0,119.0 217.0,119.0\"")) << one;
  // Negative values draw a dashed zero line.
  EXPECT_TRUE(Has(Chart({{"A", {{0, -5}, {1, 5}}}}), "stroke-dasharray"));
  EXPECT_FALSE(Has(Chart({{"A", {{0, 1}, {1, 5}}}}), "stroke-dasharray"));
  // Sixteen series are told apart: eight colours, eight more dashed (their
  // legend marks so); the seventeenth takes the first style again.
  std::vector<ChartSeries> many(17, ChartSeries{"p", {{0, 0}, {1, 1}}});
  const std::string legend = Chart(many);
  EXPECT_TRUE(Has(legend,
                  "<polyline class=\"s0\" stroke-linecap=\"round\" points=\"44.0,210.0 "
                  "390.0,28.0\"/>\n<polyline class=\"s1\""));
  EXPECT_TRUE(Has(legend, "<polyline class=\"s15\""));
  EXPECT_TRUE(Has(legend,
                  "<li class=\"s7\"><span class=\"pn\" title=\"p\">p</span></li>"
                  "<li class=\"s8 dash\">"));
  EXPECT_TRUE(Has(legend,
                  "<li class=\"s15 dash\"><span class=\"pn\" title=\"p\">p</span></li>"
                  "<li class=\"s0\">"));
}

}  // namespace
}  // namespace zrp::site
