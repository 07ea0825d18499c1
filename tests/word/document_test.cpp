// word/document.xml: the frame, the section order and its page breaks, and the organizer's guide.
#include <gtest/gtest.h>

#include "support.h"
#include "word/document.h"

using namespace wordtest;
using word::documentXML;

namespace {

const std::string kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
// A4 in twentieths of a point, with 1000 at the left and right, so 11906 - 2000 = 9906 remains for
// text. The guide's table widths in StationsTable add up to that same 9906, so a change to the
// side margins affects them too.
const std::string kSectPr =
    R"(<w:sectPr><w:footerReference w:type="default" r:id="rIdFooter"/><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1000" w:right="1000" w:bottom="1200" w:left="1000" w:header="500" w:footer="450" w:gutter="0"/><w:bidi/></w:sectPr>)";

// The answer is derived from the number, so station 2 answers "20" and table cells can be traced
// back to their station. Defaults leave hints, hiding place and piece empty, and a test fills in
// just what it checks.
Station station(int64_t n, std::string title, std::string hide = "", std::vector<std::string> hints = {},
                std::vector<std::string> piece = {}) {
  Station st;
  st.n = n;
  st.type = "question";
  st.typeName = "שאלה או חידה";
  st.icon = "❓";
  st.title = std::move(title);
  st.how = "ענו על השאלה. התשובה היא הקוד.";
  st.show.kind = "none";
  st.answer = std::to_string(n * 10);
  st.hints = std::move(hints);
  st.hide = std::move(hide);
  st.piece = std::move(piece);
  return st;
}

// A small kit: three questions, no final word, no players.
Kit smallKit() {
  Kit kit;
  kit.title = "חדר קטן";
  kit.minutes = 30;
  kit.stations = {station(1, "ראשונה"), station(2, "שנייה"), station(3, "שלישית")};
  kit.message = "כל הכבוד!";
  return kit;
}

// Filled by position in the cases below, so the field order carries meaning: {true, false, true,
// false, false, true} asks for guide, keys and diploma. Reordering the fields would silently
// change what those lists request.
struct Options {
  bool guide, pages, keys, hints, labels, diploma;
};

std::string document(const Kit &kit, Options o) {
  return documentXML(kit, o.guide, o.pages, o.keys, o.hints, o.labels, o.diploma);
}

// guideSection appends to its argument. Starting from an empty string yields the bare section
// without declaration, body or section properties, so item indexes in the Guide tests count from
// the guide's own title.
std::string guide(const Kit &kit) {
  std::string out;
  word::guideSection(out, kit);
  return out;
}

} // namespace

TEST(Document, FrameAndSectionProperties) {
  const std::string xml = document(smallKit(), {false, false, false, false, false, false});
  // all options off: nothing but the section properties, one empty page with the footer
  EXPECT_EQ(xml, kDeclaration +
                     R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                     R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>)" +
                     kSectPr + "</w:body></w:document>");
  // The section properties stay the last child of the body whichever sections precede them.
  EXPECT_TRUE(document(smallKit(), {true, true, true, true, true, true}).ends_with(kSectPr + "</w:body></w:document>"));
}

