// Helpers of the Word tests: the kit fixtures, and a small reader of the WordprocessingML that the
// builder writes (top-level paragraphs, tables, page breaks; cell and run texts), so tests can
// state what a page holds instead of matching long strings.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kit.h"

namespace wordtest {

inline Kit loadKit(const std::string &name) {
  const std::string path = std::string(RIDDLEHALL_SOURCE_DIR) + "/tests/word/fixtures/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  std::stringstream text;
  text << in.rdbuf();
  Kit kit;
  const Error err = decodeKit(text.str(), kit);
  EXPECT_FALSE(err) << path << ": " << err.message();
  EXPECT_FALSE(valid(kit)) << path << " is not a valid kit";
  return kit;
}

inline size_t count(std::string_view haystack, std::string_view needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + needle.size()))
    ++n;
  return n;
}

inline std::string unescape(std::string text) {
  static const std::pair<std::string, std::string> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&#34;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto &[entity, plain] : entities)
    for (size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, entity.size(), plain);
  return text;
}

// The texts of the runs of a fragment, joined; paragraphs separated by a line feed.
inline std::string textOf(const std::string &xml) {
  static const std::regex token(R"(<w:t xml:space="preserve">([^<]*)</w:t>|</w:p>)");
  std::string out;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), token); it != std::sregex_iterator(); ++it) {
    if ((*it)[0] == "</w:p>")
      out += '\n';
    else
      out += unescape((*it)[1]);
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

inline std::vector<int> attributes(const std::string &xml, const std::string &element, const std::string &attr) {
  const std::regex re("<" + element + " " + attr + "=\"([0-9]+)\"");
  std::vector<int> out;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back(std::stoi((*it)[1]));
  return out;
}

struct Table {
  std::vector<int> widths;                     // the grid columns
  std::vector<std::vector<std::string>> cells; // cell texts, paragraphs joined by line feeds
  std::string xml;
};

// One element directly inside the body: a paragraph, a table or a page break.
struct Item {
  enum Kind { Paragraph, TableItem, PageBreak } kind;
  std::string text; // a paragraph's text
  Table table;      // a table's contents
  std::string xml;
};

inline Table readTable(const std::string &xml) {
  Table t;
  t.xml = xml;
  t.widths = attributes(xml, "w:gridCol", "w:w");
  for (size_t row = xml.find("<w:tr>"); row != std::string::npos; row = xml.find("<w:tr>", row + 1)) {
    const std::string tr = xml.substr(row, xml.find("</w:tr>", row) - row);
    std::vector<std::string> cells;
    for (size_t tc = tr.find("<w:tc>"); tc != std::string::npos; tc = tr.find("<w:tc>", tc + 1))
      cells.push_back(textOf(tr.substr(tc, tr.find("</w:tc>", tc) - tc + 7)));
    t.cells.push_back(std::move(cells));
  }
  return t;
}

// The top-level items of a body (or of any run of paragraphs and tables), in order.
inline std::vector<Item> items(const std::string &xml) {
  static const std::string pageBreak = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
  std::vector<Item> out;
  size_t at = xml.find("<w:body>");
  at = at == std::string::npos ? 0 : at + 8;
  while (at < xml.size()) {
    if (xml.compare(at, pageBreak.size(), pageBreak) == 0) {
      out.push_back({Item::PageBreak, "", {}, pageBreak});
      at += pageBreak.size();
    } else if (xml.compare(at, 5, "<w:p>") == 0) {
      const size_t end = xml.find("</w:p>", at) + 6;
      const std::string p = xml.substr(at, end - at);
      out.push_back({Item::Paragraph, textOf(p), {}, p});
      at = end;
    } else if (xml.compare(at, 7, "<w:tbl>") == 0) {
      const size_t end = xml.find("</w:tbl>", at) + 8;
      const std::string t = xml.substr(at, end - at);
      out.push_back({Item::TableItem, "", readTable(t), t});
      at = end;
    } else {
      break; // the section properties, or the end of the fragment
    }
  }
  return out;
}

// A compact picture of a run of items: paragraph texts as they are, "[table]" and "[break]".
inline std::vector<std::string> outline(const std::vector<Item> &list) {
  std::vector<std::string> out;
  for (const Item &i : list)
    out.push_back(i.kind == Item::Paragraph ? i.text : i.kind == Item::TableItem ? "[table]" : "[break]");
  return out;
}

inline size_t breaks(const std::vector<Item> &list) {
  size_t n = 0;
  for (const Item &i : list) n += i.kind == Item::PageBreak;
  return n;
}

// The value of an attribute in a paragraph's properties, such as w:after or the justification.
inline std::string spacingAfter(const Item &p) {
  const auto v = attributes(p.xml, "w:spacing w:before=\"0\"", "w:after");
  return v.empty() ? "" : std::to_string(v[0]);
}

inline std::vector<int> sizes(const std::string &xml) { return attributes(xml, "w:sz", "w:val"); }

} // namespace wordtest
