// The Word building blocks; see blocks.h.
#include "blocks.h"

#include <algorithm>
#include <charconv>

namespace word {

namespace {

// The longest int64_t, -9223372036854775808, takes 20 characters, so 24 are enough and the result
// of to_chars needs no check. No terminator is written, hence the append up to `end`.
void appendInt(std::string &out, int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Decodes the code point that starts at text[i] and advances i past it. Bytes that do not start a
// well-formed sequence come back one at a time, as themselves.
char32_t nextCodePoint(std::string_view text, size_t &i) {
  const auto b = static_cast<unsigned char>(text[i]);
  // The length comes from the lead byte's high bits: 110 means two bytes, 1110 three, 11110 four.
  // A continuation byte or anything from 0xF8 up gives 0.
  size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  // A stray byte or a sequence cut by the end of the text still moves i by one, so the loops built
  // on this function always come to an end.
  if (len == 0 || i + len > text.size()) {
    ++i;
    return b;
  }
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < len; ++k) {
    const auto t = static_cast<unsigned char>(text[i + k]);
    if ((t & 0xC0) != 0x80) {
      ++i;
      return b;
    }
    // Each following byte adds six bits. For D7 A9 the lead leaves 0x17, shifted to 0x5C0, and
    // 0x29 makes it U+05E9.
    c = (c << 6) | (t & 0x3F);
  }
  i += len;
  return c;
}

// Empty text counts as blank too, which is how lines() skips empty lines.
bool blank(std::string_view text) {
  for (size_t i = 0; i < text.size();)
    if (!isSpace(nextCodePoint(text, i))) return false;
  return true;
}

// The looks of one kind of paragraph, in Word's units: `size` is in half-points and `after` in
// twentieths of a point. kHeading's 40 and 160 thus mean 20 pt letters with 8 pt of space below.
struct Kind {
  int size;
  bool bold;
  std::string_view color;
  int after;
  std::string_view jc;
};

constexpr Kind kHeading{40, true, kDarkBlue, 160, kCenter};
constexpr Kind kSub{24, false, kGold, 200, kCenter};
constexpr Kind kBody{22, false, kInk, 120, kStart};
constexpr Kind kSmall{18, false, kGrey, 80, kStart};
constexpr Kind kLabel{24, true, kGold, 80, kStart};

void named(std::string &out, const Kind &k, std::string_view text) {
  paragraph(out, k.after, k.jc, text, k.size, k.bold, k.color);
}

// Turns a function that appends to a string into one that returns a new string. The returning
// overloads below go through it, so each block's markup is written in one place only.
template <class F> std::string collect(F &&write) {
  std::string out;
  write(out);
  return out;
}

// Which font draws a character: the text fonts, or one of the two symbol fonts for what they lack.
enum class Face { Text, Symbol, Emoji };

// Indexed by the value of Face, so the order must follow the enum. Each entry leaves w:r and w:rPr
// open; run() adds the other properties and closes both.
constexpr std::string_view kFaceFonts[] = {
    "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"David\"/>",
    "<w:r><w:rPr><w:rFonts w:ascii=\"Segoe UI Symbol\" w:hAnsi=\"Segoe UI Symbol\" w:eastAsia=\"Segoe UI Symbol\" "
    "w:cs=\"Segoe UI Symbol\"/>",
    "<w:r><w:rPr><w:rFonts w:ascii=\"Segoe UI Emoji\" w:hAnsi=\"Segoe UI Emoji\" w:eastAsia=\"Segoe UI Emoji\" "
    "w:cs=\"Segoe UI Emoji\"/>",
};

// The ranges do not overlap, so the order of the two tests does not matter. U+2192, an arrow,
// gives Symbol, U+23F0, an alarm clock, gives Emoji, and letters and digits give Text.
Face faceOf(char32_t c) {
  if ((c >= 0x2190 && c <= 0x21FF) || (c >= 0x25A0 && c <= 0x25FF) || (c >= 0x27F0 && c <= 0x27FF) ||
      (c >= 0x2900 && c <= 0x297F))
    return Face::Symbol; // arrows and geometric shapes
  if ((c >= 0x2300 && c <= 0x23FF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF) ||
      (c >= 0x1F000 && c <= 0x1FAFF))
    return Face::Emoji; // clocks, dingbats, pictographs
  return Face::Text;
}

// Marks that belong to the character before them: the zero-width joiner, variation selectors, the
// combining keycap and the tag characters of flag sequences.
bool joins(char32_t c) {
  // Without this a keycap such as "1" U+FE0F U+20E3 could be torn into runs of different fonts and
  // no longer be drawn as one sign.
  return c == 0x200D || c == 0xFE0E || c == 0xFE0F || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F);
}

// bidiVisual lays the columns out from right to left, so a row's first cell stands at the right.
// The text ends inside the open tblBorders, where table() adds the sides.
constexpr std::string_view kTableStart = "<w:tbl><w:tblPr><w:bidiVisual/><w:jc w:val=\"center\"/><w:tblBorders>";
// The order of the sides is the one the schema asks for, as with the table properties.
constexpr std::string_view kBorders[] = {"top", "left", "bottom", "right", "insideH", "insideV"};
// tblLayout follows tblBorders: ECMA-376 fixes the order of the table properties.
constexpr std::string_view kTableAfterBorders =
    "</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblCellMar><w:top w:w=\"60\" w:type=\"dxa\"/><w:left "
    "w:w=\"90\" w:type=\"dxa\"/><w:bottom w:w=\"60\" w:type=\"dxa\"/><w:right w:w=\"90\" "
    "w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid>";
// A table of boxes has no borders of its own: each box draws its four sides, so the gaps between
// words stay blank.
constexpr std::string_view kBoxTableStart =
    "<w:tbl><w:tblPr><w:bidiVisual/><w:jc w:val=\"center\"/><w:tblLayout w:type=\"fixed\"/><w:tblCellMar><w:top "
    "w:w=\"60\" w:type=\"dxa\"/><w:left w:w=\"40\" w:type=\"dxa\"/><w:bottom w:w=\"60\" w:type=\"dxa\"/><w:right "
    "w:w=\"40\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid>";
// Goes between tcW and vAlign in a cell's properties, whose order the schema fixes as well. A
// border's sz is in eighths of a point, so 8 is a 1 pt line.
constexpr std::string_view kBoxBorders =
    "<w:tcBorders><w:top w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"9CA3AF\"/><w:left w:val=\"single\" "
    "w:sz=\"8\" w:space=\"0\" w:color=\"9CA3AF\"/><w:bottom w:val=\"single\" w:sz=\"8\" w:space=\"0\" "
    "w:color=\"9CA3AF\"/><w:right w:val=\"single\" w:sz=\"8\" w:space=\"0\" w:color=\"9CA3AF\"/></w:tcBorders>";
constexpr std::string_view kHeaderShading = "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"0B1D49\"/>";

} // namespace