TEST(Document, SectionsComeInOrderEachAfterTheFirstOnANewPage) {
  const Kit sample = loadKit("sample.json"); // 6 stations, a final word, all three keys
  // Stops here if the sample loses its final word, because the break count below includes a final
  // page.
  ASSERT_TRUE(sample.final);
  // the puzzle pages hold one break before each station page and one before the final page
  const size_t pageBreaks = sample.stations.size() + 1;
  // Each text marks one section. The guide is recognized by its second line, since its first is
  // the kit title, which the opening page shows as well.
  const std::string starts[] = {
      "מדריך למארגן · לא להראות למשתתפים!", "חדר בריחה", "כרטיסי מפתח", "כרטיסי רמזים", "תוויות למעטפות", "ברחתם!"};
  const struct {
    Options options;
    std::vector<int> sections; // indices into starts, in the order they must appear
    // One break between neighbouring sections, plus pageBreaks when the puzzle pages are on. With
    // 6 stations and a final word that is 7, so all six sections give 5 + 7 = 12.
    size_t breaks;
  } cases[] = {
      {{true, true, true, true, true, true}, {0, 1, 2, 3, 4, 5}, 5 + pageBreaks},
      {{true, false, false, false, false, true}, {0, 5}, 1},
      {{false, false, false, false, false, true}, {5}, 0},
      {{false, true, false, false, false, false}, {1}, pageBreaks},
      {{false, false, true, true, false, false}, {2, 3}, 1},
      {{false, false, false, false, true, true}, {4, 5}, 1},
      {{true, false, true, false, true, false}, {0, 2, 4}, 2},
  };
  for (const auto &c : cases) {
    const std::string xml = document(sample, c.options);
    const auto list = items(xml);
    EXPECT_EQ(breaks(list), c.breaks) << "case with " << c.sections.size() << " sections";
    EXPECT_NE(list.front().kind, Item::PageBreak); // the first section starts on the first page
    // Zero works as the starting bound because the XML declaration puts any match beyond position
    // 0.
    size_t last = 0;
    for (size_t s = 0; s < std::size(starts); ++s) {
      const bool wanted = std::find(c.sections.begin(), c.sections.end(), int(s)) != c.sections.end();
      // The angle brackets demand that the phrase be the whole text of an element. Without them, a
      // sentence in the guide that mentions the key cards could pass for the key card section.
      const size_t at = xml.find(">" + starts[s] + "<");
      // Checked in both directions: a section that was switched off must leave no heading behind.
      EXPECT_EQ(at != std::string::npos, wanted) << starts[s];
      if (wanted && at != std::string::npos) {
        EXPECT_GT(at, last) << starts[s] << " is out of order";
        last = at;
      }
    }
  }
}

TEST(Document, KeyCardsNeedACipherKeyNotTheGrid) {
  Kit kit = smallKit();
  kit.keys.grid = true;
  const std::string xml = document(kit, {true, false, true, false, false, true});
  EXPECT_EQ(count(xml, "כרטיסי מפתח"), 0u);
  EXPECT_EQ(breaks(items(xml)), 1u); // guide, break, diploma
  // One cipher key is enough to bring the section back, and with it a second break: guide, break,
  // key cards, break, diploma.
  kit.keys.gematria = true;
  EXPECT_EQ(breaks(items(document(kit, {true, false, true, false, false, true}))), 2u);
}

TEST(Document, PuzzlePagesBreakBeforeEveryStationAndTheFinalPage) {
  Kit kit = smallKit();
  // Three stations give three breaks, the first of them separating the opening page from station
  // 1. The final word then adds a fourth.
  EXPECT_EQ(breaks(items(document(kit, {false, true, false, false, false, false}))), 3u);
  kit.final = Final{{"א", "ב"}, "אב", ""};
  EXPECT_EQ(breaks(items(document(kit, {false, true, false, false, false, false}))), 4u);
}

