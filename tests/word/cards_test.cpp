// The cut-out sections: key cards, hint cards, envelope labels with the secret-letter cards, and
// the diploma.
#include <gtest/gtest.h>

#include "support.h"
#include "word/document.h"

using namespace wordtest;
using Cells = std::vector<std::vector<std::string>>;

namespace {

std::vector<Item> keyCards(Keys keys) {
  std::string out;
  word::keyCardsSection(out, keys);
  return items(out);
}

// The pointer type also picks the overload: labelsSection, for one, has a longer form that takes a
// team's set as well. A lambda without captures converts to this type too.
std::vector<Item> section(const Kit &kit, void (*write)(std::string &, const Kit &)) {
  std::string out;
  write(out, kit);
  return items(out);
}

// Stations are numbered from 1, so station n sits at index n - 1. They start without hints,
// letters or a final word, and each test adds only what it is about.
Kit kitWith(size_t stations) {
  Kit kit;
  kit.title = "חדר";
  for (size_t i = 1; i <= stations; ++i) {
    Station st;
    st.n = static_cast<int64_t>(i);
    st.title = "תחנה מספר " + std::to_string(i);
    kit.stations.push_back(st);
  }
  return kit;
}

// The 22 letters of the alphabet in two halves of 11, one for each letter row of a key table.
const std::vector<std::string> kFirst = {"א", "ב", "ג", "ד", "ה", "ו", "ז", "ח", "ט", "י", "כ"};
const std::vector<std::string> kSecond = {"ל", "מ", "נ", "ס", "ע", "פ", "צ", "ק", "ר", "ש", "ת"};

std::vector<std::string> numbers(std::vector<int> values) {
  std::vector<std::string> out;
  for (int v : values) out.push_back(std::to_string(v));
  return out;
}

} // namespace

TEST(KeyCards, OnlyAtbash) {
  const auto list = keyCards({.atbash = true});
  EXPECT_EQ(outline(list), (std::vector<std::string>{"כרטיסי מפתח", "גוזרים ושמים במעטפה של התחנה שצריכה אותם",
                                                     "צופן אתב\"ש", "[table]", ""}));
  const Table &t = list[3].table;
  EXPECT_EQ(t.widths, std::vector<int>(11, 900));
  // The second half backwards: the first letter pairs with the last, the second with the one
  // before it, so the letter at place i of 22 meets the one at place 23 - i. Eleven columns
  // therefore show the whole cipher.
  const std::vector<std::string> partners = {"ת", "ש", "ר", "ק", "צ", "פ", "ע", "ס", "נ", "מ", "ל"};
  EXPECT_EQ(t.cells, (Cells{kFirst, std::vector<std::string>(11, "↕"), partners}));
  EXPECT_EQ(sizes(t.xml)[0], 30);
  EXPECT_EQ(spacingAfter(list[4]), "200");
}

TEST(KeyCards, AllThreeKeys) {
  const auto list = keyCards({.atbash = true, .numbers = true, .gematria = true});
  // The spacer belongs to the key before it, not to the gap between two keys: the first two keys
  // end with one even when printed alone, and gematria, the last, has none.
  EXPECT_EQ(outline(list),
            (std::vector<std::string>{"כרטיסי מפתח", "גוזרים ושמים במעטפה של התחנה שצריכה אותם", "צופן אתב\"ש",
                                      "[table]", "", "צופן מספרים", "[table]", "", "גימטריה", "[table]"}));
  EXPECT_EQ(list[6].table.cells, (Cells{kFirst, numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), kSecond,
                                        numbers({12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22})}));
  // The values part from plain numbering at the eleventh letter, which is 20 and not 11. From
  // there they go up by tens to 100 and by hundreds to 400.
  EXPECT_EQ(list[9].table.cells, (Cells{kFirst, numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20}), kSecond,
                                        numbers({30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400})}));
  EXPECT_EQ(sizes(list[6].table.xml)[0], 26);
  EXPECT_EQ(sizes(list[9].table.xml)[0], 26);
  EXPECT_EQ(outline(keyCards({.numbers = true})),
            (std::vector<std::string>{"כרטיסי מפתח", "גוזרים ושמים במעטפה של התחנה שצריכה אותם", "צופן מספרים",
                                      "[table]", ""}));
}

TEST(HintCards, TwoToARow) {
  Kit kit = kitWith(3);
  // Station 2 stays without hints and gets no card. Cards run on from station to station, while
  // the hint number starts again at 1 in each.
  kit.stations[0].hints = {"ראשון", "שני"};
  kit.stations[2].hints = {"שלישי"};
  auto list = section(kit, word::hintCardsSection);
  EXPECT_EQ(outline(list),
            (std::vector<std::string>{"כרטיסי רמזים", "גוזרים לאורך הקווים, ונותנים כרטיס כשהמשתתפים מבקשים עזרה",
                                      "[table]"}));
  const Table &t = list[2].table;
  EXPECT_EQ(t.widths, (std::vector<int>{4953, 4953}));
  // Three cards in rows of two leave one place over, which is filled with an empty cell so that
  // the row keeps both columns.
  EXPECT_EQ(t.cells, (Cells{{"תחנה 1 · רמז 1\nראשון", "תחנה 1 · רמז 2\nשני"}, {"תחנה 3 · רמז 1\nשלישי", ""}}));
  EXPECT_EQ(count(t.xml, "<w:p>"), 7u); // two paragraphs a card, one in the empty cell
  EXPECT_EQ(sizes(t.xml)[0], 22);

  kit.stations[2].hints = {"שורה\nועוד שורה"}; // a hint with a line feed: a card of three paragraphs
  EXPECT_EQ(section(kit, word::hintCardsSection)[2].table.cells[1][0], "תחנה 3 · רמז 1\nשורה\nועוד שורה");

  for (auto &st : kit.stations) st.hints.clear(); // no hints at all: the heading and the note
  EXPECT_EQ(section(kit, word::hintCardsSection).size(), 2u);
}

