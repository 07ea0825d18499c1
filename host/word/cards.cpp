// The cut-out material of the Word kit: the key cards that decode the cipher stations, the hint
// cards, the envelope labels with the secret-letter cards, and the diploma.
#include "blocks.h"
#include "document.h"

namespace word {

namespace {

// The 22 regular letters in alphabet order, in two halves of eleven, and their gematria values.
constexpr std::string_view kFirstHalf[] = {"א", "ב", "ג", "ד", "ה", "ו", "ז", "ח", "ט", "י", "כ"};
constexpr std::string_view kSecondHalf[] = {"ל", "מ", "נ", "ס", "ע", "פ", "צ", "ק", "ר", "ש", "ת"};
constexpr int kGematria[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400};

const std::vector<int> kKeyColumns(11, 900);

Row letters(const std::string_view (&half)[11], bool reversed = false) {
  Row row;
  for (size_t i = 0; i < 11; ++i) row.emplace_back(half[reversed ? 10 - i : i]);
  return row;
}

Row values(size_t from, bool gematria) {
  Row row;
  for (size_t i = from; i < from + 11; ++i) row.push_back(std::to_string(gematria ? kGematria[i] : i + 1));
  return row;
}

// Cards fill the rows in order, the first of a row in its rightmost column; the last row is
// completed with empty cells.
void cards(std::string &out, std::vector<std::string> list, size_t perRow, int width, int size) {
  if (list.empty()) return;
  while (list.size() % perRow != 0) list.emplace_back();
  std::vector<Row> rows;
  for (size_t i = 0; i < list.size(); i += perRow)
    rows.emplace_back(std::make_move_iterator(list.begin() + i), std::make_move_iterator(list.begin() + i + perRow));
  table(out, std::vector<int>(perRow, width), rows, false, size, true);
}

} // namespace

void keyCardsSection(std::string &out, const Keys &keys) {
  heading(out, "כרטיסי מפתח");
  if (keys.atbash) {
    label(out, "צופן אתב\"ש");
    table(out, kKeyColumns, {letters(kFirstHalf), Row(11, "↕"), letters(kSecondHalf, true)}, false, 30, true);
    spacer(out, 200, kStart);
  }
  if (keys.numbers) {
    label(out, "צופן מספרים");
    table(out, kKeyColumns, {letters(kFirstHalf), values(0, false), letters(kSecondHalf), values(11, false)}, false, 26,
          true);
    spacer(out, 200, kStart);
  }
  if (keys.gematria) {
    label(out, "גימטריה");
    table(out, kKeyColumns, {letters(kFirstHalf), values(0, true), letters(kSecondHalf), values(11, true)}, false, 26,
          true);
  }
}

void hintCardsSection(std::string &out, const Kit &kit) {
  heading(out, "כרטיסי רמזים");
  small(out, "גוזרים, ונותנים כרטיס כשהמשתתפים מבקשים עזרה.");
  std::vector<std::string> list;
  for (const Station &st : kit.stations)
    for (size_t i = 0; i < st.hints.size(); ++i)
      list.push_back("תחנה " + std::to_string(st.n) + " · רמז " + std::to_string(i + 1) + "\n" + st.hints[i]);
  cards(out, std::move(list), 2, 4953, 22);
}

void labelsSection(std::string &out, const Kit &kit) {
  heading(out, "תוויות למעטפות");
  std::vector<std::string> list;
  for (const Station &st : kit.stations) {
    std::string text = "תחנה " + std::to_string(st.n) + "\n" + st.title;
    if (st.n >= 2) text += "\nנפתחת רק אחרי תחנה " + std::to_string(st.n - 1);
    list.push_back(std::move(text));
  }
  cards(out, std::move(list), 2, 4953, 30);

  if (!kit.final) return;
  spacer(out, 200, kStart);
  label(out, "כרטיסי האותיות הסודיות (אחד בכל מעטפה)");
  std::vector<std::string> letterCards;
  for (const Station &st : kit.stations) {
    if (st.piece.empty()) continue;
    std::string text = "תחנה " + std::to_string(st.n) + "\n";
    for (size_t i = 0; i < st.piece.size(); ++i) {
      if (i > 0) text += ' ';
      text += st.piece[i];
    }
    letterCards.push_back(std::move(text));
  }
  cards(out, std::move(letterCards), 4, 2476, 40);
}

void diplomaSection(std::string &out, const Kit &kit) {
  spacer(out, 1400, kCenter);
  paragraph(out, 200, kCenter, "🏆", 96, false, kGold);
  paragraph(out, 200, kCenter, "ברחתם!", 80, true, kDarkBlue);
  paragraph(out, 400, kCenter, "תעודת הצטיינות", 36, true, kGold);
  paragraph(out, 300, kCenter, "מוענקת ל: ______________________", 32, false, kDarkBlue);
  paragraph(out, 200, kCenter, "על פתרון חדר הבריחה \"" + kit.title + "\"", 30, false, kDarkBlue);
  paragraph(out, 400, kCenter, "בזמן: ______ דקות", 30, false, kDarkBlue);
  paragraph(out, 200, kCenter, kit.message, 28, true, kGold);
}

} // namespace word
