// The puzzle pages of the Word kit, what the players get: the opening page with the story and the
// time, one page per station with its puzzle drawn in text and tables, and the final-riddle page
// with empty boxes for the collected letters.
#include <algorithm>

#include "blocks.h"
#include "document.h"

namespace word {

namespace {

// A row of boxes spanning the text width, one for each entry of `cells`.
void boxes(std::string &out, Row cells, int size) {
  if (cells.empty()) return; // a table with no columns cannot be written
  const std::vector<int> widths(cells.size(), kTextWidth / static_cast<int>(cells.size()));
  table(out, widths, {std::move(cells)}, false, size, true);
}

// The numbers of one word held together with no-break spaces, so that a long message wraps only
// between words and never splits a word's numbers across two lines.
std::string unbrokenGroups(const std::string &text) {
  constexpr std::string_view separator = " \u00B7 ", unbroken = "\u00A0\u00B7\u00A0";
  std::string out;
  out.reserve(text.size() * 5 / 4);
  size_t from = 0;
  for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size()) {
    out.append(text, from, at - from);
    out += unbroken;
  }
  out.append(text, from);
  return out;
}

void scramble(std::string &out, const Show &show) {
  for (const std::string_view word : splitWords(show.text)) {
    boxes(out, characters(word), 44);
    spacer(out, 160, kCenter);
  }
}

// Column names across the top, row numbers down the right; the coordinates below name the letters.
void letterGrid(std::string &out, const Grid &grid) {
  if (grid.size <= 0) return;
  const auto size = static_cast<size_t>(grid.size);
  const std::vector<int> widths(size + 1, size <= 6 ? 640 : 520);
  std::vector<Row> rows;
  rows.reserve(size + 1);
  Row names{""};
  names.insert(names.end(), grid.cols.begin(), grid.cols.begin() + std::min(grid.cols.size(), size));
  rows.push_back(std::move(names));
  for (size_t r = 0; r < grid.cells.size(); ++r) {
    Row row{std::to_string(r + 1)};
    row.insert(row.end(), grid.cells[r].begin(), grid.cells[r].end());
    rows.push_back(std::move(row));
  }
  table(out, widths, rows, false, 30, true);
  spacer(out, 160, kCenter);
  label(out, "המשבצות:");
  std::string coords;
  for (size_t i = 0; i < grid.coords.size(); ++i) {
    if (i > 0) coords += "  \u00B7  ";
    coords += grid.coords[i];
  }
  paragraph(out, 200, kCenter, coords, 32, true, kDarkBlue);
}

void puzzle(std::string &out, const Show &show) {
  if (show.kind == "cipher") {
    paragraph(out, 240, kCenter, show.text, 56, true, kDarkBlue);
  } else if (show.kind == "mirror") {
    paragraph(out, 120, kCenter, show.reversed, 52, true, kDarkBlue);
    small(out, "בקובץ ה-Word ההודעה כתובה מהסוף להתחלה. בהדפסה מה-PDF היא בכתב ראי אמיתי.");
  } else if (show.kind == "numbers") {
    paragraph(out, 240, kCenter, unbrokenGroups(numbersText(show.groups)), 40, true, kDarkBlue);
  } else if (show.kind == "scramble") {
    scramble(out, show);
  } else if (show.kind == "grid" && show.grid) {
    letterGrid(out, *show.grid);
  }
  // "none" (questions, gematria) and unknown kinds have no puzzle body; so has a grid station
  // without a grid, which cannot be drawn.
}

} // namespace

void stationPage(std::string &out, const Station &st) {
  paragraph(out, 40, kCenter, "תחנה " + std::to_string(st.n), 22, true, kGold);
  heading(out, st.title);
  sub(out, st.icon + " " + st.typeName);
  body(out, st.how);
  if (!st.clue.empty()) paragraph(out, 240, kCenter, st.clue, 28, true, kDarkBlue);
  puzzle(out, st.show);
  paragraph(out, 120, kCenter, "התשובה: ________________________", 28, false, kDarkBlue);
}

std::string stationPage(const Station &st) {
  std::string out;
  stationPage(out, st);
  return out;
}

void puzzlePagesSection(std::string &out, const Kit &kit) {
  heading(out, kit.title);
  sub(out, "חדר בריחה");
  if (!kit.story.empty()) lines(out, kit.story);
  if (!kit.goal.empty()) paragraph(out, 200, kCenter, kit.goal, 26, true, kDarkBlue);
  paragraph(out, 120, kCenter, "⏱ יש לכם " + std::to_string(kit.minutes) + " דקות. בהצלחה!", 28, true, kGold);

  for (const Station &st : kit.stations) {
    out += kPageBreak;
    stationPage(out, st);
  }

  if (kit.final) {
    out += kPageBreak;
    heading(out, "החידה האחרונה");
    body(out, "אספתם אות בכל תחנה. סדרו את כל האותיות, ותגלו את המילה הסודית!");
    if (!kit.final->clue.empty()) paragraph(out, 200, kCenter, "רמז: " + kit.final->clue, 26, true, kDarkBlue);
    // The boxes hold a no-break space: an empty cell would be only as tall as a default line, too
    // small to write a letter in.
    boxes(out, Row(kit.final->letters.size(), "\u00A0"), 60);
  }
}

} // namespace word