TEST(Labels, EnvelopeLabels) {
  const auto list = section(kitWith(5), word::labelsSection);
  EXPECT_EQ(outline(list), (std::vector<std::string>{"תוויות למעטפות", "מדביקים על המעטפה או הקופסה של כל תחנה",
                                                     "[table]"})); // no final word
  const Table &t = list[2].table;
  EXPECT_EQ(t.widths, (std::vector<int>{4953, 4953}));
  // Five labels, two to a row, round up to three rows.
  ASSERT_EQ(t.cells.size(), 3u);
  EXPECT_EQ(t.cells[0][0], "תחנה 1\nתחנה מספר 1\nפותחים בהתחלה");
  // The first label says to open at the start; each later one names the station before it, so
  // label 4 waits for station 3.
  EXPECT_EQ(t.cells[1][1], "תחנה 4\nתחנה מספר 4\nפותחים רק אחרי תחנה 3");
  EXPECT_EQ(t.cells[2], (std::vector<std::string>{"תחנה 5\nתחנה מספר 5\nפותחים רק אחרי תחנה 4", ""}));
  EXPECT_EQ(sizes(t.xml)[0], 30);
}

TEST(Labels, SecretLetterCards) {
  Kit kit = kitWith(6);
  // Station 3 has no letter and so no card, and station 2 has two, which share one card with a
  // space between them. Six stations thus give five cards: a row of four, then one card and three
  // empty cells.
  const std::vector<std::vector<std::string>> pieces = {{"נ"}, {"ס", "ג"}, {}, {"ד"}, {"ו"}, {"ל"}};
  for (size_t i = 0; i < 6; ++i) kit.stations[i].piece = pieces[i];
  // The heading and table of the letter cards appear once the kit has a final word; the kit in the
  // test above has none.
  kit.final = Final{{"נ", "ס", "ג", "ד", "ו", "ל"}, "נס גדול", ""};
  const auto list = section(kit, word::labelsSection);
  EXPECT_EQ(outline(list),
            (std::vector<std::string>{"תוויות למעטפות", "מדביקים על המעטפה או הקופסה של כל תחנה", "[table]", "",
                                      "כרטיסי האותיות הסודיות", "שמים בכל מעטפה את הכרטיס שלה", "[table]"}));
  EXPECT_EQ(spacingAfter(list[3]), "200");
  const Table &t = list[6].table;
  EXPECT_EQ(t.widths, std::vector<int>(4, 2476));
  EXPECT_EQ(t.cells, (Cells{{"תחנה 1 · אות סודית\nנ", "תחנה 2 · אות סודית\nס ג", "תחנה 4 · אות סודית\nד",
                             "תחנה 5 · אות סודית\nו"},
                            {"תחנה 6 · אות סודית\nל", "", "", ""}}));
  EXPECT_EQ(sizes(t.xml)[0], 18); // the label small, the letters large
  EXPECT_EQ(sizes(t.xml)[1], 40);
  // One bold run for each of the five cards, and none in the three empty cells.
  EXPECT_EQ(count(t.xml, "<w:b/>"), 5u);
}

TEST(Diploma, EightCentredParagraphs) {
  Kit kit = kitWith(1);
  kit.title = "החדר \"הגדול\" & <שלנו>";
  kit.message = "כל הכבוד!";
  // The lambda gives diplomaSection the two-argument shape that section expects.
  const auto list = section(kit, [](std::string &out, const Kit &k) { word::diplomaSection(out, k); });
  EXPECT_EQ(outline(list), (std::vector<std::string>{
                               "", "🏆", "ברחתם!", "תעודת הצטיינות", "מוענקת ל: ______________________",
                               "על פתרון חדר הבריחה \"החדר \"הגדול\" & <שלנו>\"", "בזמן: ______ דקות", "כל הכבוד!"}));
  // The outline above compares text with its entities read back, so the raw XML is checked as
  // well: quotes, ampersand and angle brackets from the title must be escaped in it.
  EXPECT_EQ(count(list[5].xml, "על פתרון חדר הבריחה &#34;החדר &#34;הגדול&#34; &amp; &lt;שלנו&gt;&#34;"), 1u);
  // One row for each paragraph after the opening spacer, which is checked apart because it has no
  // run. Row i therefore describes list[i + 1].
  const struct {
    int size;
    bool bold;
    std::string color, after;
  } rows[] = {{96, false, "B98318", "200"}, {80, true, "0B1D49", "200"},  {36, true, "B98318", "400"},
              {32, false, "0B1D49", "300"}, {30, false, "0B1D49", "200"}, {30, false, "0B1D49", "400"},
              {28, true, "B98318", "200"}};
  EXPECT_EQ(spacingAfter(list[0]), "1400");
  EXPECT_EQ(count(list[0].xml, "<w:r>"), 0u);
  for (size_t i = 0; i < 7; ++i) {
    const Item &p = list[i + 1];
    // Comparing with a list of one size also proves that the paragraph is a single run.
    EXPECT_EQ(sizes(p.xml), std::vector<int>{rows[i].size}) << p.text;
    EXPECT_EQ(count(p.xml, "<w:b/>"), rows[i].bold ? 1u : 0u) << p.text;
    EXPECT_EQ(count(p.xml, rows[i].color), 1u) << p.text;
    EXPECT_EQ(spacingAfter(p), rows[i].after) << p.text;
  }
  for (const Item &p : list) EXPECT_EQ(count(p.xml, R"(<w:jc w:val="center"/>)"), 1u);
}
