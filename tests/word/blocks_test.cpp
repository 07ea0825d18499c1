// The Word building blocks, byte for byte: escape, run, paragraphs, lines, table, numbersText.
#include <gtest/gtest.h>

#include <algorithm>

#include "support.h"
#include "word/blocks.h"

using namespace word;
using wordtest::count;

namespace {

// Every run in plain text font opens with this element. The symbol test also searches for it
// inside an expected run, so it must match the start of the run's properties exactly.
const std::string kFonts = R"(<w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="David"/>)";

// Builds the XML by hand rather than through the code under test. The text goes in as it is, so
// callers pass it already escaped, and bold is either empty or the pair of tags for plain and
// complex scripts. The size is in half-points and is written twice for the same reason: w:sz does
// not reach Hebrew letters, w:szCs does. So 22 means 11 pt.
std::string expectedRun(const std::string &bold, const std::string &color, int size, const std::string &text) {
  return "<w:r><w:rPr>" + kFonts + bold + "<w:color w:val=\"" + color + "\"/><w:sz w:val=\"" + std::to_string(size) +
         "\"/><w:szCs w:val=\"" + std::to_string(size) + "\"/><w:rtl/></w:rPr><w:t xml:space=\"preserve\">" + text +
         "</w:t></w:r>";
}

std::string expectedParagraph(int after, const std::string &jc, const std::string &content) {
  return "<w:p><w:pPr><w:bidi/><w:spacing w:before=\"0\" w:after=\"" + std::to_string(after) +
         "\" w:line=\"240\" w:lineRule=\"auto\"/><w:jc w:val=\"" + jc + "\"/></w:pPr>" + content + "</w:p>";
}

} // namespace

TEST(Escape, ReplacesTheFiveMarkupCharactersAndKeepsEverythingElse) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a&b'c<d>e\"f", "a&amp;b&#39;c&lt;d&gt;e&#34;f"},
      {"\"<>&'", "&#34;&lt;&gt;&amp;&#39;"},
      {"&amp;", "&amp;amp;"}, // escaped once, never interpreted
      {"שלום · עולם — 🏆 ⏱", "שלום · עולם — 🏆 ⏱"},
      {"  two  spaces\tand tab\r\nline", "  two  spaces\tand tab\r\nline"},
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(escape(c.in), c.out) << c.in;
}

// The literal is cut after each hex escape because \x swallows every hex digit that follows, so
// \x01b would be one number. The length 9 counts five letters and four control characters.
TEST(Escape, DropsCharactersThatXmlCannotCarry) {
  // A vertical tab or form feed pasted into a text field would make the whole document unreadable.
  EXPECT_EQ(escape(std::string("a\x01"
                               "b\x0B"
                               "c\x0C"
                               "d\x1F"
                               "e",
                               9)),
            "abcde");
  // The length is given because a string built from the bare literal would end at the zero
  // character and hold only "x".
  EXPECT_EQ(escape(std::string("x\0y", 3)), "xy");
  // U+FFFE and U+FFFF lie outside the characters XML 1.0 allows, while U+FFFD, just below them, is
  // allowed and has to survive.
  EXPECT_EQ(escape("a\uFFFEb\uFFFFc\uFFFDd"), "abc\uFFFDd");
}

TEST(Run, IsExactWithAndWithoutBold) {
  EXPECT_EQ(run("שלום", 22, false, "1F2937"), expectedRun("", "1F2937", 22, "שלום"));
  EXPECT_EQ(run("A & B", 40, true, "0B1D49"), expectedRun("<w:b/><w:bCs/>", "0B1D49", 40, "A &amp; B"));
  // The open prefix matches both w:b and w:bCs, so neither bold tag may appear in a run that is
  // not bold.
  EXPECT_EQ(count(run("x", 22, false, "1F2937"), "<w:b"), 0u);
  EXPECT_EQ(run("", 18, false, "6B7280"), expectedRun("", "6B7280", 18, "")); // blank cells rely on it
  EXPECT_EQ(run("  a  ", 18, false, "6B7280"), expectedRun("", "6B7280", 18, "  a  "));
}

