// The building blocks of the Word kit document: the XML escape, runs, paragraphs of the five named
// kinds, spacers, page breaks, multi-line text, tables and the number-groups line. Each block is one
// finished WordprocessingML fragment; the document body is nothing but their concatenation.
//
// Every block comes in two forms: one that returns the fragment, and one that appends it to a
// growing buffer (first argument `out`). The document is built with the appending forms, so each
// fragment is written once, straight into place.
//
// Units: font sizes in half-points, spacing and widths in twips, border widths in eighths of a
// point. The prefixes w and r are bound on the root element of the part; fragments never bind them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace word {

// A4 (11906 twips) less two side margins of 1000: the width that tables are sized against.
inline constexpr int kTextWidth = 9906;

inline constexpr std::string_view kCenter = "center";
// Right-aligned Hebrew. Inside a right-to-left paragraph Word and LibreOffice read "left" and
// "right" as the leading and the trailing edge, so the right margin of the page is "left".
inline constexpr std::string_view kStart = "left";

inline constexpr std::string_view kDarkBlue = "0B1D49";
inline constexpr std::string_view kGold = "B98318";
inline constexpr std::string_view kInk = "1F2937";
inline constexpr std::string_view kGrey = "6B7280";

inline constexpr std::string_view kPageBreak = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";

// Replaces & ' < > and " by their entities. Characters that XML 1.0 cannot carry at all (the C0
// controls other than tab, line feed and carriage return, and U+FFFE, U+FFFF) are dropped, since a
// single one would make the whole document unreadable.
std::string escape(std::string_view text);
void escape(std::string &out, std::string_view text);

// One right-to-left run in Arial (Latin) and David (Hebrew), with the text escaped and its spaces
// kept. `size` is in half-points; `color` is six hexadecimal digits. Symbols that the Hebrew and
// Latin fonts lack go into runs of their own (same size and colour) in a font that draws them:
// arrows and shapes in "Segoe UI Symbol", emoji in "Segoe UI Emoji" (on Linux fontconfig takes
// these names to DejaVu Sans and Noto Color Emoji).
std::string run(std::string_view text, int size, bool bold, std::string_view color);
void run(std::string &out, std::string_view text, int size, bool bold, std::string_view color);

// A right-to-left paragraph, single-spaced, with nothing before it, `after` twips after it, and the
// justification `jc` (kCenter or kStart), holding `content` (runs, already built).
std::string paragraph(int after, std::string_view jc, std::string_view content);
void openParagraph(std::string &out, int after, std::string_view jc);
void closeParagraph(std::string &out);
// A paragraph holding exactly one run.
void paragraph(std::string &out, int after, std::string_view jc, std::string_view text, int size, bool bold,
               std::string_view color);

// The five named paragraph kinds: one run of the text, styled by kind.
std::string heading(std::string_view text); // 20 pt bold dark blue, centred
std::string sub(std::string_view text);     // 12 pt gold, centred
std::string body(std::string_view text);    // 11 pt ink, right
std::string small(std::string_view text);   // 9 pt grey, right
std::string label(std::string_view text);   // 12 pt bold gold, right
void heading(std::string &out, std::string_view text);
void sub(std::string &out, std::string_view text);
void body(std::string &out, std::string_view text);
void small(std::string &out, std::string_view text);
void label(std::string &out, std::string_view text);

// An empty paragraph that only adds `after` twips of space.
std::string spacer(int after, std::string_view jc);
void spacer(std::string &out, int after, std::string_view jc);

// One body paragraph for each line of `text` that holds more than white space, the line untrimmed.
std::string lines(std::string_view text);
void lines(std::string &out, std::string_view text);

using Row = std::vector<std::string>;

// A right-to-left table, centred on the page, with fixed column widths (twips), light borders and
// vertically centred cells; no row ever splits across pages. With `header`, the first row is dark
// with white bold text and repeats on every page the table runs onto. A cell's text is split at
// line feeds into paragraphs of `size` half-points, centred or right-aligned. A row may hold fewer
// cells than there are widths; cells beyond the widths have no column and are left out.
std::string table(const std::vector<int> &widths, const std::vector<Row> &rows, bool header, int size, bool centred);
// With `labelSize`, the first line of a cell of several lines is a card's label: bold gold at that size.
void table(std::string &out, const std::vector<int> &widths, const std::vector<Row> &rows, bool header, int size,
           bool centred, int labelSize = 0);

// Words laid out as rows of boxes: each entry of `words` is one word, a box (`box` twips wide) for
// each of its cell texts, in `size` half-points. A word never breaks across lines unless it is
// longer than a whole line; words on one line stand `gap` twips apart. Each line is a centred
// right-to-left table of its own, followed by a spacer of `after` twips.
void boxRows(std::string &out, const std::vector<Row> &words, int box, int gap, int size, int after);
// How many lines boxRows takes for these words.
size_t boxLines(const std::vector<Row> &words, int box, int gap);

// The numbers of a numbers puzzle: "1 · 2   /   3", numbers of a word joined by a middle dot, words
// by a slash.
std::string numbersText(const std::vector<std::vector<int64_t>> &groups);

// Unicode white space (tab, line feed, carriage return, no-break space, the Zs spaces, ...).
bool isSpace(char32_t c);
// The text split at runs of white space, with empty pieces dropped.
std::vector<std::string_view> splitWords(std::string_view text);
// The text cut into its characters (Unicode code points), each as its UTF-8 bytes.
std::vector<std::string> characters(std::string_view text);

} // namespace word
