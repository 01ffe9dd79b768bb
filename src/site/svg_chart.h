// Inline SVG line charts: one polyline per series, the axes with their end
// values, and a legend in HTML below the picture. No script, no file.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace zrp::site {

struct ChartPoint {
  double x = 0;
  double y = 0;
};

struct ChartSeries {
  std::string name;                // text from the log; drawn in the legend with its colours
  std::vector<ChartPoint> points;  // in the order they are joined
};

struct ChartLabels {
  std::string title;   // the picture's accessible name (plain text)
  std::string xLabel;  // "minutes"
  std::string yLabel;  // "score"
};

// Appends a <figure> with the chart, drawn in two frames (a narrow one for a
// phone, a wide one for a wider column: the style sheet shows one) above one
// legend; sixteen series are told apart (eight colours, then eight more
// dashed), those beyond reuse their styles. Points that are not finite are
// skipped; with no point at all, a short note takes the chart's place.
void AppendLineChart(std::string& out, std::span<const ChartSeries> series,
                     const ChartLabels& labels);

}  // namespace zrp::site