TEST(Run, SymbolsTheTextFontsLackGetAFontThatDrawsThem) {
  // Makes the expected run in the text font, then swaps its whole font element for one that names
  // the given font in all four slots, eastAsia included. An empty font name leaves the run as it
  // was.
  const auto face = [](const std::string &font, const std::string &text) {
    std::string r = expectedRun("", "1F2937", 22, text);
    if (!font.empty())
      r.replace(r.find(kFonts), kFonts.size(),
                "<w:rFonts w:ascii=\"" + font + "\" w:hAnsi=\"" + font + "\" w:eastAsia=\"" + font + "\" w:cs=\"" +
                    font + "\"/>");
    return r;
  };
  const std::string symbol = "Segoe UI Symbol", emoji = "Segoe UI Emoji";
  // One call to run may give several w:r elements, a new one wherever the font changes: letter,
  // arrow, letters, arrow, letter makes five. A space after an emoji goes back to the text font,
  // and empty text still gives one run.
  const struct {
    std::string text, xml;
  } cases[] = {
      {"שלום, world · — 12", face("", "שלום, world · — 12")},
      {"", face("", "")},
      {"א↔ת, ב↔ש", face("", "א") + face(symbol, "↔") + face("", "ת, ב") + face(symbol, "↔") + face("", "ש")},
      {"↕", face(symbol, "↕")},
      {"⏱ יש לכם", face(emoji, "⏱") + face("", " יש לכם")},
      {"🔠 לוח", face(emoji, "🔠") + face("", " לוח")},
      {"🏆", face(emoji, "🏆")},
      {"🗺️🪞", face(emoji, "🗺️🪞")},                          // a variation selector stays with its emoji
      {"👨\u200D👩\u200D👧!", face(emoji, "👨\u200D👩\u200D👧") + face("", "!")}, // so does a joined family
      {"❓<", face(emoji, "❓") + face("", "&lt;")},
  };
  for (const auto &c : cases) EXPECT_EQ(run(c.text, 22, false, "1F2937"), c.xml) << c.text;
}

TEST(Paragraph, PlainSpacerAndPageBreakAreExact) {
  EXPECT_EQ(paragraph(120, "right", "<w:r/>"), expectedParagraph(120, "right", "<w:r/>"));
  // A spacer has no run at all, unlike run(""), which writes one with empty text.
  EXPECT_EQ(spacer(1400, "center"), expectedParagraph(1400, "center", ""));
  EXPECT_EQ(std::string(kPageBreak), R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)");
  // This form of paragraph appends to the string it is given, so the string starts with content
  // that must still be there afterwards.
  std::string out = "<before/>";
  paragraph(out, 40, kCenter, "תחנה 1", 22, true, kGold);
  EXPECT_EQ(out, "<before/>" + expectedParagraph(40, "center", run("תחנה 1", 22, true, "B98318")));
}

TEST(Paragraph, NamedKindsFollowTheStyleTable) {
  const struct {
    // All five kinds are called through one pointer type: each takes only the text and brings its
    // own size, weight, colour, alignment and spacing.
    std::string (*kind)(std::string_view);
    int size;
    bool bold;
    std::string color, jc;
    int after;
  } cases[] = {
      {heading, 40, true, "0B1D49", "center", 160}, {sub, 24, false, "B98318", "center", 200},
      {body, 22, false, "1F2937", "left", 120},     {small, 18, false, "6B7280", "left", 80},
      {label, 24, true, "B98318", "left", 80},
  };
  for (const auto &c : cases) {
    // The angle brackets show that these kinds escape their text themselves, so callers hand over
    // raw text.
    EXPECT_EQ(c.kind("טקסט <1>"),
              expectedParagraph(c.after, c.jc,
                                expectedRun(c.bold ? "<w:b/><w:bCs/>" : "", c.color, c.size, "טקסט &lt;1&gt;")));
  }
  EXPECT_EQ(heading(""), expectedParagraph(160, "center", expectedRun("<w:b/><w:bCs/>", "0B1D49", 40, "")));
}

