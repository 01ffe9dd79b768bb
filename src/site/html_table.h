// The modern pages' table markup: a header row from labels, cells, and the
// table's end. A label that starts with "#" heads a number column (its
// cells NumCell), shown without the "#".
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zrp::site {

inline void TableHead(std::string& out, std::initializer_list<std::string_view> labels) {
  out += "<table>\n<thead><tr>";
  for (std::string_view label : labels) {
    const bool number = label.starts_with('#');
    out += number ? "<th class=\"n\" scope=\"col\">" : "<th scope=\"col\">";
    out += number ? label.substr(1) : label;
    out += "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
}

inline void TableEnd(std::string& out) { out += "</tbody>\n</table>\n"; }

// `html` as it is (already escaped).
inline void Cell(std::string& out, std::string_view html) {
  out += "<td>";
  out += html;
  out += "</td>";
}

inline void NumCell(std::string& out, std::string_view text) {
  out += "<td class=\"n\">";
  out += text;
  out += "</td>";
}

}  // namespace zrp::site
