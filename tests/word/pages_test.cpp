// The puzzle pages: the opening page, each kind of station page, and the final-riddle page.
#include <gtest/gtest.h>

#include "support.h"
#include "word/document.h"

using namespace wordtest;

namespace {

Station base(const std::string &kind) {
  Station st;
  st.n = 4;
  st.typeName = "שם הסוג";
  st.icon = "🔠";
  st.title = "הכותרת";
  st.how = "ההוראה";
  st.show.kind = kind;
  return st;
}

std::vector<Item> page(const Station &st) { return items(word::stationPage(st)); }

std::vector<Item> pagesOf(const Kit &kit) {
  std::string out;
  word::puzzlePagesSection(out, kit);
  return items(out);
}

const std::string kAnswerLine = "התשובה: ________________________";

Grid grid(int64_t size) {
  Grid g;
  g.size = size;
  const std::string names = "אבגדהוזחטיכלמנ";
  for (int64_t c = 0; c < size; ++c) g.cols.push_back(names.substr(2 * c, 2));
  for (int64_t r = 0; r < size; ++r) g.cells.push_back(std::vector<std::string>(size, r % 2 ? "ש" : "מ"));
  g.coords = {"א1", "ג4"};
  return g;
}

} // namespace

TEST(StationPage, WithoutAPuzzleBody) {
  // a question (kind "none") with no clue: number, title, type line, instruction, answer line
  Station st = base("none");
  auto list = page(st);
  EXPECT_EQ(outline(list), (std::vector<std::string>{"תחנה 4", "הכותרת", "🔠 שם הסוג", "ההוראה", kAnswerLine}));
  EXPECT_EQ(spacingAfter(list[0]), "40");
  EXPECT_EQ(sizes(list[0].xml)[0], 22);
  EXPECT_EQ(count(list[0].xml, "B98318"), 1u);
  EXPECT_EQ(sizes(list[4].xml)[0], 28);
  EXPECT_EQ(count(list[4].xml, "<w:b/>"), 0u);

  // a gematria station likewise; only its clue stands between the instruction and the answer line
  st.clue = "איך קוראים לחג?";
  list = page(st);
  EXPECT_EQ(outline(list),
            (std::vector<std::string>{"תחנה 4", "הכותרת", "🔠 שם הסוג", "ההוראה", "איך קוראים לחג?", kAnswerLine}));
  EXPECT_EQ(spacingAfter(list[4]), "240");
  EXPECT_EQ(sizes(list[4].xml)[0], 28);
  EXPECT_EQ(count(list[4].xml, "<w:b/>"), 1u);

  // a grid station without its grid cannot be drawn: the page goes without it
  EXPECT_EQ(outline(page(base("grid"))).size(), 5u);
}

TEST(StationPage, TextPuzzles) {
  Station cipher = base("cipher");
  cipher.show.text = "ול ביט";
  auto list = page(cipher);
  EXPECT_EQ(list[4].text, "ול ביט");
  EXPECT_EQ(sizes(list[4].xml)[0], 56);
  EXPECT_EQ(spacingAfter(list[4]), "240");

  Station mirror = base("mirror");
  mirror.show.text = "שלום עולם";
  mirror.show.reversed = "םלוע םולש";
  list = page(mirror);
  EXPECT_EQ(outline(list)[4], "םלוע םולש");
  EXPECT_EQ(sizes(list[4].xml)[0], 52);
  // the players' page carries no note for the organizer (the guide says how the file writes it)
  EXPECT_EQ(list.size(), 6u);

  // two words: the two number groups with the slash between them; the numbers of one word are
  // held together by no-break spaces so a long message wraps only between words
  Station numbers = base("numbers");
  numbers.show.groups = {{13, 6, 4}, {1, 2}};
  list = page(numbers);
  EXPECT_EQ(list[4].text, "13\u00A0·\u00A06\u00A0·\u00A04   /   1\u00A0·\u00A02");
  EXPECT_EQ(sizes(list[4].xml)[0], 40);
  EXPECT_EQ(list.size(), 6u);
}

TEST(StationPage, ShiftCipherWithItsWheelSetting) {
  Station shift = base("shift");
  shift.show.text = "רנ בעפ";
  shift.show.line = "המפתח: 3. שימו את ה-א של הגלגל הקטן מול ה-ד של הגלגל הגדול.";
  const auto list = page(shift);
  EXPECT_EQ(list[4].text, "רנ בעפ");
  EXPECT_EQ(sizes(list[4].xml)[0], 56);
  EXPECT_EQ(list[5].text, shift.show.line);
  EXPECT_EQ(spacingAfter(list[5]), "240");
  EXPECT_EQ(list.size(), 7u);
}