// The same set that trimSpace removes in utf8.cpp, here on decoded code points; a change to one
// belongs in the other. Zero-width characters such as U+200B are not in it.
bool isSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The words are views into `text`, so they may be used only as long as its buffer lives. Runs of
// spaces give no empty words: " ab  c" gives "ab" and "c".
std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = 0;
  bool inWord = false;
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    const bool space = isSpace(nextCodePoint(text, i));
    // `at` is where the space begins, so the word ends just before it even when the space is
    // several bytes long.
    if (space && inWord) words.push_back(text.substr(start, at - start));
    if (!space && !inWord) start = at;
    inWord = !space;
  }
  if (inWord) words.push_back(text.substr(start));
  return words;
}

// One entry a code point, not one a visible letter: a Hebrew point or other combining mark gets an
// entry of its own. A malformed byte becomes a one-byte entry, so the entries joined together give
// the text back.
std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    nextCodePoint(text, i);
    out.emplace_back(text.substr(at, i - at));
  }
  return out;
}

// Ordinary text is copied in whole stretches, with `copied` marking the start of what is not
// written yet. For "a<b" the "a" and "&lt;" are written at the "<", and the "b" by the last
// append.
void escape(std::string &out, std::string_view text) {
  size_t copied = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::string_view entity;
    size_t skip = 1;
    switch (c) {
    case '&':
      entity = "&amp;";
      break;
    case '\'':
      entity = "&#39;";
      break;
    case '<':
      entity = "&lt;";
      break;
    case '>':
      entity = "&gt;";
      break;
    case '"':
      entity = "&#34;";
      break;
    case 0xEF: // U+FFFE and U+FFFF are not XML characters
      // The two are EF BF BE and EF BF BF, and the mask 0xFE matches both last bytes. `entity`
      // stays empty, so all three bytes are dropped; other characters that begin with EF are kept.
      if (i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
          (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
        skip = 3;
        break;
      }
      continue;
    default:
      // Below 0x20, XML 1.0 allows only tab, line feed and carriage return; one other control
      // character would make the whole document unreadable. Bytes of longer UTF-8 sequences are
      // above that and pass unchanged.
      if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') continue;
      break; // another C0 control: dropped
    }
    out.append(text, copied, i - copied);
    out += entity;
    // The loop's own ++i takes the last skipped byte, so only skip - 1 is added here.
    i += skip - 1;
    copied = i + 1;
  }
  out.append(text, copied, std::string_view::npos);
}

