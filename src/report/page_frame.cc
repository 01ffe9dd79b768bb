/*
 * Writes the opening and closing HTML around a report page's content, head first and foot last,
 * and turns log text into HTML text, which callers do themselves before passing a title in.
 */
#include "report/page_frame.h"

namespace zrp {

Text EscapeHtml(std::string_view text) {
  Text result;
  for (char c : text) {
    if (result.size() == Text::kCapacity) break;
    // The cast is needed where char is signed: byte 148 would read as -108 there and match none of
    // the numeric cases.
    switch (static_cast<unsigned char>(c)) {
      case '<': result.append("&lt;"); break;
      case '>': result.append("&gt;"); break;
      case 148: result.append("&ouml;"); break;
      case 132: result.append("&auml;"); break;
      case 129: result.append("&uuml;"); break;
      default: result.push_back(c); break;
    }
  }
  return result;
}

void WritePageHead(TextWriter& page, std::string_view title, std::string_view styleSheet) {
  page.Line(
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">");
  page.Write("<link REL=\"stylesheet\" HREF=\"").Write(styleSheet).Line("\" TYPE=\"text/css\">");
  page.Write("<title>").Write(title).Line("</title>");
  page.Line("</head><body background=\"\" class=bck><center>");
}

void WritePageFoot(TextWriter& page) {
  page.Line("</center></body></html>");
  page.Close();
}

void WriteImageLine(TextWriter& page, std::string_view source) {
  page.Write("<img src=\"").Write(source).Line("\">");
}

}  // namespace zrp
