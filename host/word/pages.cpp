// The puzzle pages of the Word kit, what the players get: the opening page with the story and the
// time, one page per station with its puzzle drawn in text and tables, and the final-riddle page
// with empty boxes for the collected letters. Each of these pages must stay one printed page, so
// long content is measured roughly first and the parts that may shrink are written smaller.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "blocks.h"
#include "document.h"
#include "kit_texts.h"
#include "media.h"

namespace word {

namespace {

// ---------------------------------------------------------------- rough measures, in twips

// The height of the text area: A4 less the top and bottom margins, less a tenth for what the
// rough measures below miss (fonts differ between word processors).
constexpr int kPageBudget = (16838 - 1000 - 1200) * 9 / 10;

// A line of `size` half-points is about 12 twips a half-point tall (single spacing); an average
// character, Hebrew or digit, about 5 twips a half-point wide (half an em).
int lineHeight(int size) { return size * 12; }

int textLines(std::string_view text, int size, int width = kTextWidth) {
  const size_t perLine = static_cast<size_t>(std::max(1, width / (size * 5)));
  const size_t chars = characters(text).size();
  return static_cast<int>(std::max<size_t>(1, (chars + perLine - 1) / perLine));
}

int textHeight(std::string_view text, int size, int after) { return textLines(text, size) * lineHeight(size) + after; }

int scaled(int size, int percent) { return std::max(1, (size * percent + 50) / 100); }

// The sizes a shrinking part tries in turn, largest first.
constexpr int kScales[] = {100, 85, 70, 60, 50, 40};

// ---------------------------------------------------------------- puzzles

// Boxes of a word's letters, or of the letters still to be found: a box is about as wide as it is
// tall, twelve fit on a line, and words stand half a box apart.
constexpr int kBox = 780, kGap = 390;

std::vector<Row> wordCells(std::string_view text) {
  std::vector<Row> words;
  for (const std::string_view word : splitWords(text)) words.push_back(characters(word));
  return words;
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

// The hidden letters' coordinates in reading order: those of one word joined by a middle dot and
// held together, words apart by a slash, as the grid's word breaks say.
std::string coordsText(const Grid &grid) {
  std::string out;
  for (size_t i = 0; i < grid.coords.size(); ++i) {
    if (i > 0)
      out += std::find(grid.breaks.begin(), grid.breaks.end(), static_cast<int64_t>(i)) != grid.breaks.end()
                 ? "   /   "
                 : "\u00A0\u00A0\u00B7\u00A0\u00A0";
    out += grid.coords[i];
  }
  return out;
}

// The height a puzzle takes at `percent` of its full size.
int puzzleHeight(const Show &show, int percent) {
  if (show.kind == "cipher") return textHeight(show.text, scaled(56, percent), 240);
  if (show.kind == "shift")
    return textHeight(show.text, scaled(56, percent), 120) + textHeight(show.line, scaled(26, percent), 240);
  if (show.kind == "mirror") return textHeight(show.reversed, scaled(52, percent), 120);
  if (show.kind == "numbers") return textHeight(unbrokenGroups(numbersText(show.groups)), scaled(40, percent), 240);
  if (show.kind == "scramble") {
    const int lines = static_cast<int>(boxLines(wordCells(show.text), scaled(kBox, percent), scaled(kGap, percent)));
    return lines * (lineHeight(scaled(44, percent)) + 120 + 160);
  }
  if (show.kind == "grid" && show.grid) {
    const Grid &grid = *show.grid;
    return static_cast<int>(grid.size + 1) * (lineHeight(scaled(30, percent)) + 120) + 160 + lineHeight(24) + 80 +
           textHeight(coordsText(grid), scaled(32, percent), 200);
  }
  return 0;
}

// Column names across the top, row numbers down the right; the coordinates below name the letters.
void letterGrid(std::string &out, const Grid &grid, int percent) {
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
  table(out, widths, rows, false, scaled(30, percent), true);
  spacer(out, 160, kCenter);
  label(out, kitText("gridSpots"));
  paragraph(out, 200, kCenter, coordsText(grid), scaled(32, percent), true, kDarkBlue);
}

void puzzle(std::string &out, const Show &show, int percent) {
  if (show.kind == "cipher") {
    paragraph(out, 240, kCenter, show.text, scaled(56, percent), true, kDarkBlue);
  } else if (show.kind == "shift") {
    // the message as an Atbash one is written, and the wheel's setting under it
    paragraph(out, 120, kCenter, show.text, scaled(56, percent), true, kDarkBlue);
    paragraph(out, 240, kCenter, show.line, scaled(26, percent), true, kDarkBlue);
  } else if (show.kind == "mirror") {
    paragraph(out, 120, kCenter, show.reversed, scaled(52, percent), true, kDarkBlue);
  } else if (show.kind == "numbers") {
    paragraph(out, 240, kCenter, unbrokenGroups(numbersText(show.groups)), scaled(40, percent), true, kDarkBlue);
  } else if (show.kind == "scramble") {
    boxRows(out, wordCells(show.text), scaled(kBox, percent), scaled(kGap, percent), scaled(44, percent), 160);
  } else if (show.kind == "grid" && show.grid) {
    letterGrid(out, *show.grid, percent);
  }
  // "none" (questions, gematria) and unknown kinds have no puzzle body; so has a grid station
  // without a grid, which cannot be drawn.
}

// The story, one paragraph a line that holds text; smaller and closer when it is long.
void story(std::string &out, std::string_view text, int room) {
  std::vector<std::string_view> pieces;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(start, end - start);
    if (!splitWords(piece).empty()) pieces.push_back(piece);
    start = end + 1;
  }
  constexpr struct { int size, after; } steps[] = {{22, 120}, {20, 100}, {18, 80}, {16, 60}, {14, 40}};
  auto step = std::begin(steps);
  for (; step + 1 != std::end(steps); ++step) {
    int height = 0;
    for (const auto piece : pieces) height += textHeight(piece, step->size, step->after);
    if (height <= room) break;
  }
  for (const auto piece : pieces) paragraph(out, step->after, kStart, piece, step->size, false, kInk);
}

// A compact page (two to a sheet) writes its fixed parts at this percentage of their full size.
constexpr int kCompact = 72;

// Two station pages to a sheet: each half is a row of half a sheet's height in a borderless table,
// so that the second always starts halfway down; the second half's top edge is a dashed line to cut
// along. A half whose puzzle is too large even when shrunk grows (and moves on to the next sheet)
// rather than lose its last lines.
constexpr int kHalfHeight = 7000;
constexpr int kHalfBudget = (kHalfHeight - 300) * 9 / 10;
constexpr std::string_view kHalvesStart =
    "<w:tbl><w:tblPr><w:bidiVisual/><w:tblW w:w=\"9906\" w:type=\"dxa\"/><w:jc w:val=\"center\"/><w:tblBorders>"
    "<w:top w:val=\"nil\"/><w:left w:val=\"nil\"/><w:bottom w:val=\"nil\"/><w:right w:val=\"nil\"/>"
    "<w:insideH w:val=\"nil\"/><w:insideV w:val=\"nil\"/></w:tblBorders><w:tblLayout w:type=\"fixed\"/>"
    "<w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"0\" w:type=\"dxa\"/><w:bottom w:w=\"0\" "
    "w:type=\"dxa\"/><w:right w:w=\"0\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid><w:gridCol "
    "w:w=\"9906\"/></w:tblGrid>";
constexpr std::string_view kHalfStart = "<w:tr><w:trPr><w:cantSplit/><w:trHeight w:val=\"7000\" w:hRule=\"atLeast\"/>"
                                        "</w:trPr><w:tc><w:tcPr><w:tcW w:w=\"9906\" w:type=\"dxa\"/>";
constexpr std::string_view kCutEdge =
    "<w:tcBorders><w:top w:val=\"dashed\" w:sz=\"6\" w:space=\"0\" w:color=\"9CA3AF\"/></w:tcBorders>";
constexpr std::string_view kHalfEnd = "</w:tc></w:tr>";
static_assert(kTextWidth == 9906);

// Inside a cell, a table without a width of its own is stretched to the cell by some word
// processors: every table of a half gets the width its columns add up to.
void withTableWidths(std::string &xml) {
  constexpr std::string_view start = "<w:tbl><w:tblPr><w:bidiVisual/>", col = "<w:gridCol w:w=\"";
  for (size_t at = xml.find(start); at != std::string::npos; at = xml.find(start, at + 1)) {
    const size_t grid = xml.find("<w:tblGrid>", at), end = xml.find("</w:tblGrid>", grid);
    if (grid == std::string::npos || end == std::string::npos) return;
    long width = 0;
    for (size_t c = xml.find(col, grid); c != std::string::npos && c < end; c = xml.find(col, c + 1))
      width += std::strtol(xml.c_str() + c + col.size(), nullptr, 10);
    xml.insert(at + start.size(), "<w:tblW w:w=\"" + std::to_string(width) + "\" w:type=\"dxa\"/>");
  }
}

// The words above an empty lock, as on the printed page.
std::string lockLine(std::string_view kind) {
  std::string line = kitText("lockLines", kind);
  return line.empty() ? kitText("lockLines", "choice") : line;
}

// A colour of the table ("#d32f2f") as Word writes it ("D32F2F").
std::string wordHex(std::string hex) {
  if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
  for (char &c : hex)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return hex;
}

bool isLock(const Station &st) { return st.lock && st.lock->kind != "text"; }

// A team's name in the top corner of a sheet of its set, so that sheets of different sets never mix.
void teamMark(std::string &out, std::string_view team, int size = 20) {
  if (!team.empty()) paragraph(out, 80, kStart, team, size, true, kGrey);
}

// ---------------------------------------------------------------- pictures

int mmTwips(double mm) { return static_cast<int>(std::lround(mm * 1440 / 25.4)); }

// An image placed on a page: its relationship and its natural size in twips.
struct Placed {
  std::string rel;
  int width = 0, height = 0;
};

// A figure as the page printed it (its size in millimetres), embedded; nothing without media or
// for a figure that holds no picture (`valid` refuses those, so only a kit made by hand has one).
Placed placed(Media *media, const std::optional<Figure> &figure) {
  Placed p;
  std::string bytes;
  int64_t w = 0, h = 0;
  if (!media || !figure || figure->mm.size() != 2 || !figurePng(*figure, bytes, w, h)) return p;
  p.rel = embed(*media, figure->png, std::move(bytes));
  p.width = mmTwips(figure->mm[0]), p.height = mmTwips(figure->mm[1]);
  return p;
}

// A station's own picture from the store, as wide as the text at most; nothing when the store
// does not have it (a picture deleted or never stored leaves the page as it would be without it).
Placed placedPicture(Media *media, const std::optional<PictureRef> &ref) {
  Placed p;
  std::string bytes, type;
  int64_t w = 0, h = 0;
  if (!media || !media->read || !ref || !media->read(ref->id, bytes, type) || !imageSize(bytes, w, h)) return p;
  if (ref->w > 0 && ref->h > 0) w = ref->w, h = ref->h; // the size the editor measured
  p.rel = embed(*media, ref->id, std::move(bytes));
  if (p.rel.empty()) return p;
  int64_t cx = 0, cy = 0;
  fitWithin(static_cast<double>(w), static_cast<double>(h), kTextWidth, kTextWidth, cx, cy);
  p.width = static_cast<int>(cx), p.height = static_cast<int>(cy);
  return p;
}

// The image within `width` by `height` twips, in its own centred paragraph `after` twips above
// what follows.
void placeImage(std::string &out, Media &media, const Placed &p, int width, int height, std::string_view alt,
                int after) {
  int64_t cx = 0, cy = 0;
  fitWithin(p.width, p.height, std::min(width, p.width), std::min(height, p.height), cx, cy);
  pictureParagraph(out, media, p.rel, cx * kEmuPerTwip, cy * kEmuPerTwip, alt, after);
}

// The height an image takes when it is at most `height` tall.
int imageHeight(const Placed &p, int height) {
  int64_t cx = 0, cy = 0;
  fitWithin(p.width, p.height, std::min(kTextWidth, p.width), std::min(height, p.height), cx, cy);
  return static_cast<int>(cy);
}

// A station picture stands between the clue and the puzzle, at most this tall (a compact page's
// at most half of it), and at least the smaller height when the page is full.
constexpr int kPictureMax = 4535, kPictureMin = 1400; // 80 mm, about 25 mm

// A pattern lock's 3 x 3 dots to draw the line on, each with its number as on a phone's keypad
// (1 at the top left). A right-to-left paragraph lays out its first run on the right, so each row
// is written from its last dot to its first.
void patternDots(std::string &out, int percent) {
  for (int row = 0; row < 3; ++row) {
    openParagraph(out, scaled(row == 2 ? 200 : 160, percent), kCenter);
    for (int col = 2; col >= 0; --col) {
      run(out, col == 2 ? "●" : "      ●", scaled(44, percent), false, kDarkBlue);
      run(out, std::to_string(row * 3 + col + 1), scaled(18, percent), false, kGrey);
    }
    closeParagraph(out);
  }
}

int patternDotsHeight(int percent) {
  return 3 * lineHeight(scaled(44, percent)) + scaled(160, percent) * 2 + scaled(200, percent);
}

} // namespace

void lockBlock(std::string &out, const Lock &lock, int percent) { lockBlock(out, lock, percent, nullptr); }

void lockBlock(std::string &out, const Lock &lock, int percent, Media *media) {
  paragraph(out, scaled(100, percent), kCenter, lockLine(lock.kind), scaled(26, percent), true, kDarkBlue);
  if (const Placed p = placed(media, lock.figure); !p.rel.empty()) {
    placeImage(out, *media, p, kTextWidth, scaled(p.height, percent), lockLine(lock.kind), 120);
    return;
  }
  const auto size = static_cast<size_t>(std::max<int64_t>(0, lock.size));
  if (lock.kind == "number" || lock.kind == "direction") {
    // a box for each digit or move, to write in before turning a real lock
    boxRows(out, {Row(size, "\u00A0")}, scaled(kBox, percent), scaled(kGap, percent), scaled(56, percent), 120);
    if (lock.kind == "direction") paragraph(out, 120, kCenter, "↑   ↓   →   ←", scaled(36, percent), true, kDarkBlue);
  } else if (lock.kind == "color") {
    std::string circles;
    for (size_t i = 0; i < size; ++i) circles += i == 0 ? "◯" : "  ◯";
    paragraph(out, 120, kCenter, circles, scaled(64, percent), false, kDarkBlue);
    // the colours to choose from, each named: a black-and-white printer loses the colours themselves
    openParagraph(out, 120, kCenter);
    const std::vector<std::string> names = kitTexts("lockColors", "name"), hexes = kitTexts("lockColors", "hex");
    for (size_t i = 0; i < names.size() && i < hexes.size(); ++i) {
      run(out, i == 0 ? "●" : "    ●", scaled(32, percent), false, wordHex(hexes[i]));
      run(out, " " + names[i], scaled(24, percent), true, kInk);
    }
    closeParagraph(out);
  } else if (lock.kind == "choice") {
    for (size_t i = 0; i < lock.options.size(); ++i)
      paragraph(out, 100, kStart, "□  " + std::to_string(i + 1) + ". " + lock.options[i], scaled(26, percent), false,
                kDarkBlue);
  } else if (lock.kind == "pattern") {
    patternDots(out, percent);
  } else if (lock.kind == "word") {
    // a box for each letter, the first on the right as the word reads
    boxRows(out, {Row(size, "\u00A0")}, scaled(kBox, percent), scaled(kGap, percent), scaled(56, percent), 120);
  }
}

int lockHeight(const Lock &lock, int percent) { return lockHeight(lock, percent, nullptr); }

int lockHeight(const Lock &lock, int percent, Media *media) {
  int height = lineHeight(scaled(26, percent)) + scaled(100, percent);
  if (media && lock.figure && lock.figure->mm.size() == 2)
    return height +
           imageHeight({"", mmTwips(lock.figure->mm[0]), mmTwips(lock.figure->mm[1])},
                       scaled(mmTwips(lock.figure->mm[1]), percent)) +
           120;
  const auto size = static_cast<size_t>(std::max<int64_t>(0, lock.size));
  if (lock.kind == "number" || lock.kind == "direction") {
    const auto lines = static_cast<int>(boxLines({Row(size, "\u00A0")}, scaled(kBox, percent), scaled(kGap, percent)));
    height += lines * (lineHeight(scaled(56, percent)) + 120 + 120);
    if (lock.kind == "direction") height += lineHeight(scaled(36, percent)) + 120;
  } else if (lock.kind == "color") {
    height += textHeight(std::string(size * 3, 'o'), scaled(64, percent), 120) + lineHeight(scaled(32, percent)) + 120;
  } else if (lock.kind == "choice") {
    for (const auto &option : lock.options) height += textHeight("□  1. " + option, scaled(26, percent), 100);
  } else if (lock.kind == "pattern") {
    height += patternDotsHeight(percent);
  } else if (lock.kind == "word") {
    const auto lines = static_cast<int>(boxLines({Row(size, "\u00A0")}, scaled(kBox, percent), scaled(kGap, percent)));
    height += lines * (lineHeight(scaled(56, percent)) + 120 + 120);
  }
  return height;
}

void stationPage(std::string &out, const Station &st, const Show &show, std::string_view team, bool compact) {
  stationPage(out, st, show, team, compact, nullptr, 0);
}

void stationPage(std::string &out, const Station &st, const Show &show, std::string_view team, bool compact,
                 Media *media, size_t of) {
  // Full size, every number as it always was; a compact page scales sizes and spaces alike.
  const auto z = [&](int v) { return compact ? scaled(v, kCompact) : v; };
  teamMark(out, team, z(20));
  const std::string number = std::to_string(st.n);
  paragraph(out, z(40), kCenter,
            of > 0 ? kitText("ribbon", {{"n", number}, {"of", std::to_string(of)}})
                   : kitText("station", {{"n", number}}),
            z(22), true, kGold);
  paragraph(out, z(160), kCenter, st.title, z(40), true, kDarkBlue);
  paragraph(out, z(200), kCenter, st.icon + " " + st.typeName, z(24), false, kGold);
  paragraph(out, z(120), kStart, st.how, z(22), false, kInk);
  if (!st.clue.empty()) paragraph(out, z(240), kCenter, st.clue, z(28), true, kDarkBlue);

  const bool lock = isLock(st);
  const int answer = lock ? lockHeight(*st.lock, compact ? kCompact : 100, media) : lineHeight(z(28)) + z(120);
  int fixed = (team.empty() ? 0 : lineHeight(z(20)) + 80) + lineHeight(z(22)) + z(40) +
              textHeight(st.title, z(40), z(160)) + lineHeight(z(24)) + z(200) + textHeight(st.how, z(22), z(120)) +
              (st.clue.empty() ? 0 : textHeight(st.clue, z(28), z(240))) + answer;
  const int budget = compact ? kHalfBudget : kPageBudget;
  const Placed figure = placed(media, show.figure);
  // The station's picture takes what the puzzle leaves, within its bounds; the puzzle then shrinks
  // as it would for a long text, and a drawn puzzle to what is left below. A jigsaw shows its
  // picture in its pieces alone: the whole picture beside them would give the puzzle away.
  const std::optional<PictureRef> own = show.kind == "jigsaw" ? std::nullopt : st.picture;
  if (const Placed picture = placedPicture(media, own); !picture.rel.empty()) {
    const int most = compact ? kPictureMax / 2 : kPictureMax, least = compact ? kPictureMin * 2 / 3 : kPictureMin;
    const int puzzle = figure.rel.empty() ? puzzleHeight(show, z(100)) : figure.height + z(200);
    const int height = imageHeight(picture, std::clamp(budget - fixed - puzzle - z(200), least, most));
    placeImage(out, *media, picture, kTextWidth, height, st.title, z(200));
    fixed += height + z(200);
  }
  if (!figure.rel.empty()) {
    placeImage(out, *media, figure, kTextWidth, std::max(z(kPictureMin), budget - fixed - z(200)), st.typeName, z(200));
  } else {
    int percent = kScales[std::size(kScales) - 1];
    for (const int p : kScales)
      if (fixed + puzzleHeight(show, z(p)) <= budget) {
        percent = p;
        break;
      }
    puzzle(out, show, z(percent));
  }
  if (lock)
    lockBlock(out, *st.lock, compact ? kCompact : 100, media);
  else
    paragraph(out, z(120), kCenter, "התשובה: ________________________", z(28), false, kDarkBlue);
}

void stationPage(std::string &out, const Station &st) { stationPage(out, st, st.show, "", false); }

std::string stationPage(const Station &st) {
  std::string out;
  stationPage(out, st);
  return out;
}

void puzzlePagesSection(std::string &out, const Kit &kit) { puzzlePagesSection(out, kit, setOf(kit, -1), false); }

void puzzlePagesSection(std::string &out, const Kit &kit, const TeamSet &set, bool two) {
  puzzlePagesSection(out, kit, set, two, nullptr);
}

void puzzlePagesSection(std::string &out, const Kit &kit, const TeamSet &set, bool two, Media *media) {
  teamMark(out, set.name);
  heading(out, kit.title);
  sub(out, kitText("escapeRoom"));
  const int others = (set.name.empty() ? 0 : lineHeight(20) + 80) + textHeight(kit.title, 40, 160) + lineHeight(24) +
                     200 + (kit.goal.empty() ? 0 : textHeight(kit.goal, 26, 200)) + lineHeight(28) + 120;
  if (!kit.story.empty()) story(out, kit.story, kPageBudget - others);
  if (!kit.goal.empty()) paragraph(out, 200, kCenter, kit.goal, 26, true, kDarkBlue);
  paragraph(out, 120, kCenter, kitText("timer", {{"minutes", std::to_string(kit.minutes)}}), 28, true, kGold);

  for (size_t i = 0; i < set.order.size(); ++i) {
    // a team's page lists a choice's options in the team's own order
    Station mine;
    const Station *own = set.order[i];
    if (set.team >= 0 && own->lock && own->lock->kind == "choice") {
      mine = *own;
      mine.lock->options = choicesOf(kit, static_cast<size_t>(set.team), own->n);
      own = &mine;
    }
    const Station &st = *own;
    const Show &show = *set.shows[i];
    if (!two) {
      out += kPageBreak;
      stationPage(out, st, show, set.name, false, media, kit.stations.size());
      continue;
    }
    const bool second = i % 2 == 1;
    if (!second) {
      out += kPageBreak;
      out += kHalvesStart;
    }
    out += kHalfStart;
    if (second) out += kCutEdge;
    out += "<w:vAlign w:val=\"top\"/></w:tcPr>";
    std::string half;
    stationPage(half, st, show, set.name, true, media, kit.stations.size());
    withTableWidths(half);
    out += half;
    out += kHalfEnd;
    if (second || i + 1 == set.order.size()) out += "</w:tbl>";
  }

  if (kit.final) {
    out += kPageBreak;
    teamMark(out, set.name);
    heading(out, kitText("final"));
    body(out, kitText("finalHow"));
    if (!kit.final->clue.empty())
      paragraph(out, 200, kCenter, kitText("clue", {{"clue", kit.final->clue}}), 26, true, kDarkBlue);
    // A box for each letter, in the words of the final word when they hold exactly its letters. The
    // boxes hold a no-break space: an empty cell would be only as tall as a default line, too small
    // to write a letter in.
    std::vector<Row> words;
    size_t letters = 0;
    for (const std::string_view word : splitWords(kit.final->word)) {
      words.emplace_back(characters(word).size(), "\u00A0");
      letters += words.back().size();
    }
    if (letters != kit.final->letters.size()) words.assign(1, Row(kit.final->letters.size(), "\u00A0"));
    boxRows(out, words, kBox, kGap, 60, 160);
  }
}

} // namespace word