TEST(Lines, OneBodyParagraphPerLineThatHoldsText) {
  // Only the line feed splits. The pieces here are a letter, an empty one, three spaces and a
  // letter between spaces; the middle two hold no text and vanish, and the last keeps its spaces.
  EXPECT_EQ(lines("א\n\n   \n ב "), body("א") + body(" ב "));
  EXPECT_EQ(lines(""), "");
  EXPECT_EQ(lines("\n \t\r\n\u00A0\u2003\n"), ""); // tabs, carriage returns, no-break and em spaces
  EXPECT_EQ(lines("first\r\nsecond"), body("first\r") + body("second")); // pieces stay untrimmed
  EXPECT_EQ(lines("single"), body("single"));
}

TEST(Table, IsExactForAHeaderTable) {
  const std::string cellStart = R"(<w:tc><w:tcPr><w:tcW w:w=")";
  const std::string shading = R"(<w:shd w:val="clear" w:color="auto" w:fill="0B1D49"/>)";
  const std::string vAlign = R"(<w:vAlign w:val="center"/></w:tcPr>)";
  // The expected XML of one cell. Shading comes between the width and the vertical alignment, an
  // order the schema fixes, and only for a head cell, which also turns bold and white. The text
  // must come in already escaped.
  const auto cell = [&](int w, bool head, const std::string &text) {
    return cellStart + std::to_string(w) + R"(" w:type="dxa"/>)" + (head ? shading : "") + vAlign +
           expectedParagraph(0, "left",
                             expectedRun(head ? "<w:b/><w:bCs/>" : "", head ? "FFFFFF" : "1F2937", 20, text)) +
           "</w:tc>";
  };
  std::string borders;
  // The schema wants the borders in this sequence, so the order of the names matters as much as
  // the names.
  for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"})
    borders += std::string("<w:") + side + R"( w:val="single" w:sz="6" w:space="0" w:color="C9CFE0"/>)";
  const std::string expected =
      R"(<w:tbl><w:tblPr><w:bidiVisual/><w:jc w:val="center"/><w:tblBorders>)" + borders +
      R"(</w:tblBorders><w:tblLayout w:type="fixed"/><w:tblCellMar><w:top w:w="60" w:type="dxa"/><w:left w:w="90" w:type="dxa"/><w:bottom w:w="60" w:type="dxa"/><w:right w:w="90" w:type="dxa"/></w:tblCellMar></w:tblPr>)"
      R"(<w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="6906"/></w:tblGrid>)"
      R"(<w:tr><w:trPr><w:cantSplit/><w:tblHeader/></w:trPr>)" +
      cell(3000, true, "תחנה") + cell(6906, true, "איפה") + R"(</w:tr><w:tr><w:trPr><w:cantSplit/></w:trPr>)" +
      cell(3000, false, "1. A&amp;B") + cell(6906, false, "") + "</w:tr></w:tbl>";
  // The flag after the rows turns on the header row, the number is the text size, and the last
  // flag centres the cells; false leaves them "left". The two widths add up to 9906 twips, a full
  // line.
  EXPECT_EQ(table({3000, 6906}, {{"תחנה", "איפה"}, {"1. A&B", ""}}, true, 20, false), expected);
}

