#include "site/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "site/html_text.h"

namespace zrp::site {

namespace {

// The picture is drawn twice, for the column's width: a small frame for a
// phone, whose text (16 units) stays at least 14 px there, and a wide one
// for a wider screen, where the small one would draw its text three times as
// large (SITE.CSS shows one of them).
struct Frame {
  std::string_view name;  // its class
  double width, height;
};
constexpr Frame kFrames[] = {{"narrow", 400, 250}, {"wide", 1000, 360}};
constexpr double kLeft = 44, kRight = 10, kTop = 28, kBottom = 40;
// The lines' styles (SITE.CSS): eight colours, then eight more dashed.
constexpr std::size_t kStyles = 16;

// Starts inside out, so that the first value added becomes both ends.
struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
  // A flat range gets room around it, so that a line of equal values is
  // drawn in the middle rather than divided by zero.
  void Widen() {
    // Values that are all 5 give the range 4 to 6, and the axis labels then show 4 and 6.
    if (high - low < 1e-9) {
      low -= 1;
      high += 1;
    }
  }
  // Needs a range that Widen has seen. `from` may exceed `to`, as it does for y, because SVG's y
  // grows downward: 5 in 0 to 20, scaled from 210 to 28, gives 164.5.
  double Scale(double v, double from, double to) const {
    return from + (v - low) / (high - low) * (to - from);
  }
};

std::string Label(double v) { return Fixed(v, std::fabs(v - std::round(v)) < 1e-9 ? 0 : 1); }

void AppendFrame(std::string& out, const Frame& frame, std::span<const ChartSeries> series,
                 const ChartLabels& labels, const Range& xs, const Range& ys) {
  const double x0 = kLeft, x1 = frame.width - kRight, y0 = frame.height - kBottom, y1 = kTop;
  out += "<svg class=\"chart ";
  out += frame.name;
  out += "\" viewBox=\"0 0 " + Fixed(frame.width, 0) + " " + Fixed(frame.height, 0) +
         "\" role=\"img\" aria-label=\"";
  AppendEscaped(out, labels.title);
  out += "\">\n<title>";
  AppendEscaped(out, labels.title);
  out += "</title>\n";
  out += "<path class=\"axis\" d=\"M" + Fixed(x0, 1) + " " + Fixed(y1, 1) + "V" + Fixed(y0, 1) +
         "H" + Fixed(x1, 1) + "\"/>\n";
  // The axes' end values and names.
  auto text = [&](double x, double y, std::string_view anchor, const std::string& what) {
    out += "<text x=\"" + Fixed(x, 1) + "\" y=\"" + Fixed(y, 1) + "\" text-anchor=\"";
    out += anchor;
    out += "\">";
    AppendEscaped(out, what);
    out += "</text>\n";
  };
  text(x0 - 6, y0, "end", Label(ys.low));
  text(x0 - 6, y1 + 14, "end", Label(ys.high));
  text(x0, y0 + 18, "start", Label(xs.low));
  text(x1, y0 + 18, "end", Label(xs.high));
  text((x0 + x1) / 2, y0 + 36, "middle", labels.xLabel);
  text(x0, 16, "start", labels.yLabel);
  if (ys.low < 0 && ys.high > 0) {
    const std::string zero = Fixed(ys.Scale(0, y0, y1), 1);
    out += "<path class=\"axis\" stroke-dasharray=\"4 4\" d=\"M" + Fixed(x0, 1) + " " + zero + "H" +
           Fixed(x1, 1) + "\"/>\n";
  }
  std::string points;
  for (std::size_t i = 0; i < series.size(); ++i) {
    points.clear();
    std::size_t drawn = 0;
    for (const ChartPoint& p : series[i].points) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      if (drawn++ > 0) points += ' ';
      AppendFixed(points, xs.Scale(p.x, x0, x1), 1);
      points += ',';
      AppendFixed(points, ys.Scale(p.y, y0, y1), 1);
    }
    if (drawn == 0) continue;
    out += "<polyline class=\"s";
    out += std::to_string(i % kStyles);
    out += "\" stroke-linecap=\"round\" points=\"";
    out += points;
    // A single point is drawn as a short mark, so that it can be seen.
    if (drawn == 1) {
      out += ' ';
      out += points;
    }
    out += "\"/>\n";
  }
  out += "</svg>\n";
}

void AppendLegend(std::string& out, std::span<const ChartSeries> series) {
  if (series.size() > 1 || (series.size() == 1 && !series[0].name.empty())) {
    out += "<figcaption><ul class=\"legend\">";
    for (std::size_t i = 0; i < series.size(); ++i) {
      // The second eight are drawn dashed, and their legend says so.
      out +=
          "<li class=\"s" + std::to_string(i % kStyles) + (i % kStyles >= 8 ? " dash" : "") + "\">";
      AppendColoured(out, series[i].name);
      out += "</li>";
    }
    out += "</ul></figcaption>\n";
  }
}

}  // namespace

void AppendLineChart(std::string& out, std::span<const ChartSeries> series,
                     const ChartLabels& labels) {
  Range xs, ys;
  bool any = false;
  for (const ChartSeries& s : series) {
    for (const ChartPoint& p : s.points) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      xs.Add(p.x);
      ys.Add(p.y);
      any = true;
    }
  }
  if (!any) {
    out += "<p class=\"muted\">No data for the chart yet.</p>\n";
    return;
  }
  xs.Widen();
  ys.Widen();
  out += "<figure>\n";
  for (const Frame& frame : kFrames) AppendFrame(out, frame, series, labels, xs, ys);
  AppendLegend(out, series);
  out += "</figure>\n";
}

}  // namespace zrp::site