std::string escape(std::string_view text) {
  return collect([&](std::string &out) { escape(out, text); });
}

// A font belongs to a whole w:r, so the text is cut wherever the face changes and each stretch
// becomes a run of its own. Size and bold are written twice because Word takes the szCs and bCs
// forms for right-to-left text.
void run(std::string &out, std::string_view text, int size, bool bold, std::string_view color) {
  const auto write = [&](std::string_view piece, Face face) {
    out += kFaceFonts[static_cast<int>(face)];
    if (bold) out += "<w:b/><w:bCs/>";
    out += "<w:color w:val=\"";
    out += color;
    out += "\"/><w:sz w:val=\"";
    appendInt(out, size);
    out += "\"/><w:szCs w:val=\"";
    appendInt(out, size);
    // Without xml:space="preserve" Word would drop spaces at the ends of a run, and words would
    // stick together where the text is cut between fonts.
    out += "\"/><w:rtl/></w:rPr><w:t xml:space=\"preserve\">";
    escape(out, piece);
    out += "</w:t></w:r>";
  };
  size_t start = 0;
  Face face = Face::Text;
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    const char32_t c = nextCodePoint(text, i);
    if (joins(c)) continue; // stays with the character before it
    const Face next = faceOf(c);
    // The test on `start` avoids an empty run when the text opens with a symbol. In "a→b" the "a"
    // is written on reaching the arrow, the arrow on reaching the "b", and the "b" after the loop.
    if (next != face && at > start) {
      write(text.substr(start, at - start), face);
      start = at;
    }
    face = next;
  }
  // Empty text still gives one run, with nothing in its w:t.
  write(text.substr(start), face);
}

std::string run(std::string_view text, int size, bool bold, std::string_view color) {
  return collect([&](std::string &out) { run(out, text, size, bold, color); });
}

// Must be matched by closeParagraph. The properties keep the schema's order: bidi, spacing, jc. A
// line of 240 with the rule "auto" is single spacing.
void openParagraph(std::string &out, int after, std::string_view jc) {
  out += "<w:p><w:pPr><w:bidi/><w:spacing w:before=\"0\" w:after=\"";
  appendInt(out, after);
  out += "\" w:line=\"240\" w:lineRule=\"auto\"/><w:jc w:val=\"";
  out += jc;
  out += "\"/></w:pPr>";
}

void closeParagraph(std::string &out) { out += "</w:p>"; }

// `content` is finished markup, such as the result of run(), and goes in unescaped. Plain text
// belongs in the overload below, which escapes it through run().
std::string paragraph(int after, std::string_view jc, std::string_view content) {
  return collect([&](std::string &out) {
    openParagraph(out, after, jc);
    out += content;
    closeParagraph(out);
  });
}

void paragraph(std::string &out, int after, std::string_view jc, std::string_view text, int size, bool bold,
               std::string_view color) {
  openParagraph(out, after, jc);
  run(out, text, size, bold, color);
  closeParagraph(out);
}

void heading(std::string &out, std::string_view text) { named(out, kHeading, text); }
void sub(std::string &out, std::string_view text) { named(out, kSub, text); }
void body(std::string &out, std::string_view text) { named(out, kBody, text); }
void small(std::string &out, std::string_view text) { named(out, kSmall, text); }
void label(std::string &out, std::string_view text) { named(out, kLabel, text); }

std::string heading(std::string_view text) {
  return collect([&](std::string &out) { heading(out, text); });
}
std::string sub(std::string_view text) {
  return collect([&](std::string &out) { sub(out, text); });
}
std::string body(std::string_view text) {
  return collect([&](std::string &out) { body(out, text); });
}
std::string small(std::string_view text) {
  return collect([&](std::string &out) { small(out, text); });
}
std::string label(std::string_view text) {
  return collect([&](std::string &out) { label(out, text); });
}