TEST(Table, HeaderStylesOnlyTheFirstRow) {
  const std::vector<Row> rows = {{"a", "b"}, {"c", "d"}, {"e", "f"}};
  const std::string plain = table({100, 200}, rows, false, 30, true);
  EXPECT_EQ(count(plain, "<w:tblHeader/>"), 0u);
  EXPECT_EQ(count(plain, "<w:shd"), 0u);
  EXPECT_EQ(count(plain, "<w:b/>"), 0u);
  // The closing w:pPr in the needle leaves out the table's own centring, which sits in w:tblPr.
  // What remains is one match a cell: 3 rows of 2.
  EXPECT_EQ(count(plain, R"(<w:jc w:val="center"/></w:pPr>)"), 6u);
  const std::string head = table({100, 200}, rows, true, 30, true);
  EXPECT_EQ(count(head, "<w:tblHeader/>"), 1u);
  EXPECT_EQ(count(head, "<w:shd"), 2u);
  EXPECT_EQ(count(head, "FFFFFF"), 2u);
  EXPECT_EQ(count(head, "<w:b/><w:bCs/>"), 2u);
  // Both searches find the first match, so this places the header mark before the end of the first
  // row.
  EXPECT_LT(head.find("<w:tblHeader/>"), head.find("</w:tr>"));
}

TEST(Table, CellLinesWidthsAndShortRows) {
  // two lines give two paragraphs in one cell, both in the table's size, spacing after 0
  const auto t = wordtest::readTable(table({4953, 4953}, {{"תחנה 1 · רמז 1\nהרמז", ""}}, false, 22, true));
  ASSERT_EQ(t.cells.size(), 1u);
  EXPECT_EQ(t.cells[0], (std::vector<std::string>{"תחנה 1 · רמז 1\nהרמז", ""}));
  // Two paragraphs for the two lines and one for the empty cell, as Word requires a paragraph in
  // every cell.
  EXPECT_EQ(count(t.xml, "<w:p>"), 3u);
  EXPECT_EQ(count(t.xml, R"(w:after="0")"), 3u);
  EXPECT_EQ(wordtest::sizes(t.xml), (std::vector<int>{22, 22, 22}));

  // every column has the same width in the grid and in its cells
  const std::string xml = table({640, 520, 700}, {{"1", "2", "3"}, {"4"}, {"5", "6", "7", "8"}}, false, 30, true);
  EXPECT_EQ(wordtest::attributes(xml, "w:gridCol", "w:w"), (std::vector<int>{640, 520, 700}));
  // Seven cells for three rows: 3 from the full row, 1 from the short one and 3 from the long one,
  // whose fourth value has no width to take.
  EXPECT_EQ(wordtest::attributes(xml, "w:tcW", "w:w"), (std::vector<int>{640, 520, 700, 640, 640, 520, 700}));
  const auto read = wordtest::readTable(xml);
  EXPECT_EQ(read.cells[1], (std::vector<std::string>{"4"}));           // a short row ends early
  EXPECT_EQ(read.cells[2], (std::vector<std::string>{"5", "6", "7"})); // a cell without a column is left out

  // widths but no rows: the grid alone
  const std::string empty = table({100, 200}, {}, true, 20, true);
  EXPECT_EQ(count(empty, "<w:gridCol"), 2u);
  EXPECT_EQ(count(empty, "<w:tr>"), 0u);
  EXPECT_TRUE(empty.ends_with("</w:tblGrid></w:tbl>"));
}

TEST(NumbersText, JoinsNumbersByDotsAndWordsBySlashes) {
  const struct {
    // Each inner list is one word's numbers, joined by a dot with single spaces; the words are
    // joined by a slash with three spaces on either side.
    std::vector<std::vector<int64_t>> groups;
    std::string text;
  } cases[] = {
      {{{1, 2}, {3}}, "1 \u00B7 2   /   3"},
      {{{5}}, "5"},
      {{}, ""},
      {{{13, 6, 4}, {22}, {1, 10}}, "13 · 6 · 4   /   22   /   1 · 10"},
  };
  for (const auto &c : cases) EXPECT_EQ(numbersText(c.groups), c.text);
}