TEST(StationPage, ScrambleWordsStayWholeWithAGapBetweenThem) {
  Station st = base("scramble");
  st.show.text = " מכבים\u00A0 גיבורים ";
  const auto list = page(st);
  EXPECT_EQ(outline(list),
            (std::vector<std::string>{"תחנה 4", "הכותרת", "🔠 שם הסוג", "ההוראה", "[table]", "", kAnswerLine}));
  std::vector<int> widths(5, 780);
  widths.push_back(390);
  widths.insert(widths.end(), 7, 780);
  EXPECT_EQ(list[4].table.widths, widths);
  EXPECT_EQ(list[4].table.cells,
            (std::vector<std::vector<std::string>>{{"מ", "כ", "ב", "י", "ם", "", "ג", "י", "ב", "ו", "ר", "י", "ם"}}));
  EXPECT_EQ(sizes(list[4].table.xml), std::vector<int>(12, 44));
  EXPECT_EQ(spacingAfter(list[5]), "160");
}

TEST(StationPage, LetterGrid) {
  const struct {
    int64_t size;
    int width;
  } cases[] = {{3, 640}, {6, 640}, {7, 520}, {8, 520}, {14, 520}};
  for (const auto &c : cases) {
    Station st = base("grid");
    st.show.grid = grid(c.size);
    const auto list = page(st);
    ASSERT_EQ(outline(list), (std::vector<std::string>{"תחנה 4", "הכותרת", "🔠 שם הסוג", "ההוראה", "[table]", "",
                                                       "המשבצות:", "א1\u00A0\u00A0·\u00A0\u00A0ג4", kAnswerLine}));
    const Table &t = list[4].table;
    EXPECT_EQ(t.widths, std::vector<int>(c.size + 1, c.width)) << c.size;
    ASSERT_EQ(t.cells.size(), size_t(c.size + 1));
    EXPECT_EQ(t.cells[0][0], "");
    EXPECT_EQ(t.cells[0][1], "א");
    EXPECT_EQ(t.cells[0].size(), size_t(c.size + 1));
    for (int64_t r = 1; r <= c.size; ++r) {
      EXPECT_EQ(t.cells[r][0], std::to_string(r));
      EXPECT_EQ(t.cells[r][1], r % 2 ? "מ" : "ש");
    }
    EXPECT_EQ(count(t.xml, "<w:tblHeader/>"), 0u); // the column names are styled like any row
    EXPECT_EQ(sizes(t.xml)[0], 30);
    EXPECT_EQ(sizes(list[7].xml)[0], 32);
  }
  // the coordinates of one word are held together; a slash stands between words
  const struct {
    std::vector<std::string> coords;
    std::vector<int64_t> breaks;
    std::string text;
  } words[] = {
      {{"ד3", "ו1", "ה3", "ב3", "ה2", "ב2"}, {3}, "ד3  ·  ו1  ·  ה3   /   ב3  ·  ה2  ·  ב2"},
      {{"א1", "ב2", "ג3"}, {1, 2}, "א1   /   ב2   /   ג3"},
      {{"א1", "ב2"}, {}, "א1  ·  ב2"},
      {{"א1"}, {}, "א1"},
  };
  for (const auto &w : words) {
    Station st = base("grid");
    st.show.grid = grid(6);
    st.show.grid->coords = w.coords;
    st.show.grid->breaks = w.breaks;
    std::string text = page(st)[7].text;
    for (size_t at; (at = text.find("\u00A0")) != std::string::npos;) text.replace(at, 2, " ");
    EXPECT_EQ(text, w.text);
    EXPECT_EQ(count(page(st)[7].text, " ·"), 0u); // never a breaking space inside a word
  }

  // column names beyond the grid's size have no column and are left out
  Station st = base("grid");
  st.show.grid = grid(3);
  st.show.grid->cols.push_back("ד");
  EXPECT_EQ(page(st)[4].table.cells[0], (std::vector<std::string>{"", "א", "ב", "ג"}));
}