TEST(Guide, SummaryAndClosing) {
  Kit kit = smallKit();
  auto list = items(guide(kit));
  const auto text = outline(list);
  ASSERT_GE(text.size(), 12u);
  EXPECT_EQ(text[0], "חדר קטן");
  EXPECT_EQ(text[1], "מדריך למארגן · לא להראות למשתתפים!");
  // no players: the minutes, then the level (none given: its name is left empty, as printed)
  EXPECT_EQ(text[2], "3 תחנות · 30 דקות · רמת קושי: ");
  EXPECT_EQ(text[3], "איך מכינים");
  EXPECT_EQ(text[10], "התחנות והתשובות");
  EXPECT_EQ(text[11], "[table]");
  EXPECT_EQ(text[12], "רמזים, למקרה שנתקעים"); // no final word: no spacer and no final-word paragraph
  EXPECT_EQ(text[text.size() - 2], "בסוף");
  EXPECT_EQ(text.back(), "כל הכבוד!");

  kit.players = "כיתה ה'2";
  kit.level = "hard";
  kit.final = Final{{"נ", "ס"}, "נס", ""};
  list = items(guide(kit));
  EXPECT_EQ(list[2].text, "3 תחנות · 30 דקות · כיתה ה'2 · רמת קושי: קשה");
  EXPECT_EQ(outline({list.begin() + 12, list.begin() + 16}),
            (std::vector<std::string>{"", "החידה האחרונה",
                                      "מכל תחנה המשתתפים מקבלים אות. בסוף מסדרים את כל האותיות למילה: \"נס\".",
                                      "רמזים, למקרה שנתקעים"}));
  EXPECT_EQ(spacingAfter(list[12]), "120");
  kit.final->clue = "מה קרה?";
  EXPECT_EQ(items(guide(kit))[14].text,
            "מכל תחנה המשתתפים מקבלים אות. בסוף מסדרים את כל האותיות למילה: \"נס\" (רמז: מה קרה?).");
}

// The same six steps as the printed guide: the letter cards and the key cards only when the kit has
// them, the timer last.
TEST(Guide, SixStepsAsOnThePrintedGuide) {
  // Steps 2, 4 and 5 do not depend on the kit and are shared by all cases.
  const std::string fixed[] = {
      "2. מכינים מעטפה (או קופסה) לכל תחנה, ומדביקים עליה את התווית שלה.",
      "4. מחביאים את המעטפות לפי הטבלה. את דף הפתיחה ואת מעטפת תחנה 1 נותנים למשתתפים בהתחלה.",
      "5. כשהמשתתפים אומרים למנחה את התשובה הנכונה (או פותחים מנעול עם הקוד), הם מקבלים רמז למקום של המעטפה "
      "הבאה.",
  };
  // The final word changes steps 1 and 3, while keys change step 3 alone. Keys are filled by
  // position, the last one being the letter grid.
  const struct {
    bool final;
    Keys keys;
    std::string first, third;
  } cases[] = {
      {false, {}, "1. מדפיסים את הערכה, וגוזרים את כרטיסי הרמזים, התוויות.", "3. בכל מעטפה שמים את דף התחנה."},
      {true,
       {},
       "1. מדפיסים את הערכה, וגוזרים את כרטיסי הרמזים, התוויות וכרטיסי האותיות.",
       "3. בכל מעטפה שמים את דף התחנה ואת כרטיס האות הסודית שלה."},
      {false,
       {false, true, false, false},
       "1. מדפיסים את הערכה, וגוזרים את כרטיסי הרמזים, התוויות.",
       "3. בכל מעטפה שמים את דף התחנה. את כרטיסי המפתח שמים במעטפה של התחנה הראשונה שצריכה אותם."},
      {true,
       {true, true, true, true},
       "1. מדפיסים את הערכה, וגוזרים את כרטיסי הרמזים, התוויות וכרטיסי האותיות.",
       "3. בכל מעטפה שמים את דף התחנה ואת כרטיס האות הסודית שלה. את כרטיסי המפתח שמים במעטפה של התחנה הראשונה "
       "שצריכה אותם."},
      // a letter grid needs no key card
      {false,
       {false, false, false, true},
       "1. מדפיסים את הערכה, וגוזרים את כרטיסי הרמזים, התוויות.",
       "3. בכל מעטפה שמים את דף התחנה."},
  };
  for (const auto &c : cases) {
    Kit kit = smallKit();
    // Differs from the 30 minutes of smallKit, so step 6 must take its number from the kit.
    kit.minutes = 45;
    if (c.final) kit.final = Final{{"נ", "ס"}, "נס", ""};
    kit.keys = c.keys;
    const auto text = outline(items(guide(kit)));
    ASSERT_GE(text.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(text.begin() + 4, text.begin() + 10),
              (std::vector<std::string>{c.first, fixed[0], c.third, fixed[1], fixed[2],
                                        "6. מפעילים טיימר של 45 דקות, ומתחילים!"}))
        << c.final << c.keys.atbash << c.keys.numbers;
  }
}