TEST(Words, SplitAtUnicodeWhiteSpaceAndIntoCodePoints) {
  EXPECT_EQ(splitWords("  אבג\u00A0 דה\tו "), (std::vector<std::string_view>{"אבג", "דה", "ו"}));
  EXPECT_TRUE(splitWords(" \u2003 ").empty());
  // The emoji takes four bytes in UTF-8 but comes back as one element, so the split follows code
  // points and not bytes.
  EXPECT_EQ(characters("אב😀c"), (std::vector<std::string>{"א", "ב", "😀", "c"}));
}

// Words as rows of boxes: a word never breaks (a word longer than a line gets smaller boxes, and
// smaller letters, never under 9 pt), words on a line stand a gap apart, and every line is a table
// of its own followed by a spacer.
TEST(BoxRows, KeepWordsWholeWithAGapBetweenThem) {
  const auto word = [](size_t letters) { return Row(letters, "א"); };
  const struct {
    std::vector<Row> words;
    std::vector<std::vector<int>> lines; // each line's columns: 1 for a box, 0 for a gap
    // What boxRows should end up using; the defaults equal the arguments passed below. Thirteen
    // boxes of 780 need 10140 twips, more than 9906, so the box becomes 9906 / 13 = 762, the gap
    // 381 and the letters 44 * 762 / 780, cut down to 42. The smaller size holds for every line of
    // the call, including the one-letter word after the word of 15.
    int box = 780, gap = 390, size = 44;
  } cases[] = {
      {{word(3)}, {{1, 1, 1}}},
      {{word(2), word(3)}, {{1, 1, 0, 1, 1, 1}}},
      // 5 + gap + 5 fill 4290 of 9906 twips; the third word still fits, the fourth does not
      {{word(5), word(5), word(5)}, {{1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}}},
      {{word(12)}, {std::vector<int>(12, 1)}},
      // longer than a line: smaller boxes, the word whole on its line
      {{word(13)}, {std::vector<int>(13, 1)}, 762, 381, 42},
      {{word(15), word(1)}, {std::vector<int>(15, 1), {1}}, 660, 330, 37},
      {{word(30)}, {std::vector<int>(30, 1)}, 330, 165, 18},
      {{}, {}},
  };
  for (const auto &c : cases) {
    std::string out;
    boxRows(out, c.words, 780, 390, 44, 160);
    const auto list = wordtest::items(out);
    // Each line gives a table and then its spacer, so line i is found at 2 * i and 2 * i + 1. No
    // words give no items.
    ASSERT_EQ(list.size(), 2 * c.lines.size());
    // boxLines counts the lines without writing them, and has to agree with what boxRows really
    // writes for the same box and gap.
    EXPECT_EQ(boxLines(c.words, 780, 390), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const auto &t = list[2 * i].table;
      std::vector<int> kinds, widths;
      for (const int box : c.lines[i]) widths.push_back(box ? c.box : c.gap);
      EXPECT_EQ(t.widths, widths);
      ASSERT_EQ(t.cells.size(), 1u);
      EXPECT_NE(t.xml.find("<w:sz w:val=\"" + std::to_string(c.size) + "\"/>"), std::string::npos) << c.size;
      // A gap is told from a box by its empty text, which works because every box in these cases
      // holds a letter.
      for (const auto &cell : t.cells[0]) kinds.push_back(cell.empty() ? 0 : 1);
      EXPECT_EQ(kinds, c.lines[i]);
      // boxes draw their own frame; gaps have none
      EXPECT_EQ(count(t.xml, "<w:tcBorders>"), static_cast<size_t>(std::count(kinds.begin(), kinds.end(), 1)));
      EXPECT_EQ(list[2 * i + 1].kind, wordtest::Item::Paragraph);
      EXPECT_EQ(wordtest::spacingAfter(list[2 * i + 1]), "160");
    }
  }
}