// A page holds its puzzle at full size while it fits; the longest texts the host accepts shrink
// the puzzle (never the texts around it) so that the page stays one sheet.
TEST(StationPage, LongContentShrinksThePuzzleToKeepOnePage) {
  const std::string clue(600, 'x'), title(80, 'y'), how(300, 'z');
  const auto puzzleSize = [](const std::vector<Item> &list, size_t at) { return sizes(list[at].xml)[0]; };
  const struct {
    std::string kind;
    bool full; // clue, title and instruction at their limits
    size_t at; // the puzzle's item
    int size;  // its full text size
  } cases[] = {
      {"grid", false, 4, 30},   {"grid", true, 5, 30},      {"numbers", false, 4, 40},
      {"numbers", true, 5, 40}, {"scramble", false, 4, 44}, {"scramble", true, 5, 44},
  };
  for (const auto &c : cases) {
    Station st = base(c.kind);
    if (c.full) {
      st.clue = clue;
      st.title = title;
      st.how = how;
    }
    st.show.grid = grid(14);
    st.show.grid->coords.assign(40, "ג12");
    for (int w = 0; w < 40; ++w) st.show.groups.push_back({22, 21, 20});
    st.show.text = "אבגדה אבגדה אבגדה אבגדה אבגדה אבגדה";
    const auto list = page(st);
    if (c.full && c.kind != "scramble") // a scramble of 30 letters fits beside any text
      EXPECT_LT(puzzleSize(list, c.at), c.size) << c.kind;
    else
      EXPECT_EQ(puzzleSize(list, c.at), c.size) << c.kind << c.full;
    EXPECT_EQ(sizes(list[1].xml)[0], 40); // the title keeps its size
  }
}

TEST(PuzzlePages, OpeningPage) {
  Kit kit;
  kit.title = "החדר";
  kit.minutes = 45;
  kit.stations = {base("none")};
  auto list = pagesOf(kit);
  EXPECT_EQ(outline({list.begin(), list.begin() + 4}),
            (std::vector<std::string>{"החדר", "חדר בריחה", "⏱ יש לכם 45 דקות. בהצלחה!", "[break]"}));
  EXPECT_EQ(sizes(list[2].xml)[0], 28);

  kit.story = "פסקה ראשונה\n\n  \nפסקה שנייה";
  kit.goal = "המשימה";
  list = pagesOf(kit);
  EXPECT_EQ(outline({list.begin(), list.begin() + 7}),
            (std::vector<std::string>{"החדר", "חדר בריחה", "פסקה ראשונה", "פסקה שנייה", "המשימה",
                                      "⏱ יש לכם 45 דקות. בהצלחה!", "[break]"}));
  EXPECT_EQ(sizes(list[4].xml)[0], 26);
  EXPECT_EQ(spacingAfter(list[4]), "200");
}

TEST(PuzzlePages, FinalRiddlePage) {
  Kit kit;
  kit.stations = {base("none")};
  EXPECT_EQ(breaks(pagesOf(kit)), 1u); // no final word: no final page
  kit.final = Final{{"ס", "נ", "ג", "ד", "ו"}, "נס גדו", ""};
  auto list = pagesOf(kit);
  EXPECT_EQ(breaks(list), 2u);
  const auto all = outline(list);
  const std::vector<std::string> tail(all.end() - 5, all.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"[break]", "החידה האחרונה",
                                            "אספתם אות בכל תחנה. סדרו את כל האותיות, ותגלו את המילה הסודית!", "[table]",
                                            ""}));
  const Table &boxes = list[list.size() - 2].table;
  // a box for each letter, the words of the final word apart
  EXPECT_EQ(boxes.widths, (std::vector<int>{780, 780, 390, 780, 780, 780}));
  EXPECT_EQ(sizes(boxes.xml), std::vector<int>(5, 60));
  ASSERT_EQ(boxes.cells.size(), 1u);
  // the boxes are blank; a no-break space gives them the height of a 30 pt letter
  EXPECT_EQ(boxes.cells[0], (std::vector<std::string>{"\u00A0", "\u00A0", "", "\u00A0", "\u00A0", "\u00A0"}));
  EXPECT_EQ(count(boxes.xml, "ס"), 0u); // never the letters themselves

  // a word that does not hold exactly the letters: one word of boxes, one per letter
  kit.final->word = "נס-גדו";
  EXPECT_EQ(pagesOf(kit)[list.size() - 2].table.widths, std::vector<int>(5, 780));

  kit.final->clue = "מה קרה?";
  list = pagesOf(kit);
  EXPECT_EQ(list[list.size() - 3].text, "רמז: מה קרה?");
  EXPECT_EQ(sizes(list[list.size() - 3].xml)[0], 26);

  kit.final->letters.clear(); // a final word without letters: no boxes to draw
  EXPECT_EQ(outline(pagesOf(kit)).back(), "רמז: מה קרה?");
}
