// The cut-out material of the Word kit: the key cards that decode the cipher stations, the hint
// cards, the envelope labels with the secret-letter cards, and the diploma.
#include <algorithm>

#include "blocks.h"
#include "document.h"
#include "kit_texts.h"
#include "media.h"

namespace word {

namespace {

// The 22 regular letters in alphabet order (from the kit texts table), in two halves of eleven, and
// their gematria values.
const std::vector<std::string> &alphabet() {
  static const std::vector<std::string> letters = [] {
    std::vector<std::string> out = characters(kitAlphabet());
    out.resize(22);
    return out;
  }();
  return letters;
}

int64_t gematria(size_t i) {
  static const std::vector<int64_t> values = kitGematria();
  return i < values.size() ? values[i] : 0;
}

const std::vector<int> kKeyColumns(11, 900);

// The eleven letters from `from` (0 or 11), or backwards.
Row letters(size_t from, bool reversed = false) {
  Row row;
  for (size_t i = 0; i < 11; ++i) row.push_back(alphabet()[from + (reversed ? 10 - i : i)]);
  return row;
}

Row values(size_t from, bool gematria) {
  Row row;
  for (size_t i = from; i < from + 11; ++i)
    row.push_back(std::to_string(gematria ? word::gematria(i) : static_cast<int64_t>(i + 1)));
  return row;
}

// Cards fill the rows in order, the first of a row in its rightmost column; the last row is
// completed with empty cells.
void cards(std::string &out, std::vector<std::string> list, size_t perRow, int width, int size, int labelSize = 0) {
  if (list.empty()) return;
  while (list.size() % perRow != 0) list.emplace_back();
  std::vector<Row> rows;
  for (size_t i = 0; i < list.size(); i += perRow)
    rows.emplace_back(std::make_move_iterator(list.begin() + i), std::make_move_iterator(list.begin() + i + perRow));
  table(out, std::vector<int>(perRow, width), rows, false, size, true, labelSize);
}

// A card of a team's set carries the team's name: cut out, it may go astray.
std::string withTeam(std::string text, const TeamSet &set) {
  if (!set.name.empty()) text += "\n" + set.name;
  return text;
}

// Cards to a row, the width of each and their text size: a compact kit packs more to a row.
struct Layout {
  size_t perRow;
  int width, size;
};
Layout layout(bool two, Layout full, Layout compact) { return two ? compact : full; }

void teamMark(std::string &out, std::string_view team) {
  if (!team.empty()) paragraph(out, 80, kStart, team, 20, true, kGrey);
}

} // namespace

void keyCardsSection(std::string &out, const Keys &keys, std::string_view team) {
  keyCardsSection(out, keys, team, {}, nullptr);
}

void keyCardsSection(std::string &out, const Keys &keys, std::string_view team,
                     const std::map<std::string, Figure> &figures, Media *media) {
  teamMark(out, team);
  heading(out, kitText("keysTitle"));
  small(out, kitText("keysTag"));
  if (keys.atbash) {
    label(out, kitText("keyNames", "atbash"));
    table(out, kKeyColumns, {letters(0), Row(11, "↕"), letters(11, true)}, false, 30, true);
    spacer(out, 200, kStart);
  }
  if (keys.numbers) {
    label(out, kitText("keyNames", "numbers"));
    table(out, kKeyColumns, {letters(0), values(0, false), letters(11), values(11, false)}, false, 26, true);
    spacer(out, 200, kStart);
  }
  if (keys.gematria) {
    label(out, kitText("keyNames", "gematria"));
    table(out, kKeyColumns, {letters(0), values(0, true), letters(11), values(11, true)}, false, 26, true);
  }
  // the key cards drawn as pictures, each under its name, at the size the page prints them
  bool first = !needsKeyCards(keys);
  std::vector<std::pair<const std::string *, const Figure *>> drawn;
  for (const auto &[kind, figure] : figures) drawn.emplace_back(&kind, &figure);
  std::stable_sort(drawn.begin(), drawn.end(),
                   [](const auto &a, const auto &b) { return a.second->order < b.second->order; });
  for (const auto &[kindOf, figureOf] : drawn) {
    const std::string &kind = *kindOf;
    const Figure &figure = *figureOf;
    std::string bytes;
    int64_t w = 0, h = 0;
    if (!media || figure.mm.size() != 2 || !figurePng(figure, bytes, w, h)) continue;
    const std::string rel = embed(*media, figure.png, std::move(bytes));
    if (rel.empty()) continue;
    if (!first) spacer(out, 200, kStart);
    first = false;
    std::string name = kitText("keyNames", kind);
    if (name.empty()) name = kind;
    // the name stays on the page of its card
    std::string heading = label(name);
    heading.insert(heading.find("<w:pPr>") + 7, "<w:keepNext/>");
    out += heading;
    int64_t cx = 0, cy = 0; // in micrometres
    const double width = figure.mm[0] * 1000, height = figure.mm[1] * 1000;
    fitWithin(width, height, std::min(width, kTextWidth * 25400.0 / 1440), height, cx, cy);
    pictureParagraph(out, *media, rel, cx * kEmuPerMm / 1000, cy * kEmuPerMm / 1000, name, 120);
  }
}

void hintCardsSection(std::string &out, const Kit &kit) { hintCardsSection(out, kit, setOf(kit, -1), false); }

void hintCardsSection(std::string &out, const Kit &, const TeamSet &set, bool two) {
  teamMark(out, set.name);
  heading(out, kitText("hintsTitle"));
  small(out, kitText("hintsTag"));
  std::vector<std::string> list;
  for (const Station *st : set.order)
    for (size_t i = 0; i < st->hints.size(); ++i)
      list.push_back(withTeam(kitText("hintCard", {{"n", std::to_string(st->n)}, {"k", std::to_string(i + 1)}}) + "\n" +
                                  st->hints[i],
                              set));
  const Layout l = layout(two, {2, 4953, 22}, {3, 3302, 18});
  cards(out, std::move(list), l.perRow, l.width, l.size);
}

void nextCardsSection(std::string &out, const Kit &, const TeamSet &set, bool two) {
  std::vector<std::string> list;
  for (size_t i = 0; i < set.order.size(); ++i) {
    if (set.lines[i].empty()) continue;
    list.push_back(withTeam(
        kitText("afterStation", {{"n", std::to_string(set.order[i]->n)}}) + "\n" + std::string(set.lines[i]), set));
  }
  if (list.empty()) return;
  teamMark(out, set.name);
  heading(out, kitText("nextTitle"));
  small(out, kitText("nextTag"));
  const Layout l = layout(two, {2, 4953, 22}, {3, 3302, 18});
  cards(out, std::move(list), l.perRow, l.width, l.size);
}

void labelsSection(std::string &out, const Kit &kit) { labelsSection(out, kit, setOf(kit, -1), false); }

void labelsSection(std::string &out, const Kit &kit, const TeamSet &set, bool two) {
  teamMark(out, set.name);
  heading(out, kitText("labelsTitle"));
  small(out, kitText("labelsTag"));
  std::vector<std::string> list;
  for (size_t i = 0; i < set.order.size(); ++i) {
    const Station *st = set.order[i];
    std::string text = kitText("station", {{"n", std::to_string(st->n)}}) + "\n" + st->title;
    // every envelope but the first of the route waits for the station before it
    const int64_t after = set.after[i];
    text += "\n" + (after < 1 ? kitText("opensFirst") : kitText("opensAfter", {{"n", std::to_string(after)}}));
    list.push_back(withTeam(std::move(text), set));
  }
  const Layout l = layout(two, {2, 4953, 30}, {3, 3302, 22});
  cards(out, std::move(list), l.perRow, l.width, l.size);

  if (!kit.final) return;
  spacer(out, 200, kStart);
  label(out, kitText("lettersTitle"));
  small(out, kitText("lettersTag"));
  std::vector<std::string> letterCards;
  for (const Station *st : set.order) {
    if (st->piece.empty()) continue;
    std::string text = kitText("letterCard", {{"n", std::to_string(st->n)}}) + "\n";
    for (size_t i = 0; i < st->piece.size(); ++i) {
      if (i > 0) text += ' ';
      text += st->piece[i];
    }
    letterCards.push_back(withTeam(std::move(text), set));
  }
  const Layout l2 = layout(two, {4, 2476, 40}, {6, 1651, 30});
  cards(out, std::move(letterCards), l2.perRow, l2.width, l2.size, two ? 14 : 18); // the label small, as printed
}

void diplomaSection(std::string &out, const Kit &kit, std::string_view team) {
  teamMark(out, team);
  spacer(out, 1400, kCenter);
  paragraph(out, 200, kCenter, "🏆", 96, false, kGold);
  paragraph(out, 200, kCenter, kitText("diplomaTitle"), 80, true, kDarkBlue);
  paragraph(out, 400, kCenter, kitText("diplomaSub"), 36, true, kGold);
  paragraph(out, 300, kCenter, "מוענקת ל: ______________________", 32, false, kDarkBlue);
  paragraph(out, 200, kCenter, "על פתרון חדר הבריחה \"" + kit.title + "\"", 30, false, kDarkBlue);
  paragraph(out, 400, kCenter, "בזמן: ______ דקות", 30, false, kDarkBlue);
  paragraph(out, 200, kCenter, kit.message, 28, true, kGold);
}

} // namespace word