// An empty paragraph. boxRows needs it in the gap cells, since a w:tc must hold a paragraph, and
// between tables, which Word would otherwise join.
void spacer(std::string &out, int after, std::string_view jc) {
  openParagraph(out, after, jc);
  closeParagraph(out);
}

std::string spacer(int after, std::string_view jc) {
  return collect([&](std::string &out) { spacer(out, after, jc); });
}

// Each line that is not blank becomes a body paragraph, so "a\n\nb" gives two. Empty text and a
// final line feed add nothing.
void lines(std::string &out, std::string_view text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(start, end - start);
    if (!blank(piece)) body(out, piece);
    start = end + 1;
  }
}

std::string lines(std::string_view text) {
  return collect([&](std::string &out) { lines(out, text); });
}

// The widths are in twentieths of a point and set both the grid and each cell. `header` makes the
// first row white on dark; a labelSize above 0 gives the first line of a multi-line cell the label
// look.
void table(std::string &out, const std::vector<int> &widths, const std::vector<Row> &rows, bool header, int size,
           bool centred, int labelSize) {
  out += kTableStart;
  for (const auto side : kBorders) {
    out += "<w:";
    out += side;
    out += " w:val=\"single\" w:sz=\"6\" w:space=\"0\" w:color=\"C9CFE0\"/>";
  }
  out += kTableAfterBorders;
  for (const int w : widths) {
    out += "<w:gridCol w:w=\"";
    appendInt(out, w);
    out += "\"/>";
  }
  out += "</w:tblGrid>";
  const std::string_view jc = centred ? kCenter : kStart;
  for (size_t r = 0; r < rows.size(); ++r) {
    const bool head = header && r == 0;
    // cantSplit keeps a row whole on one page, and tblHeader repeats the header row on each page
    // the table reaches.
    out += head ? "<w:tr><w:trPr><w:cantSplit/><w:tblHeader/></w:trPr>" : "<w:tr><w:trPr><w:cantSplit/></w:trPr>";
    const Row &row = rows[r];
    // Cells beyond the last width have no column and are left out; a shorter row simply writes
    // fewer cells.
    const size_t cells = std::min(row.size(), widths.size());
    for (size_t k = 0; k < cells; ++k) {
      out += "<w:tc><w:tcPr><w:tcW w:w=\"";
      appendInt(out, widths[k]);
      out += "\" w:type=\"dxa\"/>";
      if (head) out += kHeaderShading;
      out += "<w:vAlign w:val=\"center\"/></w:tcPr>";
      const std::string_view text = row[k];
      size_t start = 0;
      // Each line of the cell becomes a paragraph. The body runs at least once, so an empty cell
      // still gets the paragraph that a w:tc must have.
      while (true) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        // A text of one line is never a label, as `last` is already true for it. With "Age\n12"
        // the "Age" is the label and "12" is ordinary text.
        if (labelSize > 0 && start == 0 && !last) // a card's label line
          paragraph(out, 0, jc, text.substr(start, end - start), labelSize, true, kGold);
        else
          paragraph(out, 0, jc, text.substr(start, end - start), size, head, head ? "FFFFFF" : kInk);
        if (last) break;
        start = end + 1;
      }
      out += "</w:tc>";
    }
    out += "</w:tr>";
  }
  out += "</w:tbl>";
}

std::string table(const std::vector<int> &widths, const std::vector<Row> &rows, bool header, int size, bool centred) {
  return collect([&](std::string &out) { table(out, widths, rows, header, size, centred); });
}