TEST(Guide, StationsTable) {
  Kit kit = smallKit();
  kit.stations[0].piece = {"נ", "ס"};
  kit.stations[1].hide = "מתחת לשטיח";
  kit.stations[2].answer = "A&B <\"c\">";
  kit.stations[2].title = "ה'\"שלישית\"";
  kit.final = Final{{"נ", "ס"}, "נס", ""};
  const Table t = items(guide(kit))[11].table;
  EXPECT_EQ(t.widths, (std::vector<int>{2200, 1700, 1900, 700, 3406}));
  ASSERT_EQ(t.cells.size(), 4u);
  EXPECT_EQ(t.cells[0], (std::vector<std::string>{"תחנה", "סוג החידה", "התשובה / הקוד", "אות", "איפה מחביאים אותה"}));
  EXPECT_EQ(t.cells[1], (std::vector<std::string>{"1. ראשונה", "שאלה או חידה", "10", "נ ס", "נותנים בהתחלה"}));
  EXPECT_EQ(t.cells[2], (std::vector<std::string>{"2. שנייה", "שאלה או חידה", "20", "", "מתחת לשטיח"}));
  EXPECT_EQ(t.cells[3], (std::vector<std::string>{"3. ה'\"שלישית\"", "שאלה או חידה", "A&B <\"c\">", "", "—"}));
  EXPECT_EQ(count(t.xml, "A&amp;B &lt;&#34;c&#34;&gt;"), 1u); // text, never markup
  // the header repeats on every page, no row splits, cells sit at the right in 10 pt (the leading
  // edge of their right-to-left paragraphs)
  EXPECT_EQ(count(t.xml, "<w:tblHeader/>"), 1u);
  EXPECT_EQ(count(t.xml, "<w:cantSplit/>"), 4u);
  EXPECT_EQ(count(t.xml, R"(<w:jc w:val="left"/></w:pPr>)"), 20u);
  EXPECT_EQ(sizes(t.xml), std::vector<int>(20, 20));

  kit.stations[0].hide = "ביד";
  EXPECT_EQ(items(guide(kit))[11].table.cells[1][4], "נותנים בהתחלה (ביד)");

  // without a final word, no letter column: the hiding place takes its width
  kit.final.reset();
  const Table plain = items(guide(kit))[11].table;
  EXPECT_EQ(plain.widths, (std::vector<int>{2200, 1700, 1900, 4106}));
  EXPECT_EQ(plain.cells[0], (std::vector<std::string>{"תחנה", "סוג החידה", "התשובה / הקוד", "איפה מחביאים אותה"}));
  EXPECT_EQ(plain.cells[1], (std::vector<std::string>{"1. ראשונה", "שאלה או חידה", "10", "נותנים בהתחלה (ביד)"}));
}

// One line a hint, as on the printed guide: the station and the hint's number in bold, then the hint.
TEST(Guide, HintsOneLineEach) {
  Kit kit = smallKit();
  kit.stations[0].hints = {"רמז א", "רמז ב"};
  kit.stations[2].hints = {"רמז & ג"};
  const auto list = items(guide(kit));
  const auto text = outline(list);
  const auto from = std::find(text.begin(), text.end(), "רמזים, למקרה שנתקעים") + 1;
  EXPECT_EQ(std::vector<std::string>(from, text.end() - 2),
            (std::vector<std::string>{"תחנה 1, רמז 1: רמז א", "תחנה 1, רמז 2: רמז ב", "תחנה 3, רמז 1: רמז & ג"}));
  const Item &line = list[from - text.begin()];
  EXPECT_EQ(sizes(line.xml), (std::vector<int>{18, 18}));
  EXPECT_EQ(count(line.xml, "<w:b/>"), 1u); // the label alone
  EXPECT_EQ(count(line.xml, "0B1D49"), 1u);
}