namespace {

// A word, or the part of a word that fits on one line: `count` cells of `word` from `from`.
struct Piece {
  // Points into the caller's words, which must outlive the layout and stay unmoved.
  const Row *word;
  size_t from, count;
};

// A word longer than a line of boxes gets smaller boxes (and gaps and letters with them), so that
// every word stays whole on one line, as on the print page.
struct Boxes {
  int box, gap, size;
};

// Shrinks all the words alike, not just the long one. If the text width were 9000, a 20-letter
// word in boxes of 600 would need 12000, so boxes become 450, a gap of 200 becomes 150 and size 32
// becomes 24. Letters stop shrinking at 18, which is 9 pt.
Boxes fitted(const std::vector<Row> &words, int box, int gap, int size) {
  size_t longest = 0;
  for (const Row &word : words) longest = std::max(longest, word.size());
  // The first two tests also guard the divisions below by `box` and `longest`.
  if (box <= 0 || longest == 0 || static_cast<int>(longest) * box <= kTextWidth) return {box, gap, size};
  // Rounding down keeps the longest word within the line.
  const int small = kTextWidth / static_cast<int>(longest);
  return {small, gap * small / box, std::max(18, size * small / box)};
}

// Fills each line with as many words as fit, in their order. With a width of 1000, boxes of 100
// and a gap of 50, words of 4, 4 and 2 letters take 850 for the first two; the third would reach
// 1100 and starts a new line.
std::vector<std::vector<Piece>> boxLayout(const std::vector<Row> &words, int box, int gap) {
  std::vector<std::vector<Piece>> lines;
  if (box <= 0) return lines;
  // At least one box a line, or the loop over a word's cells would never advance.
  const size_t perLine = static_cast<size_t>(std::max(1, kTextWidth / box));
  int used = 0;
  for (const Row &word : words) {
    // After fitted() a word is no longer than perLine, so this runs once for a word, and not at
    // all for an empty one.
    for (size_t from = 0; from < word.size(); from += perLine) {
      const size_t count = std::min(perLine, word.size() - from);
      const int width = static_cast<int>(count) * box;
      if (lines.empty() || used + gap + width > kTextWidth) {
        lines.emplace_back();
        // Starting at minus one gap cancels the gap added below, as the first word of a line has
        // none before it.
        used = -gap;
      }
      lines.back().push_back({&word, from, count});
      used += gap + width;
    }
  }
  return lines;
}

} // namespace

// Goes through the same fitted() and boxLayout() as boxRows, so the count equals the number of
// tables written there. The letter size has no part in the layout, hence the 0.
size_t boxLines(const std::vector<Row> &words, int box, int gap) {
  const Boxes b = fitted(words, box, gap, 0);
  return boxLayout(words, b.box, b.gap).size();
}

// Each line of boxes is a table of its own, followed by a spacer that sets the distance to the
// next one.
void boxRows(std::string &out, const std::vector<Row> &words, int box, int gap, int size, int after) {
  const Boxes b = fitted(words, box, gap, size);
  box = b.box, gap = b.gap, size = b.size;
  const auto lines = boxLayout(words, box, gap);
  for (const auto &line : lines) {
    out += kBoxTableStart;
    // The grid must have one column for each cell written below, in the same order: words of 3 and
    // 2 letters give 3 + 1 + 2 = 6 columns.
    for (size_t w = 0; w < line.size(); ++w) {
      if (w > 0) {
        out += "<w:gridCol w:w=\"";
        appendInt(out, gap);
        out += "\"/>";
      }
      for (size_t k = 0; k < line[w].count; ++k) {
        out += "<w:gridCol w:w=\"";
        appendInt(out, box);
        out += "\"/>";
      }
    }
    out += "</w:tblGrid><w:tr><w:trPr><w:cantSplit/></w:trPr>";
    for (size_t w = 0; w < line.size(); ++w) {
      if (w > 0) {
        out += "<w:tc><w:tcPr><w:tcW w:w=\"";
        appendInt(out, gap);
        out += "\" w:type=\"dxa\"/></w:tcPr>";
        spacer(out, 0, kCenter);
        out += "</w:tc>";
      }
      const Piece &piece = line[w];
      for (size_t k = piece.from; k < piece.from + piece.count; ++k) {
        out += "<w:tc><w:tcPr><w:tcW w:w=\"";
        appendInt(out, box);
        out += "\" w:type=\"dxa\"/>";
        out += kBoxBorders;
        out += "<w:vAlign w:val=\"center\"/></w:tcPr>";
        paragraph(out, 0, kCenter, (*piece.word)[k], size, false, kInk);
        out += "</w:tc>";
      }
    }
    out += "</w:tr></w:tbl>";
    spacer(out, after, kCenter);
  }
}

// Joins the numbers of a group with dots and the groups with slashes: {{1, 2}, {3}} gives "1 · 2
// /   3". An empty group keeps its slash, so the other groups stay in their places.
std::string numbersText(const std::vector<std::vector<int64_t>> &groups) {
  std::string out;
  for (size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) out += "   /   ";
    for (size_t k = 0; k < groups[g].size(); ++k) {
      if (k > 0) out += " \u00B7 ";
      appendInt(out, groups[g][k]);
    }
  }
  return out;
}

} // namespace word
